// In the browser: no quit watch.
#include "platform/platform.h"

namespace Platform {

// The browser's SDL keeps every event the page hands it: none is dropped, so
// the queue alone carries every quit request.
void StartQuitWatch() {}
bool QuitRequested() { return false; }

}  // namespace Platform
