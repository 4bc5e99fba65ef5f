// In the browser: nothing to check of the display.
#include "platform/platform.h"

namespace Platform {

// The canvas is always there to be seen, and never goes away.
std::string NoDisplayMessage() { return ""; }
void ExitOnLostDisplay() {}

}  // namespace Platform
