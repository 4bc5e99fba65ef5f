// On Windows: the window's icon.
#include "platform/platform.h"

#include <SDL.h>

namespace Platform {

// The window's own icon; the task bar's and Explorer's come from the .exe's
// icon resource, which SDL also gives its window class (tolvane.rc).
void SetWindowIcon(SDL_Surface* icon) { SDL_WM_SetIcon(icon, nullptr); }
void PublishWindowIcon() {}

}  // namespace Platform
