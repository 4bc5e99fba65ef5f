// On the desktop: how many threads the process may run at once.
#include "platform/platform.h"

#include <thread>

namespace Platform {

unsigned Processors() { return std::thread::hardware_concurrency(); }

}  // namespace Platform
