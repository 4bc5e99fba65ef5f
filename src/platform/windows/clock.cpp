// On Windows: the pacing's clock is the C runtime's clock(), the sleep
// SDL's, and the processors those of the process's affinity mask.
#include "platform/platform.h"

#include <windows.h>

#include <ctime>

namespace Platform {

// Microsoft's clock() counts wall-clock time since the process started, in
// milliseconds, sleeping included (not processor time, as POSIX's does).
// Counted from the first reading, as on the other platforms.
static_assert(CLOCKS_PER_SEC == 1000, "the clock counts milliseconds");

int Milliseconds() {
  static const std::clock_t origin = std::clock();
  return static_cast<int>(std::clock() - origin);
}

void Sleep(Uint32 milliseconds) { SDL_Delay(milliseconds); }

// The processors the process may run on, of its processor group (up to 64).
unsigned Processors() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 0;
  unsigned count = 0;
  for (; process != 0; process &= process - 1) ++count;
  return count;
}

}  // namespace Platform
