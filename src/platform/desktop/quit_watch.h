// Notes every quit request as SDL receives it, so that none is lost.
#ifndef TOLVANE_QUIT_WATCH_H
#define TOLVANE_QUIT_WATCH_H

namespace QuitWatch {

// Installs SDL's event filter. SDL calls it with every event before it
// tries to queue it, and a full queue (about 128 events) drops what comes;
// the filter notes Escape presses and quit events (the window's close
// request, SIGINT, SIGTERM) on the way and lets every event through.
void Start();
// Whether a quit request has arrived since Start.
bool Requested();

}  // namespace QuitWatch

#endif
