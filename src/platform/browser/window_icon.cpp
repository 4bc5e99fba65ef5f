// In the browser: no window icon.
#include "platform/platform.h"

namespace Platform {

// The page has no window of its own to give an icon.
void SetWindowIcon(SDL_Surface* /*icon*/) {}
void PublishWindowIcon() {}

}  // namespace Platform
