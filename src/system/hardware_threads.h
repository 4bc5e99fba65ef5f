// How many threads the machine runs at once, as the frame plans its work:
// the processors this process may use (its affinity mask and its cgroup's
// CPU quota, on Linux), or a count a test or a benchmark set.
#ifndef TOLVANE_HARDWARE_THREADS_H
#define TOLVANE_HARDWARE_THREADS_H

// At least 1, even where the machine does not say.
unsigned HardwareThreads();
// Plans every frame from now on as for a machine of `count` threads; 0 goes
// back to the machine's own count.
void AssumeHardwareThreads(unsigned count);

#endif
