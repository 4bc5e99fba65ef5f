// In the browser: the pacing's millisecond clock, which stands still while
// the page is hidden or frozen.
//
// On the desktop, CLOCK_MONOTONIC stops while the machine is suspended, so
// the schedule resumes where it was and no missed frame is raced through.
// A page's performance.now() runs on while its tab is in the background, and
// there the browser throttles our timers while a frame's yield goes on as
// ever: the schedule would fall ever further behind and the page would play
// its missed frames unpaced in bursts, ten minutes' worth (37,500 frames) on
// coming back. So the clock counts only the time the page is shown: hidden
// (visibilitychange), put in the back-forward cache (pagehide, pageshow) or
// frozen (freeze, resume), it stops; and frame.cpp runs no frame until the
// page is shown again.
//
// Module.pageTime is the page's record of that: now() (the shown time),
// away() and whenShown(callback).
#include "platform/platform.h"

#include <emscripten.h>

namespace Platform {

namespace {

// Milliseconds the page has been shown, from the module's start. Where there
// is no page (a test under node) the clock never stops.
EM_JS(double, ShownMilliseconds, (), {
  if (!Module.pageTime) {
    var hasPage = typeof document !== 'undefined';
    var time = { stopped: 0, stoppedSince: null, frozen: false, waiting: [] };
    time.away = function() {
      return hasPage && (document.visibilityState === 'hidden' || time.frozen);
    };
    // Called on every change of the page's state, and before every reading.
    time.update = function() {
      var now = performance.now();
      if (time.away()) {
        if (time.stoppedSince === null) time.stoppedSince = now;
      } else if (time.stoppedSince !== null) {
        time.stopped += now - time.stoppedSince;
        time.stoppedSince = null;
        var waiting = time.waiting;
        time.waiting = [];
        waiting.forEach(function(callback) { callback(); });
      }
    };
    time.now = function() {
      time.update();
      return (time.stoppedSince !== null ? time.stoppedSince : performance.now()) - time.stopped;
    };
    time.whenShown = function(callback) {
      time.update();
      if (time.stoppedSince === null) callback(); else time.waiting.push(callback);
    };
    if (hasPage) {
      var to = function(frozen) { return function() { time.frozen = frozen; time.update(); }; };
      document.addEventListener('visibilitychange', time.update);
      document.addEventListener('freeze', to(true));
      document.addEventListener('resume', to(false));
      window.addEventListener('pagehide', to(true));
      window.addEventListener('pageshow', to(false));
    }
    Module.pageTime = time;
  }
  return Module.pageTime.now();
});

}  // namespace

// Counted from the first reading, as the desktop's clock is, so that a
// signed 32-bit count lasts 24.8 days of play.
int Milliseconds() {
  static const double origin = ShownMilliseconds();
  return static_cast<int>(ShownMilliseconds() - origin);
}

}  // namespace Platform
