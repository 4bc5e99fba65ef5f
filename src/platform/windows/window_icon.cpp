// On Windows: the window's icon, the quit watch, and a frame shown by SDL's
// flip.
#include "platform/platform.h"

#include <SDL.h>

#include <atomic>

namespace Platform {

namespace {

std::atomic<bool> requested{false};

// SDL calls the filter with every event before it tries to queue it, and a
// full queue drops what comes; Escape and the quit event (the close button,
// Alt+F4, Ctrl+C in the console) are noted on the way, and every event is
// let through.
int SDLCALL Note(const SDL_Event* event) {
  const bool escape = event->type == SDL_KEYDOWN && event->key.keysym.sym == SDLK_ESCAPE;
  if (escape || event->type == SDL_QUIT) requested.store(true);
  return 1;
}

}  // namespace

// The window's own icon; the task bar's and Explorer's come from the .exe's
// icon resource, which SDL also gives its window class (tolvane.rc).
void SetWindowIcon(SDL_Surface* icon) { SDL_WM_SetIcon(icon, nullptr); }
void PublishWindowIcon() {}

void StartQuitWatch() { SDL_SetEventFilter(Note); }
bool QuitRequested() { return requested.load(); }

void Present(SDL_Surface* screen) { SDL_Flip(screen); }
// Window messages reach SDL without our help: nothing to hand back.
void EndFrame() {}

}  // namespace Platform
