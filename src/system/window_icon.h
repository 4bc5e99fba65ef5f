// The window's icon, read from its file and handed to the platform.
#ifndef TOLVANE_WINDOW_ICON_H
#define TOLVANE_WINDOW_ICON_H

namespace WindowIcon {

// The window's icon, shown by window managers and task bars.
constexpr const char* kFile = "images/icon-64.png";

// Gives the window the icon in kFile. Call between SDL_Init and
// Graphics::Init: SDL takes the icon when the window opens. The icon is no
// start-up asset: if it cannot be read, the window simply has none, and
// nothing is said.
void Set();

}  // namespace WindowIcon

#endif
