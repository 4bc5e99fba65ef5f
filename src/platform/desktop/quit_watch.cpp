// Notes every quit request as SDL receives it, so that none is lost.
#include "quit_watch.h"

#include <SDL.h>

#include <atomic>

namespace QuitWatch {

namespace {

#ifndef __EMSCRIPTEN__
// Set from SDL's event pump, and from its signal handler on SIGINT/SIGTERM.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// The SDL 1.2 filter type takes a const event pointer.
int SDLCALL Note(const SDL_Event* event) {
  const bool escape = event->type == SDL_KEYDOWN && event->key.keysym.sym == SDLK_ESCAPE;
  if (escape || event->type == SDL_QUIT) requested.store(true);
  return 1;  // queued as before, if there is room
}

}  // namespace

void Start() { SDL_SetEventFilter(Note); }

bool Requested() { return requested.load(); }
#else
}  // namespace

// The browser's SDL keeps every event the page hands it: none is dropped, so
// the queue alone carries every quit request.
void Start() {}

bool Requested() { return false; }
#endif

}  // namespace QuitWatch
