// How the program's frame spreads a ball pass over the machine's hardware
// threads: one thread on a machine of one; on a machine of two, for a big
// pass, whichever of one thread and two has lately been the faster; the
// drawing on a thread of its own as well on a machine of more.
#include "ball.h"
#include "frame.h"
#include "pass/ball_painter.h"
#include "pass/ball_pass.h"
#include "pass/pass_balls.h"
#include "pass/pass_chooser.h"
#include "pass/two_thread_pass.h"
#include "shared/ball_probe.h"
#include "system/hardware_threads.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kMinimum = static_cast<int>(kTwoThreadMinimum);

struct ThreadsCase {
  unsigned hardwareThreads;
  int balls;
  bool twoThreadPass;  // the first big pass tries the physics on two threads
  bool paintedApart;   // the drawing always on a thread of its own
};

// GoogleTest would otherwise print the struct's bytes, padding included.
void PrintTo(const ThreadsCase& c, std::ostream* out) {
  *out << c.hardwareThreads << " threads, " << c.balls << " balls";
}

// Around the size switch, and on every kind of machine.
const ThreadsCase kCases[] = {
    {1, kMinimum, false, false},
    {1, 600, false, false},
    {2, kMinimum - 1, false, true},
    {2, kMinimum, true, false},
    {2, 400, false, false},
    {4, kMinimum, true, true},
    {4, 600, false, true},
};

class PassThreads : public ::testing::TestWithParam<ThreadsCase> {
protected:
  void SetUp() override {
    AssumeHardwareThreads(GetParam().hardwareThreads);
    // A pass over no balls, as after a right click, forgets how long the
    // last big scene's passes took.
    Ball::Delete();
    ProgramBallPass();
  }
  void TearDown() override {
    AssumeHardwareThreads(0);
    Ball::Delete();
  }
};

