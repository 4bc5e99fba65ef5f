// The ball pass.
//
// Each ball is moved, bounced and drawn, then collided with the balls it
// touches, before the next ball moves. So a ball later in the list meets the
// earlier balls at their new positions and with their new velocities in this
// very frame. Splitting this into a move pass and a collision pass would
// change the result.
//
// Contact depends on positions only, and no position changes during a ball's
// collisions, so the balls that touch it once it has moved are found in one
// go, by the grid, with the contact test of CheckBallCollision. Visiting them
// by index gives the responses of the all-pairs loop, in its order. Nothing
// in the pass adds or removes a ball.
//
// For the same reason a ball's place is final once it has moved, and from
// then on it can be drawn: the drawer draws it now, or hands it to a second
// thread that draws the balls in list order while this one goes on with the
// collisions.
#include "ball_pass.h"

#include "approach_kernel.h"
#include "ball.h"
#include "ball_drawer.h"
#include "ball_grid.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The pass works on copies of the balls' motions and masses, laid side by
// side in list order, and hands each ball back its motion once no later
// step of the pass can change it. The rules applied are those of the Ball
// members the all-pairs loop calls, step for step.
//
// A ball's collisions are a chain: each response waits for the velocity the
// one before it left, and so does every approach test after it, which keeps
// the processor mostly waiting. The chains of two consecutive balls that do
// not touch each other meet only at the balls both touch, and both visit
// those by increasing index. So the second ball's chain may follow the
// first's up to where the first has got, one response of each in turn: every
// response still sees exactly the velocities the list's order gives it, and
// the processor works on both chains at once.
class PassState {
public:
  void Run(const std::vector<Ball*>& balls, BallDrawer& drawer) {
    Load(balls);
    shape = BallPassShape{0, 0};
    drawer.Begin(balls);
    const int n = static_cast<int>(balls.size());
    try {
      for (int i = 0; i < n;) i += Step(i, balls, drawer);
    } catch (...) {
      // A failed allocation must not leave a drawing thread waiting on a
      // pass that will never end: the next pass could not start another.
      drawer.End();
      throw;
    }
    drawer.End();
    // Velocities changed until the last ball's collisions.
    for (int i = 0; i < n; ++i) balls[i]->SetMotion(motions[i]);
  }

  BallPassShape Shape() const { return shape; }

private:
  // Ball i's turn, and ball i + 1's with it where the order allows; says how
  // many balls it took.
  int Step(int i, const std::vector<Ball*>& balls, BallDrawer& drawer) {
    const int n = static_cast<int>(balls.size());
    Place(i, balls, drawer);
    const BallGrid::Indices found = grid.Touching(i);
    first.assign(found.begin(), found.end());
    // Ball i's collisions change the velocities of ball i and of the balls it
    // touches only: unless ball i + 1 is one of them, it may move first.
    if (i + 1 == n || std::binary_search(first.begin(), first.end(), i + 1)) {
      Collisions(i, first.data(), first.data() + first.size());
      ++shape.alone;
      return 1;
    }
    Place(i + 1, balls, drawer);
    const BallGrid::Indices second = grid.Touching(i + 1);
    if (std::binary_search(second.begin(), second.end(), i)) {
      // Moved, ball i + 1 touches ball i: it has to wait for ball i's
      // final velocity.
      Collisions(i, first.data(), first.data() + first.size());
      Collisions(i + 1, second.begin(), second.end());
      shape.alone += 2;
    } else {
      Interleaved(i, second);
      shape.paired += 2;
    }
    return 2;
  }

  void Load(const std::vector<Ball*>& balls) {
    spots.clear();
    motions.clear();
    masses.clear();
    for (const Ball* ball : balls) {
      spots.push_back(ball->Spot());
      motions.push_back(ball->Motion());
      masses.push_back(ball->Mass());
    }
    grid.Build(spots);
  }

  // Ball i moves and meets the walls, and is then in its place for the
  // frame: the drawer may have it, and the grid files it anew.
  void Place(int i, const std::vector<Ball*>& balls, BallDrawer& drawer) {
    BallMotion& motion = motions[i];
    MoveBall(motion);
    BounceOffWalls(motion);
    balls[i]->SetMotion(motion);
    drawer.Ready(i);
    grid.Move(i, motion.x, motion.y);
  }

  // The first of the balls [next, last) below `limit` that approaches
  // ball i, or the first at or past the limit, or last.
  const int* NextApproaching(int i, const int* next, const int* last, int limit) const {
    return ::NextApproaching(motions[i], motions.data(), next, last, limit);
  }

  // The next response of ball i among the balls [next, last) below `limit`,
  // if there is one.
  void Respond(int i, const int*& next, const int* last, int limit) {
    next = NextApproaching(i, next, last, limit);
    if (next == last || *next >= limit) return;
    Collide(motions[i], masses[i], motions[*next], masses[*next]);
    ++next;
  }

  // Ball i's collisions with the balls [next, last) it touches, in order.
  void Collisions(int i, const int* next, const int* last) {
    while (next != last) Respond(i, next, last, std::numeric_limits<int>::max());
  }

  // The collisions of ball i, touching `first`, and of ball i + 1, touching
  // `second`, neither touching the other, one response of each in turn.
  // Ball i + 1 goes only as far as ball i has got, so that a ball both touch
  // meets ball i first, as in the list's order.
  void Interleaved(int i, BallGrid::Indices second) {
    const int* a = first.data();
    const int* const aEnd = a + first.size();
    const int* b = second.begin();
    while (a != aEnd) {
      Respond(i, a, aEnd, std::numeric_limits<int>::max());
      Respond(i + 1, b, second.end(), a != aEnd ? *a : std::numeric_limits<int>::max());
    }
    Collisions(i + 1, b, second.end());
  }

  BallGrid grid;
  std::vector<BallSpot> spots;
  std::vector<BallMotion> motions;
  std::vector<float> masses;
  std::vector<int> first;  // what ball i touches, while ball i + 1 is searched
  BallPassShape shape{0, 0};
};

PassState& State() {
  // Static only to keep its memory from frame to frame.
  static PassState state;
  return state;
}

}  // namespace

void BallPass(BallDrawer& drawer) { State().Run(Ball::vBall, drawer); }

BallPassShape LastBallPass() { return State().Shape(); }

