// The ball pass of a frame: every ball moved, bounced, drawn and collided,
// in list order.
#ifndef TOLVANE_BALL_PASS_H
#define TOLVANE_BALL_PASS_H

#include "pass/pass_threads.h"

class BallDrawer;

// Moves, bounces, draws and collides every ball, in list order, handing each
// ball to `drawer` once it is in its place, on as many threads as `threads`
// says. One thread or two, it gives the same floats.
void BallPass(BallDrawer& drawer, PassThreads threads);
// The same, left to choose.
void BallPass(BallDrawer& drawer);

// How the last pass went.
BallPassCounts LastBallPassCounts();
BallPassLists LastBallPassLists();

// Where the passes from now on find what each ball touches, and the skin of
// their lists: kChosen and kListSkin, unless a test or the benchmark says
// otherwise. Any choice gives the same floats.
void UseBallPassLists(PassLists use, double skin);

#endif
