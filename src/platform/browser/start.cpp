// In the browser: the start-up entries, most of which have nothing to do in
// a page.
#include "platform/platform.h"

#include <cstdlib>
#include <thread>

namespace Platform {

// SDL takes its dummy driver, whose screen is a buffer in our memory, only
// when asked by name.
void Prepare() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

// The canvas is always there to be seen, and never goes away.
std::string NoDisplayMessage() { return ""; }
void ExitOnLostDisplay() {}

// The page has no window of its own to give an icon.
void SetWindowIcon(SDL_Surface* /*icon*/) {}
void PublishWindowIcon() {}

// The browser's SDL keeps every event the page hands it: none is dropped, so
// the queue alone carries every quit request.
void StartQuitWatch() {}
bool QuitRequested() { return false; }

unsigned Processors() { return std::thread::hardware_concurrency(); }

}  // namespace Platform
