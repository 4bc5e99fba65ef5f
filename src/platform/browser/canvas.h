// In the browser: the page's canvas, which shows what SDL's dummy driver
// draws in memory.
#ifndef TOLVANE_PLATFORM_BROWSER_CANVAS_H
#define TOLVANE_PLATFORM_BROWSER_CANVAS_H

#include <SDL.h>

namespace Canvas {

// Puts the screen's finished frame on the canvas, byte for byte; a screen
// of another depth, or one that cannot be locked, is not shown.
void Show(SDL_Surface* screen);

}  // namespace Canvas

#endif
