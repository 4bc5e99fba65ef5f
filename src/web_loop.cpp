// In the browser: hands control back to the page between frames.
//
// Built with ASYNCIFY, the loop runs unchanged: the pacing sleep unwinds to
// the browser and resumes from a timer, so the 16 ms schedule is kept by the
// same code as on the desktop. SDL's own SDL_Delay would spin the processor
// for that long instead, with the page frozen.
#include "web_loop.h"

#include "FPS.h"

#include <SDL.h>
#include <emscripten.h>

namespace web {

namespace {

bool slept = false;

void SleepAndNote(Uint32 milliseconds) {
  slept = true;
  emscripten_sleep(milliseconds);
}

// Pacing sleeps through here from the start, so that EndFrame knows whether
// the frame has already given the page its turn. Time is constant-initialised,
// so this dynamic initialisation comes after it, whatever the order of files.
const bool kNoted = [] {
  FPS::Time.sleep = &SleepAndNote;
  return true;
}();

}  // namespace

void EndFrame() {
  if (!slept) emscripten_sleep(0);
  slept = false;
}

}  // namespace web
