// The process's entry on Windows: our own main in place of SDL's SDLmain,
// which would send stdout and stderr to stdout.txt and stderr.txt beside the
// program.
#include "main.h"

#include <SDL.h>
#include <windows.h>

// SDL_main.h renames main to SDL_main for the shim; this is the real one.
#undef main

// The program is linked as a Windows program (-mwindows), so a double click
// opens no console; the C runtime still calls main with the command line
// split as a console program's. SDL's window class needs the module handle,
// which the shim would have given it. SDL_main's result becomes the exit
// status; exit() then runs the atexit handlers.
int main(int argc, char** argv) {
  SDL_SetModuleHandle(GetModuleHandle(nullptr));
  return SDL_main(argc, argv);
}
