// On Windows: the processors are those of the process's affinity mask.
#include "platform/platform.h"

#include <windows.h>

namespace Platform {

// The processors the process may run on, of its processor group (up to 64).
unsigned Processors() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 0;
  unsigned count = 0;
  for (; process != 0; process &= process - 1) ++count;
  return count;
}

}  // namespace Platform
