// On the desktop and on Windows: a recording is its file, written as the
// game goes, and nothing else offers it.
#include "platform/platform.h"

namespace Platform {

void OfferRecording(std::function<std::string()>) {}

}  // namespace Platform
