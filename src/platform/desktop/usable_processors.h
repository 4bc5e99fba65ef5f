// How many processors this process may run on at once: those its CPU
// affinity mask allows, and no more than its cgroup's CPU quota grants.
//
// The machine's count of online processors ignores both, and a process
// pinned to one core (taskset, docker --cpuset-cpus) or given the time of
// one (docker --cpus, systemd's CPUQuota=) would start threads that can only
// take turns on it.
#ifndef TOLVANE_USABLE_PROCESSORS_H
#define TOLVANE_USABLE_PROCESSORS_H

#include <string>

// This process's count on Linux, from sched_getaffinity, /proc/self/cgroup
// and /sys/fs/cgroup; at least 1.
unsigned UsableProcessors();

// The same with `cgroupRoot` in place of /sys/fs/cgroup and `selfCgroup` in
// place of the contents of /proc/self/cgroup, for a fixture to stand in.
unsigned UsableProcessors(const std::string& cgroupRoot, const std::string& selfCgroup);

// What follows reads files only, on any system.

// The whole processors the CPU quota of the process's cgroup grants,
// rounded up, or 0 where none is set. `selfCgroup` holds lines of
// /proc/self/cgroup ("0::/path" for cgroup v2, "3:cpu,cpuacct:/path" for
// v1). Every cgroup from the process's own up to the root of its hierarchy
// is read, since a parent's quota binds its children: v2's cpu.max
// ("max 100000", or "150000 100000": the microseconds of run time allowed in
// each period), looked for under `cgroupRoot` and, where v1 and v2 are
// mounted side by side, under its "unified" directory; v1's
// cpu.cfs_quota_us (-1 for none) and cpu.cfs_period_us, under the directory
// named for the controllers. A cgroup whose directory is not there is
// skipped: in a container, the mount's root is the container's own cgroup.
unsigned CgroupQuotaProcessors(const std::string& cgroupRoot, const std::string& selfCgroup);

// `affinity` (0 where unknown) limited by `quota` (0 for none); at least 1.
unsigned FewerProcessors(unsigned affinity, unsigned quota);

#endif
