// Frame pacing against a scripted clock: the sleeps asked for, the lead kept
// in Delay, and the measured frame rate. Time moves only when a test says so
// or when the module sleeps, so every expected value is exact.
#include "FPS.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Start-up: the module takes its two start readings during static
// initialisation. This clock is installed ahead of every ordinary static
// initialiser (init_priority), which works only because FPS::Time itself
// needs no initialiser to run. Its readings are 1000, 1007, 1014, ...
// ---------------------------------------------------------------------------
int startup_readings = 0;
int startup_sleeps = 0;
int StartupNow() { return 1000 + 7 * startup_readings++; }
void StartupSleep(Uint32) { ++startup_sleeps; }

struct InstallStartupClock {
  InstallStartupClock() { FPS::Time = FPS::Clock{&StartupNow, &StartupSleep}; }
};
__attribute__((init_priority(101))) InstallStartupClock install_startup_clock;

// The module as static initialisation left it, taken before any test runs.
struct StartState {
  int readings, sleeps, old_time, last_frame, fps_max, current_fps;
  float delay;
  short counter;
};
StartState start{};

struct CaptureStartState : ::testing::Environment {
  void SetUp() override {
    start = {startup_readings, startup_sleeps, FPS::Old_Time, FPS::Last_Frame, FPS::FPS_Max,
             FPS::Current_FPS,  FPS::Delay,    FPS::counter};
  }
};
const auto* const kCapture = ::testing::AddGlobalTestEnvironment(new CaptureStartState);

// ---------------------------------------------------------------------------
// The scripted clock for the tests proper.
// ---------------------------------------------------------------------------
struct ScriptedClock {
  int now = 50000;             // far from zero: absolute readings must not matter
  int tick = 0;                // ms that pass with each reading
  int late = 0;                // ms every sleep overruns what was asked
  int late_once_at = -1;       // index of one sleep that overruns by late_once
  int late_once = 0;
  int readings = 0;
  std::vector<Uint32> sleeps;  // every sleep asked for, in order
};
ScriptedClock* scripted = nullptr;

int ScriptedNow() {
  ++scripted->readings;
  const int t = scripted->now;
  scripted->now += scripted->tick;
  return t;
}

void ScriptedSleep(Uint32 ms) {
  int overrun = scripted->late;
  if (static_cast<int>(scripted->sleeps.size()) == scripted->late_once_at) overrun += scripted->late_once;
  scripted->sleeps.push_back(ms);
  scripted->now += static_cast<int>(ms) + overrun;
}

class FramePacing : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = FPS::Time;
    scripted = &clock_;
    FPS::Time = FPS::Clock{&ScriptedNow, &ScriptedSleep};
    Reset();
  }
  void TearDown() override {
    FPS::Time = saved_;
    scripted = nullptr;
  }

  // A fresh scripted clock, and the loop on schedule at the start of a fresh
  // window with the target 60. Each row of a table starts here.
  void Reset() {
    clock_ = ScriptedClock{};
    FPS::Init(60);
    FPS::Delay = 0;
    FPS::Current_FPS = 0;
    FPS::counter = 0;
    FPS::Old_Time = clock_.now;
    FPS::Last_Frame = clock_.now;
  }

  // One pass of the main loop: `work` ms of events and drawing, then pacing.
  // Returns the time at which the frame ended.
  int Frame(int work) {
    clock_.now += work;
    FPS::FPS_Cap();
    return clock_.now;
  }

  ScriptedClock clock_;

private:
  FPS::Clock saved_{};
};

// ---------------------------------------------------------------------------
// Budget and steady work
// ---------------------------------------------------------------------------

// The budget is 1000 / target in whole milliseconds. A frame with no work adds
// the budget to Delay, and the next frame sleeps exactly that long; a budget
// of 0 never sleeps and every frame of work puts the loop further behind.
TEST_F(FramePacing, BudgetIsWholeMillisecondsPerFrame) {
  const struct {
    int target, budget;
  } cases[] = {{60, 16}, {500, 2}, {501, 1}, {1000, 1}, {1001, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "target " << c.target);
    Reset();
    FPS::Init(c.target);

    Frame(0);
    EXPECT_EQ(FPS::Delay, c.budget);
    Frame(0);
    EXPECT_EQ(FPS::Delay, c.budget);
    Frame(3);
    EXPECT_EQ(FPS::Delay, c.budget - 3);

    const std::vector<Uint32> asked = c.budget > 0 ? std::vector<Uint32>{Uint32(c.budget), Uint32(c.budget)}
                                                   : std::vector<Uint32>{};
    EXPECT_EQ(clock_.sleeps, asked);
  }
}

