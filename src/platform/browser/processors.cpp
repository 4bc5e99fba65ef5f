// In the browser: the processors the page reports.
#include "platform/platform.h"

#include <thread>

namespace Platform {

unsigned Processors() { return std::thread::hardware_concurrency(); }

}  // namespace Platform
