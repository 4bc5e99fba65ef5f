// Whether the window can be seen, and a prompt end when the display goes away.
#ifndef TOLVANE_DISPLAY_CHECK_H
#define TOLVANE_DISPLAY_CHECK_H

#include <string>

namespace DisplayCheck {

// Empty when the video driver SDL started can show a window to a person, or
// was chosen by the user with SDL_VIDEODRIVER; otherwise the one line to
// print. Call after SDL_Init and before the window is opened: without a
// display SDL falls back on drivers that draw text art into the terminal or
// draw nowhere, and the game would run unseen.
std::string NoDisplayMessage();

// Once the window is open: when the connection to the X server breaks, say
// so in one line and end the process with status 1 at once. Xlib's own
// handler calls exit(), whose exit handlers (SDL_Quit among them) then talk
// to the dead connection; on the SDL2-based layer that spins for ever.
// Nothing happens when the window is not on X.
void ExitOnLostDisplay();

}  // namespace DisplayCheck

#endif
