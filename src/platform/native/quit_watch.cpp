// On the desktop and on Windows: notes every quit request as SDL receives
// it, so that none is lost.
#include "platform/platform.h"

#include <SDL.h>

#include <atomic>

namespace Platform {

namespace {

// Set from SDL's event pump, and on Linux from its signal handler on SIGINT
// and SIGTERM.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// SDL calls the filter with every event before it tries to queue it, and a
// full queue (about 128 events) drops what comes; the filter notes Escape
// presses and quit events (the window's close request, Alt+F4, SIGINT,
// SIGTERM, Ctrl+C in Windows' console) on the way and lets every event
// through. The SDL 1.2 filter type takes a
// const event pointer.
int SDLCALL Note(const SDL_Event* event) {
  const bool escape = event->type == SDL_KEYDOWN && event->key.keysym.sym == SDLK_ESCAPE;
  if (escape || event->type == SDL_QUIT) requested.store(true);
  return 1;  // queued as before, if there is room
}

}  // namespace

void StartQuitWatch() { SDL_SetEventFilter(Note); }

bool QuitRequested() { return requested.load(); }

}  // namespace Platform
