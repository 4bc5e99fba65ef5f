// The ball pass of a frame: every ball moved, bounced, drawn and collided,
// in list order.
#ifndef TOLVANE_BALL_PASS_H
#define TOLVANE_BALL_PASS_H

#include <cstddef>

class BallDrawer;

// How a pass is to run: on one thread, on two (where a second thread can be
// had), or as the number of balls, the machine's threads and the times of
// the last passes say.
enum class PassWay { kChosen, kOneThread, kTwoThreads };

// Below this many balls, a pass left to choose runs on one thread: there
// the two threads' waits on each other cost more than the second thread
// takes off the first. From it on, on a machine with two hardware threads
// or more, it runs whichever way has lately been the faster.
constexpr std::size_t kTwoThreadMinimum = 2000;

// Moves, bounces, draws and collides every ball, in list order, handing each
// ball to `drawer` once it is in its place. Any way gives the same floats.
void BallPass(BallDrawer& drawer, PassWay way);
// The same, left to choose.
void BallPass(BallDrawer& drawer);

// How the last pass went: how many balls had their collisions worked out
// alongside the next or the last ball's, and how many on their own; on two
// threads, how many balls the second thread placed only after waiting for an
// earlier ball's collisions, and how many it placed without such a wait
// (both 0 on one thread).
struct BallPassShape {
  int paired;
  int alone;
  int waited;
  int unhindered;
};
BallPassShape LastBallPass();

#endif
