// The balls of a pass and what finds the balls each touches.
#include "pass/pass_balls.h"

#include <algorithm>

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
// balls leave their leashes: a pass that re-listed more than a third of its
// balls gives them up for the grid; on the grid they are taken up
// again once at most a quarter of the balls went further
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
  Copy(balls);
  ChooseFinder(threads);
}

void PassBalls::Copy(const std::vector<Ball*>& balls) {
  spots.clear();
  motions.clear();
  masses.clear();
  for (const Ball* ball : balls) {
    spots.push_back(ball->Spot());
    motions.push_back(ball->Motion());
    masses.push_back(ball->Mass());
  }
}

// Where this pass finds what each ball touches: the grid, refilled, or
// the lists, followed or rebuilt.
void PassBalls::ChooseFinder(PassThreads threads) {
  const int n = static_cast<int>(spots.size());
  if (lists.Skin() != skin) lists.SetSkin(skin);
  const bool wasListed = listed;
  twoThreads = threads == PassThreads::kTwo;
  // A clear ends the scene the times were of.
  if (n == 0) chooser.Forget();
  // The lists are followed, whether this pass's balls were on them last
  // pass or earlier, while at most a quarter of the balls are to be
  // re-listed, one by one: those that left their leashes meanwhile and the new
  // ones. So lists kept through the pass chooser's passes on two threads,
  // which run on the grid, are taken up again at the cost of a few balls;
  // rebuilt, they would cost several passes' time.
  const int strays = lists.Strays(spots);
  const int unlisted = strays < 0 ? n : strays + (n - lists.Listed());
  const bool followable = strays >= 0 && 4 * unlisted <= n;

  // Where the lists pay by how far the balls go, a pass on one thread uses
  // them only while they are also the faster on the clock. A pass on two
  // keeps to the grid: there its leading thread, which places the balls
  // and finds what each touches, sets the pace, and listing hundreds of
  // balls again, each on the lists of a hundred neighbours scattered through
  // memory, slows it more than the shorter search speeds it.
  // The first passes on one thread after passes on two keep to the grid
  // too, uncounted, unless the lists can be followed: the pass chooser's
  // retry of one thread must not pay for rebuilding every list.
  oneThreadRun = twoThreads ? 0 : std::min(oneThreadRun + 1, PassChooser::kRetryPasses + 1);
  const bool chosen =
      !twoThreads && (oneThreadRun > PassChooser::kRetryPasses || followable) && chooser.Lists();
  listed = ListsPay(n) && (use != PassLists::kChosen || chosen);
  built = false;
  // Where more than a quarter of the balls listed in the last pass were put
  // elsewhere (a scene put back), the pass goes to the grid, unless told
  // not to.
  if (listed && wasListed && strays >= 0 && 4 * strays > n && use == PassLists::kChosen) listed = false;
  if (!listed) {
    before = spots;
    grid.Build(spots);
    return;
  }
  before.clear();
  if (followable) {
    lists.Follow(spots);
  } else {
    lists.Build(spots);
    built = true;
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

