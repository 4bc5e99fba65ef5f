// The grid pass against the all-pairs pass: the same floats, bit for bit,
// after every frame of scenes made to be hard on a grid; and the grid's
// contact test against CheckBallCollision.
#include "Graphics.h"
#include "all_pairs.h"
#include "ball.h"
#include "ball_grid.h"
#include "ball_painter.h"
#include "frame.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Two lists of balls built from the same clicks: one lives in Ball::vBall
// while the grid pass runs, handing its balls to `drawer`, the other while
// the all-pairs pass runs.
class TwoWorlds {
public:
  explicit TwoWorlds(BallDrawer& drawer) : drawer(drawer) {}
  ~TwoWorlds() { Clear(); }

  // Both lists emptied, as a right click empties the one list.
  void Clear() {
    Swap();
    Ball::Delete();
    Swap();
    Ball::Delete();
  }

  void Click(int x, int y) {
    Ball::CreateOnClick(x, y);
    Swap();
    Ball::CreateOnClick(x, y);
    Swap();
  }

  // Gives the newest ball of both lists an image of this height instead of
  // its own, as a different ball.png on disk would.
  void GiveNewestHeight(int h) {
    support::GiveHeight(*Ball::vBall.back(), h);
    Swap();
    support::GiveHeight(*Ball::vBall.back(), h);
    Swap();
  }

