// On Windows: nothing is held. Its C runtime has no way to block a signal;
// a Ctrl+C in the console in the moment SDL starts can go unnoticed, and
// the next one is not.
#include "platform/platform.h"

namespace Platform {

void HoldQuitSignals() {}
void ReleaseQuitSignals() {}

}  // namespace Platform
