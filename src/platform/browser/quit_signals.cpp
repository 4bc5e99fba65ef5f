// In the browser: no signals; the page's End button is a quit event.
#include "platform/platform.h"

namespace Platform {

void HoldQuitSignals() {}
void ReleaseQuitSignals() {}

}  // namespace Platform