TEST_P(PassThreads, TheProgramsPassUsesTheThreadsTheMachineHas) {
  const ThreadsCase& c = GetParam();
  for (int k = 0; k < c.balls; ++k) Ball::CreateOnClick((k * 37) % 771, (k * 53) % 400);
  const int apartBefore = ProgramDrawer().PassesApart();
  constexpr int kPasses = 4;
  int onTwo = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    ProgramBallPass();
    const BallPassCounts counts = LastBallPassCounts();
    // On two threads the second placed every ball, waiting or not; on one,
    // none.
    const int placed = counts.waited + counts.unhindered;
    ASSERT_TRUE(placed == 0 || placed == c.balls) << "pass " << pass << ": " << placed;
    if (pass == 0) {
      EXPECT_EQ(placed == c.balls, c.twoThreadPass);
    }
    if (pass == 1 && c.twoThreadPass) {
      EXPECT_EQ(placed, 0) << "one thread is timed too";
    }
    onTwo += placed == c.balls;
  }
  if (!c.twoThreadPass) {
    EXPECT_EQ(onTwo, 0);
  }
  // Apart always on a machine of more threads than the pass takes; on a
  // machine of two, beside the passes on one thread only.
  const int apart = ProgramDrawer().PassesApart() - apartBefore;
  if (c.paintedApart) {
    EXPECT_EQ(apart, kPasses);
  } else if (c.hardwareThreads == 2 && c.balls >= 512) {
    EXPECT_EQ(apart, kPasses - onTwo);
  } else {
    EXPECT_EQ(apart, 0);
  }
  // However many passes took two threads, one worker served them all.
  EXPECT_LE(TwoThreadPassThreads(), 1);
  if (c.twoThreadPass) {
    EXPECT_EQ(TwoThreadPassThreads(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Machines, PassThreads, ::testing::ValuesIn(kCases), [](const auto& info) {
  return std::to_string(info.param.hardwareThreads) + "_threads_" + std::to_string(info.param.balls) + "_balls";
});

// The chooser driven by made-up times: what each way takes at each pass.
using PassTimes = std::function<double(bool twoThreads, int pass)>;

// The ways the chooser picks over `passes` big passes on a machine of two.
std::vector<bool> Choices(PassChooser& chooser, const PassTimes& times, int passes, int first = 0) {
  std::vector<bool> ways;
  for (int pass = first; pass < first + passes; ++pass) {
    const bool two = chooser.TwoThreads(kTwoThreadMinimum);
    chooser.Took(times(two, pass));
    ways.push_back(two);
  }
  return ways;
}

int Count(const std::vector<bool>& ways, bool two, std::size_t from = 0) {
  int count = 0;
  for (std::size_t k = from; k < ways.size(); ++k) count += ways[k] == two;
  return count;
}

constexpr int kRound = PassChooser::kRetryEvery;
constexpr int kRetry = PassChooser::kRetryPasses;

class ChooserOnTwoThreads : public ::testing::Test {
protected:
  void SetUp() override { AssumeHardwareThreads(2); }
  void TearDown() override { AssumeHardwareThreads(0); }
  PassChooser chooser;
};

TEST_F(ChooserOnTwoThreads, KeepsToTheFasterWayAndTriesTheOtherNowAndThen) {
  constexpr int kPasses = 8 * kRound;
  for (const bool twoFaster : {true, false}) {
    SCOPED_TRACE(twoFaster ? "two threads faster" : "one thread faster");
    PassChooser fresh;
    const auto times = [&](bool two, int) { return two == twoFaster ? 0.007 : 0.010; };
    const std::vector<bool> ways = Choices(fresh, times, kPasses);
    // Each way is timed at once, two threads first.
    EXPECT_TRUE(ways[0]);
    EXPECT_FALSE(ways[1]);
    // Then the slower runs in each round's retry, and no more.
    const int slower = Count(ways, !twoFaster, 2);
    EXPECT_GE(slower, kRetry * (kPasses / kRound - 1));
    EXPECT_LE(slower, kRetry * (kPasses / kRound));
  }
}

TEST_F(ChooserOnTwoThreads, FollowsTheSceneWhenTheFasterWayChanges) {
  // Two threads gain while the balls settle, then lose once they are heaped.
  constexpr int kChange = 4 * kRound + 7;
  const auto times = [](bool two, int pass) {
    if (pass < kChange) return two ? 0.009 : 0.014;
    return two ? 0.015 : 0.011;
  };
  const std::vector<bool> before = Choices(chooser, times, kChange);
  EXPECT_GE(Count(before, true, 2), kChange - 2 - kRetry * (kChange / kRound + 1));
  const std::vector<bool> after = Choices(chooser, times, 4 * kRound, kChange);
  // Noticed at the next retry at the latest; after that, two threads only
  // as a retry.
  EXPECT_LE(Count(after, true), kRound + 3 * kRetry);
  EXPECT_LE(Count(after, true, 2 * kRound), 2 * kRetry);
}

TEST_F(ChooserOnTwoThreads, RisingTimesDoNotMakeTheOtherWayLookCheaper) {
  // Balls raining down onto a heap: every pass costs a tenth of the first
  // more than the last, and two threads always a third more than one at the
  // same moment. Judged against its own older times, the way out of favour
  // would look the cheaper again and again.
  const auto times = [](bool two, int pass) { return (two ? 0.004 : 0.003) * (1 + 0.1 * pass); };
  const std::vector<bool> ways = Choices(chooser, times, 8 * kRound);
  EXPECT_LE(Count(ways, true, 2), kRetry * 8);
}

TEST_F(ChooserOnTwoThreads, OneOddPassDoesNotTurnIt) {
  struct Odd {
    const char* name;
    PassTimes times;
  };
  // Two threads are faster throughout.
  const Odd odd[] = {
      // One pass of theirs is held up five times over, as by another process.
      {"a slow pass of the faster way", [](bool two, int pass) { return two ? (pass == 40 ? 0.035 : 0.007) : 0.010; }},
      // The first pass of a retry of the slower way is oddly fast.
      {"a lucky retry", [](bool two, int pass) { return two ? 0.007 : ((pass - 2) % kRound == kRound - kRetry ? 0.001 : 0.010); }},
  };
  for (const Odd& o : odd) {
    SCOPED_TRACE(o.name);
    PassChooser fresh;
    const std::vector<bool> ways = Choices(fresh, o.times, 3 * kRound);
    EXPECT_LE(Count(ways, false), 1 + 3 * kRetry);
  }
}

// Passes where ways[k] is `two`, each run of them as the pass it starts at.
std::vector<int> RunStarts(const std::vector<bool>& ways, bool two, std::size_t from) {
  std::vector<int> starts;
  for (std::size_t k = from; k < ways.size(); ++k) {
    if (ways[k] == two && (k == from || ways[k - 1] != two)) starts.push_back(static_cast<int>(k));
  }
  return starts;
}

// Two threads beside a busy processor: every retry of theirs takes three
// times one thread's pass, a frame the player sees stutter. The retries are
// spaced out, round after round, up to the longest round, and still made;
// once two threads come within twice one thread's time, the rounds are back
// to their length, and two threads faster take over at the next retry.
TEST_F(ChooserOnTwoThreads, RetriesThatStutterAreSpacedOut) {
  constexpr int kLongest = FasterOfTwo::kLongestRound * kRound;
  // The rounds while busy: doubling from kRound up to kLongest, then six of
  // that length.
  std::vector<int> rounds;
  for (int length = kRound; length < kLongest; length *= 2) rounds.push_back(length);
  rounds.insert(rounds.end(), 6, kLongest);
  int kBusy = 2;
  for (int length : rounds) kBusy += length;
  const int kClose = kBusy + kLongest + 4 * kRound;
  const auto times = [=](bool two, int pass) {
    if (pass < kBusy) return two ? 0.030 : 0.010;
    if (pass < kClose) return two ? 0.012 : 0.010;
    return two ? 0.007 : 0.010;
  };
  const std::vector<bool> ways = Choices(chooser, times, kClose + 2 * kRound);
  // While busy: a retry, kRetry passes long, at the end of each round.
  const std::vector<bool> busy(ways.begin(), ways.begin() + kBusy);
  const std::vector<int> retries = RunStarts(busy, true, 2);
  ASSERT_EQ(retries.size(), rounds.size());
  for (std::size_t r = 0; r < retries.size(); ++r) {
    const int previousEnd = r == 0 ? 2 : retries[r - 1] + kRetry;
    SCOPED_TRACE("retry " + std::to_string(r));
    EXPECT_EQ(retries[r] + kRetry - previousEnd, rounds[r]);
  }
  EXPECT_EQ(Count(busy, true, 2), kRetry * static_cast<int>(retries.size()));
  // Close: the longest round's retry is the first close one; after it, a
  // retry every round.
  const std::vector<bool> close(ways.begin(), ways.begin() + kClose);
  EXPECT_EQ(RunStarts(close, true, kBusy).front(), kBusy + kLongest - kRetry);
  EXPECT_EQ(RunStarts(close, true, kBusy + kLongest).size(), 4u);
  // Faster: taken at the next retry, and kept but for one thread's retry.
  EXPECT_TRUE(ways[kClose + kRound]);
  EXPECT_LE(Count(ways, false, kClose + kRound), kRetry);
}

TEST_F(ChooserOnTwoThreads, SmallScenesRunOnOneThreadAndEndWhatWasTimed) {
  const auto slowOne = [](bool two, int) { return two ? 0.001 : 0.100; };
  Choices(chooser, slowOne, 10);
  // However slow one thread was, a small pass takes it, and its time, as
  // the frame reports it, is no way's measure.
  EXPECT_FALSE(chooser.TwoThreads(kTwoThreadMinimum - 1));
  chooser.Took(0.5);
  EXPECT_FALSE(chooser.TwoThreads(0));
  chooser.Took(0.5);
  // The next big scene is timed afresh: two threads first, then one, even
  // though one was far slower before.
  EXPECT_TRUE(chooser.TwoThreads(kTwoThreadMinimum));
  chooser.Took(0.001);
  EXPECT_FALSE(chooser.TwoThreads(kTwoThreadMinimum));
}

TEST_F(ChooserOnTwoThreads, NoSecondThreadMeansOneThreadForGood) {
  ASSERT_TRUE(chooser.TwoThreads(kTwoThreadMinimum));
  chooser.Refused();
  const auto times = [](bool two, int) { return two ? 0.001 : 0.100; };
  EXPECT_EQ(Count(Choices(chooser, times, 3 * kRound), true), 0);
  // Not even after a small scene.
  EXPECT_FALSE(chooser.TwoThreads(10));
  EXPECT_FALSE(chooser.TwoThreads(kTwoThreadMinimum));
}

TEST(ChooserOnOneThread, NeverTakesTwo) {
  AssumeHardwareThreads(1);
  PassChooser chooser;
  const auto times = [](bool two, int) { return two ? 0.001 : 0.100; };
  EXPECT_EQ(Count(Choices(chooser, times, 2 * kRound), true), 0);
  AssumeHardwareThreads(0);
}

// The lists chooser driven by made-up times, as the pass drives it: a pass
// on the lists after one on the grid rebuilds them all, which costs it
// far more than either way's pass; `sentToGrid` passes run on the grid
// whatever was asked, as the lists' own policy may send them.
using ListsTimes = std::function<double(bool lists, int pass)>;
constexpr double kBuildCost = 0.05;

std::vector<bool> ListsChoices(ListsChooser& chooser, const ListsTimes& times, int passes, int first = 0,
                               const std::function<bool(int pass)>& sentToGrid = nullptr) {
  std::vector<bool> ways;
  bool lastListed = false;
  for (int pass = first; pass < first + passes; ++pass) {
    const bool listed = chooser.Lists() && !(sentToGrid && sentToGrid(pass));
    const bool built = listed && !lastListed;
    chooser.Took(times(listed, pass) + (built ? kBuildCost : 0), listed, built);
    ways.push_back(listed);
    lastListed = listed;
  }
  return ways;
}

constexpr int kListsRound = ListsChooser::kRetryEvery;
constexpr int kListsRetry = ListsChooser::kRetryPasses;

TEST(ListsChooser, KeepsToTheFasterWayNotCountingThePassesThatMakeTheLists) {
  constexpr int kRounds = 6;
  constexpr int kPasses = 3 + kRounds * kListsRound;
  for (const bool listsFaster : {true, false}) {
    SCOPED_TRACE(listsFaster ? "lists faster" : "grid faster");
    ListsChooser chooser;
    const auto times = [&](bool lists, int) { return lists == listsFaster ? 0.007 : 0.010; };
    const std::vector<bool> ways = ListsChoices(chooser, times, kPasses);
    // The grid is timed first, then the lists: the pass that makes them is
    // left out, and the next, which only follows them, is timed.
    EXPECT_FALSE(ways[0]);
    EXPECT_TRUE(ways[1]);
    EXPECT_TRUE(ways[2]);
    if (listsFaster) {
      // Each retry of the grid costs the lists one pass that rebuilds them,
      // and no more.
      EXPECT_GE(Count(ways, false, 3), kListsRetry * (kRounds - 1));
      EXPECT_LE(Count(ways, false, 3), kListsRetry * kRounds);
    } else {
      // Each retry of the lists is the pass that makes them and two timed.
      EXPECT_GE(Count(ways, true, 3), (kListsRetry + 1) * (kRounds - 1));
      EXPECT_LE(Count(ways, true, 3), (kListsRetry + 1) * kRounds);
    }
  }
}

TEST(ListsChooser, FollowsTheSceneWhenTheFasterWayChanges) {
  // The lists gain in a settled heap, then lose once it is stirred up.
  constexpr int kChange = 3 * kListsRound + 11;
  const auto times = [](bool lists, int pass) {
    if (pass < kChange) return lists ? 0.008 : 0.012;
    return lists ? 0.016 : 0.011;
  };
  ListsChooser chooser;
  const std::vector<bool> before = ListsChoices(chooser, times, kChange);
  EXPECT_LE(Count(before, false, 3), kListsRetry * (kChange / kListsRound + 1));
  const std::vector<bool> after = ListsChoices(chooser, times, 4 * kListsRound, kChange);
  // Noticed at the next retry at the latest; after that, lists only as a
  // retry.
  EXPECT_LE(Count(after, true), kListsRound + 3 * (kListsRetry + 1));
  EXPECT_LE(Count(after, true, 2 * kListsRound), 2 * (kListsRetry + 1));
}

TEST(ListsChooser, PassesSentToTheGridAreNoMeasureOfEither) {
  // The lists are faster, but from pass 20 to 79 every pass is sent to the
  // grid, and those passes are oddly fast, as a scene put back can be.
  const auto times = [](bool lists, int pass) {
    if (!lists && pass >= 20 && pass < 80) return 0.001;
    return lists ? 0.007 : 0.010;
  };
  const auto sent = [](int pass) { return pass >= 20 && pass < 80; };
  ListsChooser chooser;
  const std::vector<bool> ways = ListsChoices(chooser, times, 100, 0, sent);
  // Still asked for in every pass sent elsewhere, the lists are back from
  // the first pass allowed them, and stay.
  EXPECT_TRUE(chooser.Lists());
  EXPECT_EQ(Count(ways, true, 80), 20);
  // The trial in a pass sent to the grid waits for the lists as well.
  ListsChooser waiting;
  const std::vector<bool> early = ListsChoices(waiting, times, 30, 0, [](int pass) { return pass >= 1 && pass < 20; });
  EXPECT_EQ(Count(early, true), 30 - 20);
}

TEST(ListsChooser, ForgettingTimesTheGridFirstAgain) {
  ListsChooser chooser;
  const auto gridSlow = [](bool lists, int) { return lists ? 0.001 : 0.100; };
  ListsChoices(chooser, gridSlow, 10);
  ASSERT_TRUE(chooser.Lists());
  chooser.Forget();
  EXPECT_FALSE(chooser.Lists());
}

// The pass chooser's trial of two threads runs two passes on the grid. The
// pass on one thread after them takes the lists up again where they were,
// following the few balls that moved: rebuilding every list cost that pass
// several passes' time, a stutter every round of the pass chooser.
TEST(PassBalls, TakeTheirListsUpAgainAfterTheTrialOfTwoThreads) {
  Ball::Delete();
  // A row of balls at rest on the floor, a few touching: every pass moves
  // them a hair, so the lists pay.
  for (int k = 0; k < 60; ++k) {
    Ball::CreateOnClick(13 * k, 570);
    Ball& ball = *Ball::vBall.back();
    BallProbe::y(ball) = 570;
    BallProbe::xspeed(ball) = 0;
    BallProbe::yspeed(ball) = 0;
  }
  PassBalls pass;
  // One pass of the balls' moves, without their collisions; the lists time
  // faster than the grid.
  const auto run = [&](::PassThreads threads) {
    pass.Load(Ball::vBall, threads);
    const BallPassLists lists = pass.Lists();
    for (int i = 0; i < static_cast<int>(Ball::vBall.size()); ++i) pass.Place(i, *Ball::vBall[i]);
    pass.Took(lists.listed ? 0.005 : 0.010);
    return lists;
  };
  BallPassLists lists{};
  for (int k = 0; k < 8; ++k) lists = run(::PassThreads::kOne);
  ASSERT_TRUE(lists.listed);
  ASSERT_FALSE(lists.built);
  for (int k = 0; k < PassChooser::kRetryPasses; ++k) EXPECT_FALSE(run(::PassThreads::kTwo).listed);
  const BallPassLists back = run(::PassThreads::kOne);
  EXPECT_TRUE(back.listed);
  EXPECT_FALSE(back.built);
  Ball::Delete();
}

}  // namespace