// With W ms of work per frame (W < 16) Delay settles at 16 - W after the first
// frame and from then on every frame lasts exactly 16 ms. At W = 16 the loop
// is exactly on schedule, Delay stays 0 and the sleep is never called, not
// even for 0 ms.
TEST_F(FramePacing, SteadyWorkSettlesAfterOneFrame) {
  const struct {
    int work;
    float delay;
  } cases[] = {{0, 16}, {4, 12}, {15, 1}, {16, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "work " << c.work << " ms");
    Reset();
    const int start = clock_.now;

    int end = Frame(c.work);
    EXPECT_EQ(end, start + c.work);  // nothing to sleep off in the first frame
    EXPECT_EQ(FPS::Delay, c.delay);
    // 200 frames: several measuring windows close on the way.
    for (int n = 2; n <= 200; ++n) {
      const int previous = end;
      end = Frame(c.work);
      ASSERT_EQ(end - previous, 16) << "frame " << n;
      ASSERT_EQ(FPS::Delay, c.delay) << "frame " << n;
    }
    const std::vector<Uint32> asked(c.delay > 0 ? 199 : 0, Uint32(c.delay));
    EXPECT_EQ(clock_.sleeps, asked);
  }
}

// ---------------------------------------------------------------------------
// Disturbances: oversleeping, stalls, start-up
// ---------------------------------------------------------------------------

// A sleep that overruns is taken out of the next one, so the mean period
// stays 16 ms. 4 ms of work per frame throughout.
TEST_F(FramePacing, OversleepIsTakenOutOfTheNextSleep) {
  // One sleep 3 ms late: the 6th frame lasts 19 ms, the 7th sleeps 9 and
  // lasts 13, and from the 7th on every frame ends where it would have ended
  // without the overrun.
  {
    SCOPED_TRACE("the 5th sleep overruns by 3 ms");
    Reset();
    clock_.late_once_at = 4;
    clock_.late_once = 3;
    std::vector<int> periods;
    int end = Frame(4);
    const int first = end;
    for (int n = 2; n <= 12; ++n) {
      const int previous = end;
      end = Frame(4);
      periods.push_back(end - previous);
      if (n != 6) {
        EXPECT_EQ(end, first + 16 * (n - 1)) << "frame " << n;
      }
    }
    EXPECT_EQ(periods, (std::vector<int>{16, 16, 16, 16, 19, 13, 16, 16, 16, 16, 16}));
    EXPECT_EQ(clock_.sleeps, (std::vector<Uint32>{12, 12, 12, 12, 12, 9, 12, 12, 12, 12, 12}));
  }
  // A timer that always overruns by 1 ms: the 2nd frame lasts 17 ms, then
  // Delay settles at 11 and every frame lasts 16 again.
  {
    SCOPED_TRACE("every sleep overruns by 1 ms");
    Reset();
    clock_.late = 1;
    int end = Frame(4);
    const int second = Frame(4);
    EXPECT_EQ(second - end, 17);
    end = second;
    for (int n = 3; n <= 100; ++n) {
      const int previous = end;
      end = Frame(4);
      ASSERT_EQ(end - previous, 16) << "frame " << n;
      ASSERT_EQ(FPS::Delay, 11) << "frame " << n;
    }
    ASSERT_EQ(clock_.sleeps.size(), 99u);
    EXPECT_EQ(clock_.sleeps.front(), 12u);
    EXPECT_EQ(std::vector<Uint32>(clock_.sleeps.begin() + 1, clock_.sleeps.end()),
              std::vector<Uint32>(98, 11));
  }
}

