// The collisions of the ball pass, ball by ball in list order, or two
// balls' at once where the order allows: shared by the pass on one thread
// and the pass on two.
//
// A ball's collisions are a chain: each response waits for the velocity the
// one before it left, and so does every approach test after it, which keeps
// the processor mostly waiting. The chains of two consecutive balls that do
// not touch each other meet only at the balls both touch, and both visit
// those by increasing index. So the second ball's chain may follow the
// first's up to where the first has got, one response of each in turn: every
// response still sees exactly the velocities the list's order gives it, and
// the processor works on both chains at once.
#ifndef TOLVANE_COLLISION_TURNS_H
#define TOLVANE_COLLISION_TURNS_H

#include "broad_phase/ball_grid.h"
#include "pass/pass_balls.h"
#include "pass/pass_threads.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

// The responses of balls to the balls they touch, on the motions of a pass.
class CollisionChains {
public:
  explicit CollisionChains(PassBalls& balls) : balls(balls) {}

  // After each response, tells `to` how far the chains have got, for a
  // thread that waits to move a ball they may still visit: the end of the
  // balls whose chains run (one past the last), in the high half, and the
  // lowest ball they may still read or change, in the low half. The
  // collisions of every ball below the running ones are done.
  void ReportTo(std::atomic<std::uint64_t>* to) { progress = to; }

  // Ball i's collisions with the balls it touches, in order.
  void Collisions(int i, BallGrid::Indices touching);
  // The collisions of ball i, touching `first`, and of ball i + 1, touching
  // `second`, neither touching the other, one response of each in turn.
  // Ball i + 1 goes only as far as ball i has got, so that a ball both touch
  // meets ball i first, as in the list's order.
  void Interleaved(int i, BallGrid::Indices first, BallGrid::Indices second);

private:
  void Respond(int i, const int*& next, const int* last, int limit);
  void Report(int end, int lowest) {
    if (progress == nullptr) return;
    progress->store(std::uint64_t{static_cast<std::uint32_t>(end)} << 32 | static_cast<std::uint32_t>(lowest),
                    std::memory_order_release);
  }

  PassBalls& balls;
  std::atomic<std::uint64_t>* progress = nullptr;
};

// Ball i's collisions, with ball i + 1's where the order allows, of a pass
// over n balls; says how many balls it took. touching(k) gives what ball k
// touches once it is in its place; ball i + 1 is asked for only where ball
// i does not touch it, so only then may it move before ball i's collisions.
template <class Touching>
int CollisionTurn(int i, int n, Touching&& touching, CollisionChains& chains, BallPassCounts& counts) {
  const BallGrid::Indices first = touching(i);
  if (i + 1 == n || std::binary_search(first.begin(), first.end(), i + 1)) {
    chains.Collisions(i, first);
    ++counts.alone;
    return 1;
  }
  const BallGrid::Indices second = touching(i + 1);
  if (std::binary_search(second.begin(), second.end(), i)) {
    // Moved, ball i + 1 touches ball i: it has to wait for ball i's final
    // velocity.
    chains.Collisions(i, first);
    chains.Collisions(i + 1, second);
    counts.alone += 2;
  } else {
    chains.Interleaved(i, first, second);
    counts.paired += 2;
  }
  return 2;
}

#endif
