// The ball pass of a frame: every ball moved, bounced, drawn and collided,
// in list order.
#ifndef TOLVANE_BALL_PASS_H
#define TOLVANE_BALL_PASS_H

#include <cstddef>

class BallDrawer;

// How a pass is to run: on one thread, on two (where a second thread can be
// had), or as the number of balls and the machine's threads say.
enum class PassWay { kBySize, kOneThread, kTwoThreads };

// From this many balls on, on a machine with two hardware threads or more,
// a pass left to choose places its balls on a second thread. Below it, in a
// heap, the two threads' waits on each other cost more than the second
// thread takes off the first.
constexpr std::size_t kTwoThreadMinimum = 2000;

// Whether a pass of `balls` balls, left to choose, would take two threads.
bool TakesTwoThreads(std::size_t balls);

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
