// In the browser: hands control back to the page between frames.
#ifndef TOLVANE_WEB_LOOP_H
#define TOLVANE_WEB_LOOP_H

namespace web {

// Called after every frame. A page only shows the canvas and delivers input
// while the program waits, and the main loop waits only in the pacing sleep;
// a frame that did not sleep (one that started late) yields here instead.
void EndFrame();

}  // namespace web

#endif
