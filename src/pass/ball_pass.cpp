// The ball pass.
//
// Each ball is moved, bounced and drawn, then collided with the balls it
// touches, before the next ball moves. So a ball later in the list meets the
// earlier balls at their new positions and with their new velocities in this
// same frame. Splitting this into a move pass and a collision pass would
// change the result.
//
// Contact depends on positions only, and no position changes during a ball's
// collisions, so the balls that touch it once it has moved are found in one
// go, in the grid or the neighbour lists, with the contact test of
// CheckBallCollision. Visiting them by index gives the responses of the
// all-pairs loop, in its order. Nothing in the pass adds or removes a ball.
//
// For the same reason a ball's place is final once it has moved, and from
// then on it can be drawn: the drawer draws it now, or hands it to another
// thread that draws the balls in list order while this one goes on with the
// collisions.
#include "pass/ball_pass.h"

#include "ball.h"
#include "pass/ball_drawer.h"
#include "pass/collision_turns.h"
#include "pass/pass_chooser.h"
#include "pass/two_thread_pass.h"

#include <chrono>
#include <vector>

namespace {

class OneThreadPass {
public:
  void Run(const std::vector<Ball*>& balls, BallDrawer& drawer, BallPassCounts& counts) {
    pass.Load(balls, PassThreads::kOne);
    drawer.Begin(balls, PassThreads::kOne);
    const int n = static_cast<int>(balls.size());
    try {
      for (int i = 0; i < n;) {
        auto touching = [&](int k) {
          pass.Place(k, *balls[k]);
          drawer.Ready(k);
          const BallGrid::Indices found = pass.Touching(k);
          if (k != i) return found;
          // The balls ball i touches must outlive the search for ball i + 1's.
          first.assign(found.begin(), found.end());
          return BallGrid::Indices{first.data(), first.data() + first.size()};
        };
        i += CollisionTurn(i, n, touching, chains, counts);
      }
    } catch (...) {
      // A failed allocation must not leave a drawing thread waiting on a
      // pass that will never end: the next pass could not start another.
      drawer.End();
      throw;
    }
    drawer.End();
    // Velocities changed until the last ball's collisions.
    for (int i = 0; i < n; ++i) balls[i]->SetMotion(pass.motions[i]);
  }

private:
  PassBalls& pass = PassBalls::Shared();
  CollisionChains chains{pass};
  std::vector<int> first;  // what ball i touches, while ball i + 1 is searched
};

// Static only to keep their memory from frame to frame.
OneThreadPass& OneThread() {
  static OneThreadPass pass;
  return pass;
}

BallPassCounts lastCounts{0, 0, 0, 0};

// Runs the pass on two threads, or on one where no second can be had;
// false where it ran on one.
bool RunOnTwoThreads(const std::vector<Ball*>& balls, BallDrawer& drawer) {
  if (TwoThreadBallPass(balls, drawer, lastCounts)) return true;
  OneThread().Run(balls, drawer, lastCounts);
  return false;
}

// The pass whose threads the chooser picks, timed whole, with the drawing it
// waits for: that is what the frame waits for.
void ChosenPass(const std::vector<Ball*>& balls, BallDrawer& drawer) {
  static PassChooser chooser;
  const bool two = chooser.TwoThreads(balls.size());
  const auto start = std::chrono::steady_clock::now();
  if (two && !RunOnTwoThreads(balls, drawer)) {
    chooser.Refused();
    return;
  }
  if (!two) OneThread().Run(balls, drawer, lastCounts);
  chooser.Took(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace

void BallPass(BallDrawer& drawer, PassThreads threads) {
  const std::vector<Ball*>& balls = Ball::vBall;
  lastCounts = BallPassCounts{0, 0, 0, 0};
  // Timed whole, with the drawing it waits for, for the choice between the
  // lists and the grid, whichever way its threads were chosen.
  const auto start = std::chrono::steady_clock::now();
  switch (threads) {
    case PassThreads::kChosen:
      ChosenPass(balls, drawer);
      break;
    case PassThreads::kOne:
      OneThread().Run(balls, drawer, lastCounts);
      break;
    case PassThreads::kTwo:
      RunOnTwoThreads(balls, drawer);
      break;
  }
  PassBalls::Shared().Took(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void BallPass(BallDrawer& drawer) { BallPass(drawer, PassThreads::kChosen); }

BallPassCounts LastBallPassCounts() { return lastCounts; }

BallPassLists LastBallPassLists() { return PassBalls::Shared().Lists(); }

void UseBallPassLists(PassLists use, double skin) { PassBalls::Use(use, skin); }
