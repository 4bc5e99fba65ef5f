// The entry function and the steps of one frame, shared with the loop tests.
#ifndef TOLVANE_MAIN_H
#define TOLVANE_MAIN_H

#include <SDL.h>

class Mouse;

// Loaded once at start-up; lives until the process ends.
extern SDL_Surface* Background;

extern "C" int SDL_main(int argc, char** args);

// Acts on one input event; a quit request only clears Running.
void HandleEvent(const SDL_Event& Event, Mouse* cursor, bool& Running);
// Handles every pending event, then returns.
void DrainEvents(Mouse* cursor, bool& Running);
// Moves, bounces, draws and collides every ball, in list order.
void BallPass();
// One pass of the main loop: drain the events, draw, present, pace.
void RunFrame(Mouse* cursor, bool& Running);

#endif
