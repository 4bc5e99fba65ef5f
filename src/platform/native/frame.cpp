// On the desktop and on Windows, where SDL has a window of its own: a frame
// is shown by SDL's flip, and the pacing sleeps in SDL_Delay.
#include "platform/platform.h"

namespace Platform {

void Present(SDL_Surface* screen) { SDL_Flip(screen); }

// The window's events and messages reach SDL without our help: nothing to
// hand back.
void EndFrame() {}

void Sleep(Uint32 milliseconds) { SDL_Delay(milliseconds); }

}  // namespace Platform
