// The grid pass against the all-pairs pass: the same floats, bit for bit,
// after every frame of scenes made to be hard on a grid; and the grid's
// contact test against CheckBallCollision.
#include "Graphics.h"
#include "ball.h"
#include "broad_phase/ball_grid.h"
#include "frame.h"
#include "pass/ball_painter.h"
#include "shared/all_pairs.h"
#include "support/support.h"
#include "system/hardware_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitized = true;
#else
constexpr bool kThreadSanitized = false;
#endif
#else
constexpr bool kThreadSanitized = false;
#endif

// Set for the sanitizer tree's runs of this suite and for its run on the
// second SDL runtime: the scenes then stop a little after their first clear,
// as under ThreadSanitizer. By then a scene has had every kind of frame it
// holds (clicks on the hot spots and the walls, a tall image, a clear, balls
// dropped after it); AddressSanitizer makes each frame several times dearer,
// and the runtime changes only how the frames are shown. The classic
// runtime's run plays the scenes to the end.
bool ShortScenes() {
  const char* value = std::getenv("TOLVANE_SHORT_SCENES");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Two lists of balls built from the same clicks: one lives in Ball::vBall
// while the grid pass runs, run the given way and handing its balls to
// `drawer`, the other while the all-pairs pass runs.
class TwoWorlds {
public:
  TwoWorlds(BallDrawer& drawer, PassThreads way) : drawer(drawer), way(way) {}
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

  // Sets the newest ball of both lists going at this speed.
  void SetNewestSpeed(float xspeed, float yspeed) {
    for (int world = 0; world < 2; ++world) {
      BallProbe::xspeed(*Ball::vBall.back()) = xspeed;
      BallProbe::yspeed(*Ball::vBall.back()) = yspeed;
      Swap();
    }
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
    BallPass(drawer, way);
    const BallPassCounts counts = LastBallPassCounts();
    taken.paired += counts.paired;
    taken.alone += counts.alone;
    taken.waited += counts.waited;
    taken.unhindered += counts.unhindered;
    listedPasses += LastBallPassLists().listed;
    ballsPassed += static_cast<long>(Ball::vBall.size());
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

  // How the grid passes so far took their balls, summed, and how many
  // balls they passed over.
  BallPassCounts Taken() const { return taken; }
  long BallsPassed() const { return ballsPassed; }
  // How many of the passes so far used the neighbour lists.
  int ListedPasses() const { return listedPasses; }

private:
  void Swap() { std::swap(Ball::vBall, other); }

  BallPassCounts taken{0, 0, 0, 0};
  long ballsPassed = 0;
  int listedPasses = 0;

  BallDrawer& drawer;
  const PassThreads way;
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

// The ways a pass can run, each forced on at every list size: the pass on
// one thread, drawing in turn or on a thread of its own; on two threads,
// drawing while the leading thread waits, or, as on a machine of four
// hardware threads, on a third.
struct ThreadsCase {
  const char* name;
  PassThreads pass;
  std::size_t painterMinimum;
  unsigned hardwareThreads;
};
const ThreadsCase kWays[] = {
    {"one_thread", PassThreads::kOne, BallPainter::kNever, 2},
    {"drawing_thread", PassThreads::kOne, 0, 2},
    {"two_threads", PassThreads::kTwo, 0, 2},
    {"two_threads_and_drawing_thread", PassThreads::kTwo, 0, 4},
};

// Hands each ball on to `drawer`, after holding the thread a few
// microseconds.
class SlowDrawer final : public BallDrawer {
public:
  explicit SlowDrawer(BallDrawer& drawer) : drawer(drawer) {}
  void Begin(const std::vector<Ball*>& list, PassThreads pass) override { drawer.Begin(list, pass); }
  void Ready(int index) override {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(4);
    while (std::chrono::steady_clock::now() < until) {
    }
    drawer.Ready(index);
  }
  bool Idle() override { return drawer.Idle(); }
  bool DrawsFromAnyThread() const override { return drawer.DrawsFromAnyThread(); }
  void End() override { drawer.End(); }

private:
  BallDrawer& drawer;
};

void PrintTo(const ThreadsCase& c, std::ostream* out) { *out << c.name; }

// Where the passes find what each ball touches: as the pass chooses, always
// in the neighbour lists (with the pass's skin, with one of a pixel, where
// nearly every ball is re-listed every frame, and with none, where every
// ball that moves is), or always in the grid.
struct ListsCase {
  const char* name;
  PassLists use;
  double skin;
};
const ListsCase kLists[] = {
    {"chosen", PassLists::kChosen, kListSkin},
    {"lists", PassLists::kAlways, kListSkin},
    {"lists_skin_1", PassLists::kAlways, 1},
    {"lists_skin_0", PassLists::kAlways, 0},
    {"grid", PassLists::kNever, kListSkin},
};

void PrintTo(const ListsCase& c, std::ostream* out) { *out << c.name; }

// Whether the passes used the lists as asked: every pass, none, or, left to
// choose over scenes of falling and heaped balls, some of them and not all
// on one thread, and none on two, where the pass keeps to the grid.
void ExpectListsUsedAsAsked(const ListsCase& lists, PassThreads way, const TwoWorlds& worlds, int frames) {
  switch (lists.use) {
    case PassLists::kAlways:
      EXPECT_EQ(worlds.ListedPasses(), frames);
      break;
    case PassLists::kNever:
      EXPECT_EQ(worlds.ListedPasses(), 0);
      break;
    case PassLists::kChosen:
      if (way == PassThreads::kTwo) {
        EXPECT_EQ(worlds.ListedPasses(), 0);
      } else {
        EXPECT_GT(worlds.ListedPasses(), 0);
        EXPECT_LT(worlds.ListedPasses(), frames);
      }
      break;
  }
}

class BroadPhase : public ::testing::TestWithParam<std::tuple<SceneCase, ThreadsCase, ListsCase>> {
protected:
  void SetUp() override {
    AssumeHardwareThreads(std::get<1>(GetParam()).hardwareThreads);
    const ListsCase& lists = std::get<2>(GetParam());
    UseBallPassLists(lists.use, lists.skin);
  }
  void TearDown() override {
    AssumeHardwareThreads(0);
    UseBallPassLists(PassLists::kChosen, kListSkin);
  }
};

// Whether every pass so far ran the way asked: its threads, and a thread
// of the painter's own where one was to be had.
void ExpectEveryPassRanAsAsked(const ThreadsCase& way, const TwoWorlds& worlds, const BallPainter& painter,
                               int frames) {
  const BallPassCounts taken = worlds.Taken();
  const bool two = way.pass == PassThreads::kTwo;
  EXPECT_EQ(taken.waited + taken.unhindered, two ? worlds.BallsPassed() : 0);
  const bool apart = way.painterMinimum == 0 && way.hardwareThreads > (two ? 2u : 1u);
  EXPECT_EQ(painter.PassesApart(), apart ? frames : 0);
}

// Random clicks, many of them piled on a few points (identical positions and
// deep overlaps) or thrown against the walls, and clears now and then, each
// scene run every way.
TEST_P(BroadPhase, GridPassMatchesAllPairsEveryFrame) {
  const SceneCase& c = std::get<0>(GetParam());
  const ThreadsCase& way = std::get<1>(GetParam());
  BallPainter painter(way.painterMinimum);
  std::mt19937 random(c.seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const int hot[][2] = {{400, 300}, {0, 500}, {785, 560}, {200, 0}};
  TwoWorlds worlds(painter, way.pass);
  bool tallGiven = false;
  // Under ThreadSanitizer, which makes every access to memory shared with
  // another thread many times dearer, most of all the threads' waits on
  // each other, the scene is cut to its first clear and a little after.
  // So is a way that imitates a machine of more hardware threads than the
  // two the suites are run on: its three threads share two cores.
  const int frames = kThreadSanitized || ShortScenes() || way.hardwareThreads > 2 ? 1400 : 4000;
  for (int frame = 0; frame < frames; ++frame) {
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
  ExpectEveryPassRanAsAsked(way, worlds, painter, frames);
  ExpectListsUsedAsAsked(std::get<2>(GetParam()), way.pass, worlds, frames);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, BroadPhase,
    ::testing::Combine(::testing::Values(SceneCase{"plain", 1u, 0}, SceneCase{"another", 77u, 0},
                                         SceneCase{"tall_image", 5u, 90},
                                         // Taller than 4096: the contact test's float path.
                                         SceneCase{"towering_image", 9u, 4200}),
                       ::testing::ValuesIn(kWays), ::testing::ValuesIn(kLists)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name + "_" +
             std::get<2>(info.param).name;
    });

class BroadPhaseOrder : public ::testing::TestWithParam<ThreadsCase> {
protected:
  void SetUp() override { AssumeHardwareThreads(GetParam().hardwareThreads); }
  void TearDown() override { AssumeHardwareThreads(0); }
};

// Balls dropped one a frame onto one spot: while they fall in a stream each
// ball touches the next, so the pass has to take them one at a time, and on
// two threads the leading thread has to wait for the ball before; heaped on
// the floor, most are taken two at a time, and placed without waiting. Every
// way must give the all-pairs results.
TEST_P(BroadPhaseOrder, BallsDroppedInListOrderOntoOneSpot) {
  const ThreadsCase& way = GetParam();
  BallPainter painter(way.painterMinimum);
  TwoWorlds worlds(painter, way.pass);
  BallPassCounts falling{0, 0, 0, 0};
  // Fewer under ThreadSanitizer, which makes the waits dear.
  const int drops = kThreadSanitized ? 300 : 600;
  const int frames = drops + 300;
  for (int frame = 0; frame < frames; ++frame) {
    if (frame < drops) worlds.Click(400, 200);
    ASSERT_TRUE(worlds.Frame(frame));
    if (frame == 30) falling = worlds.Taken();  // before the first reaches the floor
  }
  EXPECT_GT(falling.alone, 2 * falling.paired) << "in the stream: " << falling.alone << " balls alone, "
                                               << falling.paired << " paired";
  const BallPassCounts taken = worlds.Taken();
  EXPECT_GT(taken.paired, taken.alone) << "in the heap: " << taken.alone << " balls alone, "
                                       << taken.paired << " paired";
  ExpectEveryPassRanAsAsked(way, worlds, painter, frames);
  if (way.pass == PassThreads::kTwo) {
    // Both paths of the leading thread ran, the waiting one mostly in the stream.
    EXPECT_GT(falling.waited, falling.unhindered);
    EXPECT_GT(taken.unhindered, taken.waited);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, BroadPhaseOrder, ::testing::ValuesIn(kWays),
                         [](const auto& info) { return std::string(info.param.name); });

// A hundred balls spread apart, then a hundred more, each beside one of the
// first and moving towards it: every ball touches only a ball a hundred
// places away in the list. So nothing holds the leading thread back but its
// lead over the collisions, and with the colliding thread slowed by its
// drawer, it runs as far ahead as it may. Were it to run one ball further,
// it would write over the finds of the ball being collided: a hundred balls
// further on touch other balls.
TEST(TwoThreadPass, PlacingRunsAheadNoFurtherThanItMay) {
  BallPainter painter(BallPainter::kNever);
  SlowDrawer slow(painter);
  TwoWorlds worlds(slow, PassThreads::kTwo);
  auto spot = [](int m, int by) { return std::make_pair(40 + (m % 10) * 70 + by, 60 + (m / 10) * 50 + by); };
  for (int m = 0; m < 100; ++m) worlds.Click(spot(m, 0).first, spot(m, 0).second);
  for (int m = 0; m < 100; ++m) {
    worlds.Click(spot(m, 5).first, spot(m, 5).second);
    worlds.SetNewestSpeed(1, -8);
  }
  for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(worlds.Frame(frame));
  EXPECT_EQ(worlds.Taken().waited + worlds.Taken().unhindered, 3 * 200);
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

// A list of thousands, with a few balls heaped on one spot at indices either
// side of the boundaries of the grid's bitmaps of found balls (64 balls to a
// word, 64 words to a group): each finds every other, by increasing index.
// The rest lie apart, out of reach, beyond the window's right edge.
TEST(GridContact, FindsComeInIndexOrderAcrossTheWholeList) {
  const std::vector<int> heaped = {0, 1, 63, 64, 4095, 4096, 4159, 4160, 8191, 8192, 9001};
  std::vector<BallSpot> spots(9002);
  for (int i = 0; i < static_cast<int>(spots.size()); ++i) {
    spots[i] = BallSpot{100000.0f + 100.0f * static_cast<float>(i), 300.0f, 15};
  }
  for (int i : heaped) spots[i] = BallSpot{400.0f, 300.0f, 15};
  BallGrid grid;
  grid.Build(spots);
  for (int i : heaped) {
    std::vector<int> expected;
    for (int j : heaped) {
      if (j != i) expected.push_back(j);
    }
    const BallGrid::Indices found = grid.Touching(i);
    EXPECT_EQ(std::vector<int>(found.begin(), found.end()), expected) << "ball " << i;
  }
  // And one of those far apart finds none of them.
  EXPECT_EQ(grid.Touching(5000).size(), 0u);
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
