// In the browser: what the page needs of the process before SDL starts.
#include "platform/platform.h"

#include <cstdlib>

namespace Platform {

// SDL takes its dummy driver, whose screen is a buffer in our memory, only
// when asked by name.
void Prepare() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

}  // namespace Platform
