// On the desktop: the processors this process may use, as Linux says: its
// affinity mask (sched_getaffinity), limited by its cgroup's CPU quota.
#include "platform/desktop/usable_processors.h"
#include "platform/platform.h"

#include <sched.h>

#include <cerrno>

#include <fstream>
#include <sstream>

namespace {

// The processors in the calling thread's affinity mask, 0 if it cannot be
// read. The mask is grown until it holds every processor the kernel knows.
unsigned AffinityProcessors() {
  for (int size = 1024; size <= (1 << 20); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (set == nullptr) return 0;
    const std::size_t bytes = CPU_ALLOC_SIZE(size);
    const bool read = sched_getaffinity(0, bytes, set) == 0;
    const int count = read ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (read) return static_cast<unsigned>(count);
    if (errno != EINVAL) return 0;
  }
  return 0;
}

}  // namespace

unsigned UsableProcessors(const std::string& cgroupRoot, const std::string& selfCgroup) {
  return FewerProcessors(AffinityProcessors(), CgroupQuotaProcessors(cgroupRoot, selfCgroup));
}

unsigned UsableProcessors() {
  std::ifstream in("/proc/self/cgroup");
  std::ostringstream self;
  self << in.rdbuf();
  return UsableProcessors("/sys/fs/cgroup", self.str());
}

namespace Platform {

// Not the machine's online processors, which the C library counts: a
// process pinned to fewer, or given a cgroup quota of fewer, would run
// threads that only take turns.
unsigned Processors() { return UsableProcessors(); }

}  // namespace Platform
