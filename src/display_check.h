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

// Call before SDL starts its video. When SDL_VIDEODRIVER chooses no driver,
// a text-art driver that classic SDL may fall back on is given an output
// that draws nowhere: NoDisplayMessage refuses it anyway, and meanwhile it
// would have taken over the terminal (its alternate screen and its title),
// and wiped the one line with them as SDL shut it down.
void QuietFallbackDrivers();

// Once the window is open: when the connection to the X server breaks, say
// so in one line and end the process with status 1 at once. Xlib's own
// handler calls exit(), whose exit handlers (SDL_Quit among them) then talk
// to the dead connection; on the SDL2-based layer that spins for ever.
// Nothing happens when the window is not on X.
void ExitOnLostDisplay();

}  // namespace DisplayCheck

#endif
