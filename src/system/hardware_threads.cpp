// How many threads the machine runs at once.
#include "system/hardware_threads.h"

#include "platform/platform.h"

#include <atomic>

namespace {

std::atomic<unsigned> assumed{0};

}  // namespace

unsigned HardwareThreads() {
  if (const unsigned count = assumed.load(std::memory_order_relaxed)) return count;
  // Asked once: the answer reads a system file on some libraries.
  static const unsigned own = Platform::Processors();
  return own != 0 ? own : 1;
}

void AssumeHardwareThreads(unsigned count) { assumed.store(count, std::memory_order_relaxed); }
