// The CPU quota of the process's cgroup, read from the files the kernel
// keeps; the affinity mask, which needs a system call, is counted in
// processors.cpp.
#include "platform/desktop/usable_processors.h"

#include <exception>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Whole processors for `quota` microseconds of run time in every `period`,
// rounded up; 0 for no limit or a value that makes no sense.
unsigned QuotaProcessors(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  const long long processors = (quota + period - 1) / period;
  return processors > 0xFFFF ? 0xFFFF : static_cast<unsigned>(processors);
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

// cgroup v2's cpu.max: "max <period>" or "<quota> <period>".
unsigned CpuMax(const std::string& dir) {
  std::string text;
  if (!ReadFile(dir + "/cpu.max", text)) return 0;
  std::istringstream fields(text);
  std::string quota;
  long long period = 0;
  if (!(fields >> quota >> period) || quota == "max") return 0;
  try {
    std::size_t used = 0;
    const long long value = std::stoll(quota, &used);
    return used == quota.size() ? QuotaProcessors(value, period) : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// cgroup v1's cpu.cfs_quota_us (-1: none) over cpu.cfs_period_us.
unsigned CfsQuota(const std::string& dir) {
  std::string quotaText, periodText;
  if (!ReadFile(dir + "/cpu.cfs_quota_us", quotaText) || !ReadFile(dir + "/cpu.cfs_period_us", periodText)) return 0;
  long long quota = 0, period = 0;
  if (!(std::istringstream(quotaText) >> quota) || !(std::istringstream(periodText) >> period)) return 0;
  return QuotaProcessors(quota, period);
}

// The smaller of two limits, 0 meaning none.
unsigned Tighter(unsigned a, unsigned b) {
  if (a == 0) return b;
  if (b == 0) return a;
  return a < b ? a : b;
}

// The tightest quota `read` finds from `base` + `path` up to `base`.
template <typename Read>
unsigned UpTheTree(const std::string& base, std::string path, Read read) {
  unsigned tightest = 0;
  for (;;) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    tightest = Tighter(tightest, read(path == "/" ? base : base + path));
    if (path.empty() || path == "/") return tightest;
    const std::size_t slash = path.rfind('/');
    path = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
  }
}

bool HasController(const std::string& list, const std::string& wanted) {
  std::istringstream names(list);
  for (std::string name; std::getline(names, name, ',');) {
    if (name == wanted) return true;
  }
  return false;
}

}  // namespace

unsigned CgroupQuotaProcessors(const std::string& cgroupRoot, const std::string& selfCgroup) {
  unsigned tightest = 0;
  std::istringstream lines(selfCgroup);
  for (std::string line; std::getline(lines, line);) {
    // hierarchy-id:controller-list:path; the path may itself hold colons.
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    std::string path = line.substr(second + 1);
    if (path.empty() || path[0] != '/') continue;
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      for (const std::string& base : {cgroupRoot, cgroupRoot + "/unified"}) {
        tightest = Tighter(tightest, UpTheTree(base, path, CpuMax));
      }
    } else if (HasController(controllers, "cpu")) {
      // Mounted under the list's own name ("cpu,cpuacct"), with "cpu" as a
      // link to it on most systems.
      for (const std::string& base : {cgroupRoot + "/" + controllers, cgroupRoot + "/cpu"}) {
        tightest = Tighter(tightest, UpTheTree(base, path, CfsQuota));
      }
    }
  }
  return tightest;
}

unsigned FewerProcessors(unsigned affinity, unsigned quota) {
  const unsigned fewer = Tighter(affinity, quota);
  return fewer != 0 ? fewer : 1;
}
