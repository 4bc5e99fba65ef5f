// The steps of one frame: the event drain, the ball pass and the frame that
// runs them, shared by the program, the tests and the benchmark.
#ifndef TOLVANE_FRAME_H
#define TOLVANE_FRAME_H

#include "pass/ball_pass.h"

#include <SDL.h>

class BallDrawer;
class BallPainter;
class Mouse;

// Loaded once at start-up; lives until the process ends.
extern SDL_Surface* Background;

// Acts on one input event; a quit request only clears Running.
void HandleEvent(const SDL_Event& Event, Mouse* cursor, bool& Running);
// Handles every pending event, then returns.
void DrainEvents(Mouse* cursor, bool& Running);

// What draws the program's balls: a thread of its own from 512 balls on,
// where the machine has a hardware thread beside those of the ball pass and
// the screen needs no lock.
BallPainter& ProgramDrawer();
// The ball pass as the program's frame runs it, with ProgramDrawer.
void ProgramBallPass();

// A ball pass: BallPass, or another that must give exactly its results.
using BallPassFunction = void (*)(BallDrawer& drawer);

// One pass of the main loop: drain the events, draw, present, pace.
void RunFrame(Mouse* cursor, bool& Running);
// The same with another ball pass or another drawer.
void RunFrame(Mouse* cursor, bool& Running, BallPassFunction pass, BallDrawer& drawer);

#endif