// Settled at Delay 12 with 4 ms of work, one frame of 1216 ms of work leaves
// Delay at 12 + 16 - (1216 + 12) = -1200. Each 4 ms frame then wins back 12:
// after 100 of them Delay is exactly 0, so the 101st does not sleep either,
// and the 102nd sleeps 12 again. No time is written off: from then on frames
// end exactly where the schedule from before the stall puts them.
TEST_F(FramePacing, StallIsCaughtUpByUnpacedFrames) {
  int end = Frame(4);
  const int first = end;
  for (int n = 2; n <= 10; ++n) end = Frame(4);
  ASSERT_EQ(FPS::Delay, 12);

  const int stalled = Frame(1216);
  EXPECT_EQ(FPS::Delay, -1200);
  const std::size_t sleeps_before = clock_.sleeps.size();

  int unpaced = 0;
  end = stalled;
  while (clock_.sleeps.size() == sleeps_before && unpaced < 1000) {
    const int previous = end;
    end = Frame(4);
    if (clock_.sleeps.size() == sleeps_before) {
      ++unpaced;
      ASSERT_EQ(end - previous, 4) << "unpaced frame " << unpaced;
    }
  }
  EXPECT_EQ(unpaced, 101);
  EXPECT_EQ(clock_.sleeps.back(), 12u);

  // Frame 11 was the stall; frames 12..112 ran unpaced; 113 slept again.
  EXPECT_EQ(end, first + 16 * (113 - 1));
  for (int n = 114; n <= 130; ++n) {
    end = Frame(4);
    ASSERT_EQ(end, first + 16 * (n - 1)) << "frame " << n;
  }
}

