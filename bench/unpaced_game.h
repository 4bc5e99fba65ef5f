// The game started as the benchmarks need it: SDL's dummy video driver, the
// window, the fonts, the cursor and the background, and a pacing that never
// sleeps.
#ifndef TOLVANE_BENCH_UNPACED_GAME_H
#define TOLVANE_BENCH_UNPACED_GAME_H

#include "frame.h"

class Mouse;

// The game's cursor, or null after saying in one line, started with `name`,
// why the game could not start (run it from the repository root, so that
// the images and the font are found).
Mouse* StartUnpacedGame(const char* name);

// One turn of the game's main loop, as the program runs it with nobody at
// the controls: SDL's queue taken, the frame with `work`, the pacing.
void GameFrame(Mouse* cursor, BallWork work = ProgramBallWork());

#endif
