// The entry function.
#ifndef TOLVANE_MAIN_H
#define TOLVANE_MAIN_H

extern "C" int SDL_main(int argc, char** args);

#endif