// A clock that is set back while a frame works (a clock that follows the
// wall clock, moved by the user or by a time server) makes that frame look
// shorter than nothing, and the lead by as much longer: an hour back would be
// an hour's sleep with the window frozen. A lead can never honestly exceed one
// budget, so the next frame sleeps at most 16 ms, and the frame after it is
// back on a 16 ms pace, counted from where the clock now stands. A small step
// back, which leaves the lead within the budget, is slept as it comes.
// Settled at Delay 12 with 4 ms of work first.
TEST_F(FramePacing, ClockSetBackSleepsAtMostOneBudget) {
  const struct {
    const char* name;
    int back;              // ms the clock is set back during one frame's work
    Uint32 next_sleep;     // the sleep of the frame after that
  } cases[] = {
      {"an hour back", 3600000, 16},
      {"a second back", 1000, 16},
      {"5 ms back: 12 + 5 is just over the budget", 5, 16},
      {"4 ms back: the lead is exactly the budget", 4, 16},
      {"3 ms back", 3, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    for (int n = 1; n <= 10; ++n) Frame(4);
    ASSERT_EQ(FPS::Delay, 12);

    clock_.now -= c.back;
    Frame(4);  // sleeps the 12 it had before the step
    clock_.sleeps.clear();
    int end = Frame(4);
    EXPECT_EQ(clock_.sleeps, std::vector<Uint32>{c.next_sleep});
    EXPECT_EQ(FPS::Delay, 12);

    for (int n = 1; n <= 20; ++n) {
      const int previous = end;
      end = Frame(4);
      ASSERT_EQ(end - previous, 16) << "frame " << n << " after the step";
      ASSERT_EQ(FPS::Delay, 12) << "frame " << n << " after the step";
    }
  }
}

// A loop that stopped calling FPS_Cap on purpose (a paused replay) and
// restarts the schedule neither races through the pause nor sleeps for it:
// the next frame of 4 ms' work is paced as if the loop had just started.
TEST_F(FramePacing, RestartForgetsThePauseBehindIt) {
  for (int n = 1; n <= 10; ++n) Frame(4);
  clock_.now += 5000;  // a pause of five seconds, no FPS_Cap in it
  FPS::Restart();
  clock_.sleeps.clear();
  int end = Frame(4);
  EXPECT_EQ(clock_.sleeps, std::vector<Uint32>{});  // no lead yet
  EXPECT_EQ(FPS::Delay, 12);
  for (int n = 1; n <= 5; ++n) {
    const int previous = end;
    end = Frame(4);
    ASSERT_EQ(end - previous, 16) << "frame " << n << " after the pause";
  }
}

// Static initialisation read Old_Time, then Last_Frame, from the module's
// clock and set nothing else; so the first frame is charged with all of
// start-up and the first window includes it.
TEST_F(FramePacing, FirstFrameIsMeasuredFromStaticInitialisation) {
  EXPECT_EQ(start.readings, 2);
  EXPECT_EQ(start.sleeps, 0);
  EXPECT_EQ(start.old_time, 1000);
  EXPECT_EQ(start.last_frame, 1007);
  EXPECT_EQ(start.delay, 0);
  EXPECT_EQ(start.counter, 0);
  EXPECT_EQ(start.current_fps, 0);
  EXPECT_EQ(start.fps_max, 0);

  const struct {
    int first_call;    // clock reading at the first FPS_Cap
    float delay;       // 16 + (1007 - first_call)
    int old_time;      // the window closes once first_call - 1000 >= 1000
    short counter;
    int fps;           // 1000 / 1000 * 1 when it closes
  } cases[] = {
      {1357, -334, 1000, 1, 0},
      {2000, -977, 2000, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "first call at " << c.first_call);
    Reset();
    FPS::Old_Time = start.old_time;
    FPS::Last_Frame = start.last_frame;
    clock_.now = c.first_call;

    FPS::FPS_Cap();
    EXPECT_EQ(FPS::Delay, c.delay);
    EXPECT_EQ(FPS::Old_Time, c.old_time);
    EXPECT_EQ(FPS::counter, c.counter);
    EXPECT_EQ(FPS::Current_FPS, c.fps);
    EXPECT_TRUE(clock_.sleeps.empty());
  }
}

// ---------------------------------------------------------------------------
// The measuring window and the order of the steps
// ---------------------------------------------------------------------------

// The window closes when the time since it opened plus Delay reaches 1000;
// Current_FPS is then 1000 / (that span) * calls, the closing call included,
// truncated. All readings in one call are equal here (tick 0).
TEST_F(FramePacing, WindowClosesWhenElapsedPlusDelayReaches1000) {
  const struct {
    const char* name;
    int elapsed;   // since Old_Time, at the call
    float delay;
    short counter;  // before the call
    bool closes;
    int fps;       // Current_FPS afterwards (7 if untouched)
  } cases[] = {
      {"988 + 12 reaches 1000", 988, 12, 61, true, 62},
      {"987 + 12 falls short", 987, 12, 61, false, 7},
      {"negative Delay holds the window open", 1010, -11, 61, false, 7},
      {"negative Delay, then exactly 1000", 1010, -10, 61, true, 62},
      // 1000 / 1017 * 62 = 60.96: divided in double, truncated (int division
      // would give 0).
      {"a longer span lowers the rate", 1005, 12, 61, true, 60},
      // 1000 / 1250 * 1 = 0.8: a window with a single call reports 0.
      {"fraction truncated toward zero", 1250, 0, 0, true, 0},
      // 2^24 + 3 ms since the window opened and Delay -16776220: the exact sum
      // is 999, but rounded to single precision it would be 1000.
      {"sum evaluated beyond single precision", 16777219, -16776220, 61, false, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    FPS::Old_Time = clock_.now - c.elapsed;
    FPS::Last_Frame = clock_.now;
    FPS::Delay = c.delay;
    FPS::counter = c.counter;
    FPS::Current_FPS = 7;
    const int call = clock_.now;

    FPS::FPS_Cap();
    EXPECT_EQ(FPS::Current_FPS, c.fps);
    EXPECT_EQ(FPS::Old_Time, c.closes ? call : call - c.elapsed);
    EXPECT_EQ(FPS::counter, c.closes ? 0 : c.counter + 1);
    EXPECT_EQ(clock_.readings, c.closes ? 5 : 3);
  }
}

// Every step takes its own, fresh reading, in the order window test, rate,
// window start, after the sleep, end of frame. A clock that moves 1 ms per
// reading shows each one.
TEST_F(FramePacing, EachStepTakesAFreshReading) {
  clock_.tick = 1;

  // Window stays open: 3 readings. 5 ms of work, then at t1 = 10505 the span
  // is 505 + 10; sleep 10 to 10516 = t4; Delay = 10 + 16 + (10500 - 10516);
  // Last_Frame reads 10517.
  {
    SCOPED_TRACE("window stays open");
    clock_.now = 10505;
    FPS::Old_Time = 10000;
    FPS::Last_Frame = 10500;
    FPS::Delay = 10;
    FPS::counter = 5;
    FPS::Current_FPS = 33;
    clock_.readings = 0;

    FPS::FPS_Cap();
    EXPECT_EQ(clock_.readings, 3);
    EXPECT_EQ(FPS::counter, 6);
    EXPECT_EQ(FPS::Old_Time, 10000);
    EXPECT_EQ(FPS::Current_FPS, 33);
    EXPECT_EQ(clock_.sleeps, std::vector<Uint32>{10});
    EXPECT_EQ(FPS::Delay, 10);
    EXPECT_EQ(FPS::Last_Frame, 10517);
  }
  // Window closes: 5 readings. t1 = 11006 (span 1006 + 10 >= 1000);
  // t2 = 11007, so Current_FPS = 1000 / 1017 * 62 = 60.96 -> 60 (t1 would
  // give 61.02 -> 61); Old_Time reads 11008; sleep 10 to 11019 = t4;
  // Delay = 10 + 16 + (11001 - 11019) = 8; Last_Frame reads 11020.
  {
    SCOPED_TRACE("window closes");
    clock_.now = 11006;
    clock_.sleeps.clear();
    FPS::Old_Time = 10000;
    FPS::Last_Frame = 11001;
    FPS::Delay = 10;
    FPS::counter = 61;
    clock_.readings = 0;

    FPS::FPS_Cap();
    EXPECT_EQ(clock_.readings, 5);
    EXPECT_EQ(FPS::Current_FPS, 60);
    EXPECT_EQ(FPS::Old_Time, 11008);
    EXPECT_EQ(FPS::counter, 0);
    EXPECT_EQ(clock_.sleeps, std::vector<Uint32>{10});
    EXPECT_EQ(FPS::Delay, 8);
    EXPECT_EQ(FPS::Last_Frame, 11020);
  }
}

// ---------------------------------------------------------------------------
// Narrow types
// ---------------------------------------------------------------------------

// counter is 16-bit: past 32767 it wraps, and a window closing on the wrapped
// count reports it as is: 1000 / 2000 * -32768 = -16384.
TEST_F(FramePacing, CounterWrapsAt16Bits) {
  const struct {
    const char* name;
    int elapsed;
    short counter_after;
    int fps;
  } cases[] = {
      {"window open", 500, -32768, 7},
      {"window closes on the wrapped count", 2000, 0, -16384},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    FPS::Old_Time = clock_.now - c.elapsed;
    FPS::counter = 32767;
    FPS::Current_FPS = 7;

    FPS::FPS_Cap();
    EXPECT_EQ(FPS::counter, c.counter_after);
    EXPECT_EQ(FPS::Current_FPS, c.fps);
  }
}

// The correction is added to Delay exactly and the sum rounded to single
// precision once. After a stall of 16777233 ms with B = 16 the correction is
// -16777217; with Delay at -1 the exact sum -16777218 is a float. Converting
// the correction to float first would round it to -16777216 and the sum to
// -16777216.
TEST_F(FramePacing, CorrectionIsRoundedToSinglePrecisionOnce) {
  FPS::Delay = -1;
  Frame(16777233);
  EXPECT_EQ(FPS::Delay, -16777218.0f);
}

// Init sets the target and nothing else: no reset of the lead, the window or
// the readings.
TEST_F(FramePacing, InitChangesOnlyTheTarget) {
  FPS::Delay = -250;
  FPS::counter = 17;
  FPS::Current_FPS = 61;
  FPS::Old_Time = 123;
  FPS::Last_Frame = 456;

  FPS::Init(30);
  EXPECT_EQ(FPS::FPS_Max, 30);
  EXPECT_EQ(FPS::Delay, -250);
  EXPECT_EQ(FPS::counter, 17);
  EXPECT_EQ(FPS::Current_FPS, 61);
  EXPECT_EQ(FPS::Old_Time, 123);
  EXPECT_EQ(FPS::Last_Frame, 456);
  EXPECT_EQ(clock_.readings, 0);
}

}  // namespace