  // One frame of each pass; false, with a message, at the first difference.
  ::testing::AssertionResult Frame(int frame) {
    BallPass(drawer);
    const BallPassShape shape = LastBallPass();
    taken.paired += shape.paired;
    taken.alone += shape.alone;
    Swap();
    AllPairsPass();
    Swap();
    for (std::size_t i = 0; i < Ball::vBall.size(); ++i) {
      Ball& ours = *Ball::vBall[i];
      Ball& plain = *other[i];
      const float a[] = {BallProbe::x(ours), BallProbe::y(ours), BallProbe::xspeed(ours),
                         BallProbe::yspeed(ours)};
      const float b[] = {BallProbe::x(plain), BallProbe::y(plain), BallProbe::xspeed(plain),
                         BallProbe::yspeed(plain)};
      for (int k = 0; k < 4; ++k) {
        if (Bits(a[k]) != Bits(b[k])) {
          return ::testing::AssertionFailure()
                 << "frame " << frame << ", ball " << i << ", field " << k << ": grid "
                 << a[k] << ", all pairs " << b[k];
        }
        if (!std::isfinite(a[k])) {
          return ::testing::AssertionFailure() << "frame " << frame << ", ball " << i
                                               << ": not finite";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  // How the grid passes so far took their balls, summed.
  BallPassShape Taken() const { return taken; }

private:
  void Swap() { std::swap(Ball::vBall, other); }

  BallPassShape taken{0, 0};

  BallDrawer& drawer;
  std::vector<Ball*> other;
};

struct SceneCase {
  const char* name;
  unsigned seed;
  int tallHeight;  // one ball gets an image this tall; 0 for none
};

// How a case shows in test listings: by its name, the same in every build
// (GoogleTest would otherwise dump the struct's bytes, pointer included).
void PrintTo(const SceneCase& c, std::ostream* out) { *out << c.name; }

class BroadPhase : public ::testing::TestWithParam<std::tuple<SceneCase, bool>> {};

// Random clicks, many of them piled on a few points (identical positions and
// deep overlaps) or thrown against the walls, and clears now and then. Each
// scene runs with the drawing thread forced on at every list size, one
// thread kept across all the frames, and forced off.
TEST_P(BroadPhase, GridPassMatchesAllPairsEveryFrame) {
  const SceneCase& c = std::get<0>(GetParam());
  const bool twoThreads = std::get<1>(GetParam());
  BallPainter painter(twoThreads ? 0 : BallPainter::kNever);
  std::mt19937 random(c.seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const int hot[][2] = {{400, 300}, {0, 500}, {785, 560}, {200, 0}};
  TwoWorlds worlds(painter);
  bool tallGiven = false;
  for (int frame = 0; frame < 4000; ++frame) {
    if (frame % 1300 == 1299) {
      worlds.Clear();
      tallGiven = false;
    }
    if (pick(4) == 0) {
      const int kind = pick(3);
      if (kind == 0) {
        worlds.Click(pick(800), pick(600));
      } else {
        const int* at = hot[pick(4)];
        worlds.Click(at[0] + (kind == 1 ? 0 : pick(7) - 3), at[1] + (kind == 1 ? 0 : pick(7) - 3));
      }
      if (c.tallHeight != 0 && !tallGiven && Ball::vBall.size() > 20) {
        worlds.GiveNewestHeight(c.tallHeight);
        tallGiven = true;
      }
    }
    ASSERT_TRUE(worlds.Frame(frame));
  }
  // Whether the second thread drew every pass, as asked.
  EXPECT_EQ(painter.PassesApart(), twoThreads ? 4000 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, BroadPhase,
    ::testing::Combine(::testing::Values(SceneCase{"plain", 1u, 0}, SceneCase{"another", 77u, 0},
                                         SceneCase{"tall_image", 5u, 90},
                                         // Taller than 4096: the contact test's float path.
                                         SceneCase{"towering_image", 9u, 4200}),
                       ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "_two_threads" : "_one_thread");
    });

// Balls dropped one a frame onto one spot: while they fall in a stream each
// ball touches the next, so the pass has to take them one at a time; heaped
// on the floor, most are taken two at a time. Both ways must give the
// all-pairs results.
TEST(BroadPhaseOrder, BallsDroppedInListOrderOntoOneSpot) {
  BallPainter inTurn(BallPainter::kNever);
  TwoWorlds worlds(inTurn);
  BallPassShape falling{0, 0};
  for (int frame = 0; frame < 900; ++frame) {
    if (frame < 600) worlds.Click(400, 200);
    ASSERT_TRUE(worlds.Frame(frame));
    if (frame == 30) falling = worlds.Taken();  // before the first reaches the floor
  }
  EXPECT_GT(falling.alone, 2 * falling.paired) << "in the stream: " << falling.alone << " balls alone, "
                                               << falling.paired << " paired";
  const BallPassShape taken = worlds.Taken();
  EXPECT_GT(taken.paired, taken.alone) << "in the heap: " << taken.alone << " balls alone, "
                                       << taken.paired << " paired";
}

// The grid tests many balls at once with a contact test of its own; it must
// accept exactly what CheckBallCollision accepts. Each group sits in one
// cell, so that the grid takes them four at a time, on the edges of the test:
// offsets that truncate onto the circle or just past it, from either side;
// a taller image among them, so that r differs from ball to ball; and balls
// clamped into one border cell from far outside the window, whose offsets do
// not fit in 16 bits (both at once in the last group).
TEST(GridContact, AcceptsExactlyWhatCheckBallCollisionAccepts) {
  const float near[][2] = {
      {400, 300},     {430, 300},     {430.99f, 300}, {431, 300},      {369.01f, 300},
      {369, 300},     {418, 324},     {418, 325},     {381.3f, 275.1f}, {400, 330.999f},
      {400, 269},     {421.2f, 321.2f}, {421.9f, 321.9f}, {401, 301},    {445, 301},
      {401, 361},     {401, 362}};
  const float far[][2] = {{40000, 300},   {40030, 300},   {40031, 300},  {75000, 300},
                          {-40000, 300},  {-40029.5f, 300}, {-75000, 300}, {-40000, 330},
                          {40000, 40000}, {75000, 75000}, {75000, 40000}, {40000, 75000}};
  auto place = [](const float(&at)[2]) {
    Ball::CreateOnClick(0, 0);
    BallProbe::x(*Ball::vBall.back()) = at[0];
    BallProbe::y(*Ball::vBall.back()) = at[1];
  };
  for (const auto& at : near) place(at);
  for (const auto& at : far) place(at);
  support::GiveHeight(*Ball::vBall[13], 90);  // half 45: reaches 60 where others reach 30

  std::vector<BallSpot> spots;
  for (Ball* ball : Ball::vBall) spots.push_back(ball->Spot());
  BallGrid grid;
  grid.Build(spots);
  const int n = static_cast<int>(Ball::vBall.size());
  int touching = 0;
  for (int i = 0; i < n; ++i) {
    std::vector<int> expected;
    for (int j = 0; j < n; ++j) {
      if (j != i && Ball::vBall[i]->CheckBallCollision(Ball::vBall[j])) expected.push_back(j);
    }
    const BallGrid::Indices found = grid.Touching(i);
    EXPECT_EQ(std::vector<int>(found.begin(), found.end()), expected) << "ball " << i;
    touching += static_cast<int>(expected.size());
  }
  EXPECT_GT(touching, 40);  // the table sits on the edge, not far from it
  Ball::Delete();
}

// For r up to kSquareTestReach the contact test may use a*a + b*b <= r*r in
// place of hypotf(a, b) <= r. Away from the circle both agree trivially;
// right at it every (a, b) for every r is checked.
TEST(ContactTest, IntegerFormAgreesWithFloatLengthUpTo2048) {
  for (int r = 0; r <= kSquareTestReach; ++r) {
    const std::int64_t rr = std::int64_t{r} * r;
    for (int a = 0; a <= r + 1; ++a) {
      const std::int64_t rest = rr - std::int64_t{a} * a;
      const int b0 = rest > 0 ? static_cast<int>(std::sqrt(static_cast<double>(rest))) : 0;
      for (int b = std::max(0, b0 - 1); b <= b0 + 2; ++b) {
        const bool exact = std::int64_t{a} * a + std::int64_t{b} * b <= rr;
        const bool viaFloat = static_cast<float>(r) >= hypotf(static_cast<float>(a), static_cast<float>(b));
        ASSERT_EQ(exact, viaFloat) << "a " << a << ", b " << b << ", r " << r;
      }
    }
  }
}

}  // namespace
