// The calling thread's CPU affinity mask, narrowed for a test and restored
// afterwards. A child process started meanwhile inherits the narrowed mask,
// as a program started by taskset does.
#ifndef TOLVANE_TEST_AFFINITY_H
#define TOLVANE_TEST_AFFINITY_H

#include <sched.h>

namespace support {

class Affinity {
public:
  Affinity();
  ~Affinity();
  Affinity(const Affinity&) = delete;
  Affinity& operator=(const Affinity&) = delete;

  // How many processors the mask held when this was made.
  int Allowed() const { return CPU_COUNT(&original_); }
  // Keeps the first `count` processors of that mask; false when the mask
  // could not be set.
  bool Narrow(int count);

private:
  cpu_set_t original_;
};

}  // namespace support

#endif
