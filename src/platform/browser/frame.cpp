// In the browser: a frame is shown on the page's canvas, and control goes
// back to the page between frames.
//
// Built with ASYNCIFY, the loop runs unchanged: the pacing sleep unwinds to
// the browser and resumes from a timer, so the 16 ms schedule is kept by the
// same code as on the desktop. SDL's own SDL_Delay would spin the processor
// for that long instead, with the page frozen.
//
// A hidden or frozen page runs no frames: the frame's end waits until it is
// shown again, while the clock (clock.cpp) stands still.
#include "platform/platform.h"

#include "platform/browser/canvas.h"

#include <SDL.h>
#include <emscripten.h>

namespace Platform {

namespace {

bool slept = false;

// The page's turn without a wait, for a frame that is late. A zero timeout
// would do, but browsers hold a timeout set from another timeout's callback
// to at least 4 ms, which a late frame cannot spare: catching up would then
// cost more than the budget whenever a frame's work is over 12 ms, and the
// game would never get back on schedule. A message posted to ourselves comes
// back at the browser's next turn, after its input and its drawing.
// The resumption goes through the runtime's callback wrapper, as a timeout's
// does, so that the program's end, when it comes in that turn, ends the
// runtime and tells the page.
// On a hidden page the program wakes only once the page is shown again.
EM_JS(void, YieldToPage, (), {
  Asyncify.handleSleep(function(wakeUp) {
    if (!Module.yieldChannel) Module.yieldChannel = new MessageChannel();
    runtimeKeepalivePush();
    Module.yieldChannel.port1.onmessage = function() {
      Module.pageTime.whenShown(function() {
        runtimeKeepalivePop();
        callUserCallback(wakeUp);
      });
    };
    Module.yieldChannel.port2.postMessage(0);
  });
});

// Whether the page is hidden or frozen (clock.cpp keeps the record).
EM_JS(int, PageAway, (), { return Module.pageTime.away() ? 1 : 0; });

}  // namespace

void Present(SDL_Surface* screen) {
  SDL_Flip(screen);
  Canvas::Show(screen);
}

// The pacing's sleep notes that it gave the page its turn, so that EndFrame
// need not give it another.
void Sleep(Uint32 milliseconds) {
  slept = true;
  emscripten_sleep(milliseconds);
}

// A page only shows the canvas and delivers input while the program waits,
// and the main loop waits only in the pacing sleep; a frame that did not
// sleep (one that started late) yields here instead. So does every frame
// while the page is hidden, and its yield lasts until the page is shown.
void EndFrame() {
  if (!slept || PageAway()) YieldToPage();
  slept = false;
}

}  // namespace Platform
