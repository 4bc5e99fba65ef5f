// The collisions of the ball pass.
#include "pass/collision_turns.h"

#include "broad_phase/approach_kernel.h"

#include <algorithm>
#include <limits>

namespace {

PassLists use = PassLists::kChosen;
double skin = kListSkin;

}  // namespace

PassBalls& PassBalls::Shared() {
  static PassBalls balls;
  return balls;
}

void PassBalls::Use(PassLists newUse, double newSkin) {
  use = newUse;
  skin = newSkin;
}

// Whether this pass over n balls should use the lists. They pay while few
// balls leave their leashes: a pass that listed more than a third of its
// balls anew gives them up for the grid; on the grid they are taken up
// again, all made at once, once at most a quarter of the balls went further
// than half a leash in the last pass, a pace that would take them off their
// leashes within two passes. Falling balls stay on the grid, and cost no
// more than before the lists: even at the top of their arc, where they
// hardly fall, they still go sideways faster than that.
bool PassBalls::ListsPay(int n) {
  if (use != PassLists::kChosen) return use == PassLists::kAlways;
  if (listed) return 3 * lists.Relisted() <= n;
  if (before.size() != spots.size()) return false;
  const double leash2 = (skin / 4) * (skin / 4);
  int far = 0;
  for (int i = 0; i < n; ++i) {
    const double dx = static_cast<double>(spots[i].x) - static_cast<double>(before[i].x);
    const double dy = static_cast<double>(spots[i].y) - static_cast<double>(before[i].y);
    far += !(dx * dx + dy * dy <= leash2);
  }
  return 4 * far <= n;
}

void PassBalls::Load(const std::vector<Ball*>& balls, PassThreads threads) {
  spots.clear();
  motions.clear();
  masses.clear();
  for (const Ball* ball : balls) {
    spots.push_back(ball->Spot());
    motions.push_back(ball->Motion());
    masses.push_back(ball->Mass());
  }
  const int n = static_cast<int>(spots.size());
  if (lists.Skin() != skin) lists.SetSkin(skin);
  const bool wasListed = listed;
  twoThreads = threads == PassThreads::kTwo;
  // A clear ends the scene the times were of.
  if (n == 0) chooser.Forget();
  // Where the lists pay by how far the balls go, a pass on one thread uses
  // them only while they are also the faster on the clock. A pass on two
  // keeps to the grid: there its leading thread, which places the balls
  // and finds what each touches, sets the pace, and listing hundreds of
  // balls anew, each on the lists of a hundred neighbours scattered through
  // memory, slows it more than the shorter search speeds it.
  // The first passes on one thread after passes on two keep to the grid
  // too, uncounted: the pass chooser's retry of one thread must not pay for
  // making every list anew, which costs several passes' time.
  oneThreadRun = twoThreads ? 0 : std::min(oneThreadRun + 1, PassChooser::kRetryPasses + 1);
  const bool chosen = oneThreadRun > PassChooser::kRetryPasses && chooser.Lists();
  listed = ListsPay(n) && (use != PassLists::kChosen || chosen);
  built = false;
  // Balls put elsewhere between passes are listed anew where they are, and
  // new balls listed. Lists taken up from the grid, or of other balls, are
  // made anew; where more than a quarter of the balls were put elsewhere
  // (a scene put back), the pass goes to the grid, unless told not to.
  const int strays = wasListed && listed ? lists.Strays(spots) : -1;
  if (listed && strays >= 0 && 4 * strays > n && use == PassLists::kChosen) listed = false;
  if (!listed) {
    before = spots;
    grid.Build(spots);
    return;
  }
  before.clear();
  if (strays < 0 || 4 * strays > n) {
    lists.Build(spots);
    built = true;
  } else {
    lists.Follow(spots);
  }
  lists.ForgetRelisted();
}

void PassBalls::Place(int i, Ball& ball) {
  BallMotion& motion = motions[i];
  MoveBall(motion);
  BounceOffWalls(motion);
  ball.SetMotion(motion);
  if (listed) {
    lists.Move(i, motion.x, motion.y);
  } else {
    grid.Move(i, motion.x, motion.y);
  }
}

// The next response of ball i among the balls [next, last) below `limit`,
// if there is one.
void CollisionChains::Respond(int i, const int*& next, const int* last, int limit) {
  std::vector<BallMotion>& motions = balls.motions;
  next = NextApproaching(motions[i], motions.data(), next, last, limit);
  if (next == last || *next >= limit) return;
  Collide(motions[i], balls.masses[i], motions[*next], balls.masses[*next]);
  ++next;
}

namespace {

constexpr int kNone = std::numeric_limits<int>::max();

// The ball a chain visits next, or kNone once it is done.
int Front(const int* next, const int* last) { return next != last ? *next : kNone; }

}  // namespace

void CollisionChains::Collisions(int i, BallGrid::Indices touching) {
  const int* next = touching.begin();
  while (next != touching.end()) {
    Respond(i, next, touching.end(), kNone);
    Report(i + 1, Front(next, touching.end()));
  }
}

void CollisionChains::Interleaved(int i, BallGrid::Indices first, BallGrid::Indices second) {
  const int* a = first.begin();
  const int* b = second.begin();
  while (a != first.end()) {
    Respond(i, a, first.end(), kNone);
    Respond(i + 1, b, second.end(), Front(a, first.end()));
    Report(i + 2, std::min(Front(a, first.end()), Front(b, second.end())));
  }
  Collisions(i + 1, BallGrid::Indices{b, second.end()});
}
