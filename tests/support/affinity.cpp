// Narrowing the calling thread's affinity mask for a test, and restoring it.
#include "support/affinity.h"

namespace support {

Affinity::Affinity() {
  CPU_ZERO(&original_);
  sched_getaffinity(0, sizeof original_, &original_);
}

Affinity::~Affinity() { sched_setaffinity(0, sizeof original_, &original_); }

bool Affinity::Narrow(int count) {
  cpu_set_t narrowed;
  CPU_ZERO(&narrowed);
  for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < count; ++cpu) {
    if (CPU_ISSET(cpu, &original_)) {
      CPU_SET(cpu, &narrowed);
      ++kept;
    }
  }
  return sched_setaffinity(0, sizeof narrowed, &narrowed) == 0;
}

}  // namespace support
