// The ball pass on two threads: a second thread moves each ball and finds
// what it touches, while the first works out the collisions, with exactly
// the results of the pass on one thread.
#ifndef TOLVANE_TWO_THREAD_PASS_H
#define TOLVANE_TWO_THREAD_PASS_H

#include "ball.h"
#include "pass/pass_threads.h"

#include <vector>

class BallDrawer;

// Runs the pass over `balls`, adding to `counts`; false, with nothing done,
// where no second thread can be had.
bool TwoThreadBallPass(const std::vector<Ball*>& balls, BallDrawer& drawer, BallPassCounts& counts);

// How many threads the two-thread pass has started so far: its worker lives
// from one pass to the next, so never more than one.
int TwoThreadPassThreads();

#endif
