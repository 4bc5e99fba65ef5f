// How many threads the machine runs at once.
#include "hardware_threads.h"

#include <atomic>
#include <thread>

namespace {

std::atomic<unsigned> assumed{0};

}  // namespace

unsigned HardwareThreads() {
  if (const unsigned count = assumed.load(std::memory_order_relaxed)) return count;
  // Asked once: the answer reads a system file on some libraries.
  static const unsigned own = std::thread::hardware_concurrency();
  return own != 0 ? own : 1;
}

void AssumeHardwareThreads(unsigned count) { assumed.store(count, std::memory_order_relaxed); }
