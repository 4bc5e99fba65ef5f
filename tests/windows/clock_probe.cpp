// The pacing on Windows, on its real clock: plays paced frames that do no
// work and holds the platform's millisecond clock to Windows' performance
// counter, read on either side of every reading of it. Prints what it
// measured and exits 1 when a check fails.
//
// Only what load cannot break is checked: the clock starts at 0 with the
// pacing's first reading, at static initialisation; its count lies between
// the counter's readings around it (a clock at the wrong rate drifts out of
// that bracket by a millisecond a frame), over the paced frames and over a
// 200 ms sleep of the process (wall time, not processor time); it never goes
// back from one reading to the next; and the frames never come faster than
// the 16 ms pace. A loaded machine only makes things later.
#include "FPS.h"
#include "platform/platform.h"

#include <windows.h>

#include <cstdio>

#undef main  // SDL's shim would rename it; this program has its own

namespace {

double CounterMs() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// A reading of the platform's clock between two of the counter's.
struct Reading {
  double before;
  int clock;
  double after;
};

Reading Read() {
  Reading r;
  r.before = CounterMs();
  r.clock = Platform::Milliseconds();
  r.after = CounterMs();
  return r;
}

// Whether the clock's count from `from` to `to` lies within the counter's
// readings around them, give or take the rounding of whole milliseconds;
// says so in a line either way.
bool CountsLikeTheCounter(const char* over, const Reading& from, const Reading& to) {
  const int counted = to.clock - from.clock;
  const double shortest = to.before - from.after, longest = to.after - from.before;
  const bool within = counted >= shortest - 2.0 && counted <= longest + 2.0;
  std::printf("clock-probe: %s%s: the clock counted %d ms, the performance counter %.1f to %.1f ms\n",
              within ? "" : "FAILED: ", over, counted, shortest, longest);
  return within;
}

}  // namespace

int main() {
  constexpr int kFrames = 120;
  constexpr int kPace = 16;
  int failures = 0;

  // The pacing took the process's first two readings, Old_Time then
  // Last_Frame, during static initialisation: the clock counts from the
  // first of them.
  const Reading first = Read();
  const bool from_zero = FPS::Old_Time == 0 && FPS::Last_Frame >= 0 && first.clock >= FPS::Last_Frame;
  std::printf("clock-probe: %sthe pacing's start readings %d and %d, the first in main %d\n",
              from_zero ? "" : "FAILED: ", FPS::Old_Time, FPS::Last_Frame, first.clock);
  failures += !from_zero;

  FPS::Init(60);
  FPS::FPS_Cap();  // the schedule starts from here
  const Reading start = Read();
  for (int i = 0; i < kFrames; ++i) FPS::FPS_Cap();
  const Reading end = Read();
  failures += !CountsLikeTheCounter("120 paced frames", start, end);
  if (end.after - start.before < (kFrames - 1) * kPace) {
    std::printf("clock-probe: FAILED: %d frames in %.1f ms, faster than %d ms a frame\n", kFrames,
                end.after - start.before, kPace);
    ++failures;
  }

  // A sleep of the process counts on the clock: wall time, not processor
  // time, which POSIX's clock() would count.
  const Reading asleep = Read();
  Platform::Sleep(200);
  const Reading awake = Read();
  failures += !CountsLikeTheCounter("a 200 ms sleep", asleep, awake);
  if (awake.clock - asleep.clock < 199) {
    std::printf("clock-probe: FAILED: the clock counted %d ms across a 200 ms sleep\n", awake.clock - asleep.clock);
    ++failures;
  }

  // Back to back, for 50 ms of the clock: never a reading below the one
  // before. A clock that never moved would keep this loop going; the
  // counter ends it after a minute.
  const Reading spin = Read();
  long long readings = 0;
  int previous = spin.clock, backwards = 0;
  while (previous - spin.clock < 50 && CounterMs() - spin.after < 60000.0) {
    const int now = Platform::Milliseconds();
    backwards += now < previous;
    previous = now;
    ++readings;
  }
  const bool forwards = backwards == 0 && previous - spin.clock >= 50;
  std::printf("clock-probe: %s%lld readings back to back over %d ms, %d of them below the one before\n",
              forwards ? "" : "FAILED: ", readings, previous - spin.clock, backwards);
  failures += !forwards;
  return failures == 0 ? 0 : 1;
}
