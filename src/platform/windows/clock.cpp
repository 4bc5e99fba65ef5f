// On Windows: the pacing's clock is the machine's working time.
#include "platform/platform.h"

#include <windows.h>

namespace Platform {

namespace {

// Microsoft's clock() would count wall time, but it follows the system
// clock: set back an hour, it asked the pacing for an hour's sleep; after a
// night asleep, the game raced through the night's frames. What the pacing
// wants is Linux's CLOCK_MONOTONIC: time that only goes forwards and leaves
// out the time the machine spent asleep or hibernating.
//
// Windows has it as the unbiased interrupt time (kernel32, Windows 7 and
// later), but that moves only at each clock interrupt, every 15.6 ms unless
// some program asks for a finer timer, which is a whole frame; its precise
// form needs Windows 10, and Wine 8 has none. The performance counter is
// precise and goes only forwards, but counts the time asleep. So the clock
// is the performance counter less the time asleep, and the time asleep is
// the growth of the interrupt time's bias (the tick count, which counts
// sleep, less the unbiased interrupt time, which does not). The two are
// read a tick apart at worst, so the bias is taken up only once more than a
// second of it has gathered: a sleep of the machine, not a tick's jitter.
long long CounterMs() {
  static const long long frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);  // never fails from Windows XP on
    return f.QuadPart;
  }();
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return count.QuadPart / frequency * 1000 + count.QuadPart % frequency * 1000 / frequency;
}

long long BiasMs() {
  ULONGLONG unbiased = 0;
  QueryUnbiasedInterruptTime(&unbiased);  // fails only for a null pointer
  return static_cast<long long>(GetTickCount64()) - static_cast<long long>(unbiased / 10000);
}

// Milliseconds of the machine's working time, from an arbitrary origin. The
// pacing's thread only.
long long AwakeMs() {
  static const long long bias_at_start = BiasMs();
  static long long asleep = 0;
  const long long seen = BiasMs() - bias_at_start;
  if (seen - asleep > 1000) asleep = seen;
  return CounterMs() - asleep;
}

}  // namespace

// Counted from the first reading, as on the other platforms, so that a
// signed 32-bit count lasts 24.8 days of running.
int Milliseconds() {
  static const long long origin = AwakeMs();
  return static_cast<int>(AwakeMs() - origin);
}

}  // namespace Platform
