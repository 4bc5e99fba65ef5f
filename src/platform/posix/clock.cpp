// The pacing's millisecond clock where the C library has POSIX clocks, the
// desktop's. (The browser's, browser/clock.cpp, stops while the page is
// hidden.)
#include "platform/platform.h"

#include <time.h>

namespace Platform {

namespace {

// clock() counts processor time here, which is near zero while we sleep, so
// the schedule would run away. CLOCK_MONOTONIC is wall time that no clock
// adjustment moves, and it stands still while the machine is suspended, so
// waking up is not a stall to race through. It counts from boot, though, and
// a signed 32-bit count of milliseconds from boot overflows after 24.8 days
// of uptime; counting from this process's first reading keeps every
// difference in range for 24.8 days of running instead. The function-local
// origin makes the clock usable during static initialisation, whichever
// initialiser reads it first.
long long MonotonicMsSinceBoot() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

int Milliseconds() {
  static const long long origin = MonotonicMsSinceBoot();
  return static_cast<int>(MonotonicMsSinceBoot() - origin);
}

}  // namespace Platform
