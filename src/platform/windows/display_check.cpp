// On Windows: nothing to check of the display.
#include "platform/platform.h"

namespace Platform {

// Windows always has a desktop to show the window on.
std::string NoDisplayMessage() { return ""; }

// A Windows desktop does not go away under a running program.
void ExitOnLostDisplay() {}

}  // namespace Platform
