// How many threads the machine runs at once for this process.
#include "hardware_threads.h"

#include <atomic>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include "usable_processors.h"
#else
#include <thread>
#endif

namespace {

std::atomic<unsigned> assumed{0};

}  // namespace

unsigned HardwareThreads() {
  if (const unsigned count = assumed.load(std::memory_order_relaxed)) return count;
  // Asked once: the answer reads system files.
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  // Not the machine's online processors, which the C library counts: a
  // process pinned to fewer, or given a cgroup quota of fewer, would run
  // threads that only take turns.
  static const unsigned own = UsableProcessors();
#else
  static const unsigned own = std::thread::hardware_concurrency();
#endif
  return own != 0 ? own : 1;
}

void AssumeHardwareThreads(unsigned count) { assumed.store(count, std::memory_order_relaxed); }
