// The process's entry where SDL 1.2 has no main shim: the desktop's and the
// browser's.
#include "main.h"

// The process's main hands over to SDL_main, whose result becomes the exit
// status; exit() then runs the atexit handlers.
int main(int argc, char** argv) { return SDL_main(argc, argv); }
