// The pacing on Windows, on its real clock: plays paced frames that do no
// work and holds the platform's millisecond clock to Windows' performance
// counter, read on either side of every reading of it. Prints what it
// measured and exits 1 when a check fails.
//
// Only what load cannot break is checked: the clock's count lies between
// the counter's readings around it (a clock at the wrong rate drifts out of
// that bracket by a millisecond a frame), the clock counts while the
// process sleeps (wall time, not processor time), and the frames never come
// faster than the 16 ms pace; a loaded machine only makes them later.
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

}  // namespace

int main() {
  constexpr int kFrames = 120;
  constexpr int kPace = 16;
  int failures = 0;

  FPS::Init(60);
  FPS::FPS_Cap();  // the schedule starts from here
  const Reading start = Read();
  for (int i = 0; i < kFrames; ++i) FPS::FPS_Cap();
  const Reading end = Read();

  // The clock's whole milliseconds may each be up to a tick's rounding off.
  const int counted = end.clock - start.clock;
  const double shortest = end.before - start.after - 2.0, longest = end.after - start.before + 2.0;
  std::printf("clock-probe: %d paced frames: the clock counted %d ms, the performance counter %.1f to %.1f ms\n",
              kFrames, counted, shortest + 2.0, longest - 2.0);
  if (counted < shortest || counted > longest) {
    std::printf("clock-probe: FAILED: the clock's %d ms is outside the counter's %.1f to %.1f ms\n", counted,
                shortest, longest);
    ++failures;
  }
  if (end.after - start.before < (kFrames - 1) * kPace) {
    std::printf("clock-probe: FAILED: %d frames in %.1f ms, faster than %d ms a frame\n", kFrames,
                end.after - start.before, kPace);
    ++failures;
  }

  // A sleep of the process counts on the clock: what Windows' clock() is,
  // and POSIX's is not.
  const Reading asleep = Read();
  Platform::Sleep(200);
  const Reading awake = Read();
  if (awake.clock - asleep.clock < 199) {
    std::printf("clock-probe: FAILED: the clock counted %d ms across a 200 ms sleep\n", awake.clock - asleep.clock);
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
