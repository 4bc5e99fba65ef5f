// Test support for in-process suites: reaching into a ball, and pixel reads.
#ifndef TOLVANE_TEST_SUPPORT_H
#define TOLVANE_TEST_SUPPORT_H

#include "ball.h"
#include "shared/ball_probe.h"

#include <SDL.h>

#include <cstdint>
#include <ostream>

namespace support {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
  friend std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
  }
};

// The colour of one pixel of a surface (the display, unless told otherwise).
Rgb PixelAt(int x, int y, SDL_Surface* surface = nullptr);

// An opaque image whose every pixel tells where it came from: red is 8 * its
// column and green 8 * its row, so a pixel on the display shows which pixel
// of the image landed there. The caller frees it.
SDL_Surface* MakeCoordinateImage(int w, int h);
Rgb CoordinateColour(int column, int row);

// Fills the display with one colour, so that what a draw changed shows.
void FillScreen(Rgb colour);

// A new blank 32-bit image, for a ball whose image is not the usual one; the
// caller owns it.
SDL_Surface* BlankImage(int w, int h);

// Gives the ball a blank image 30 wide and `h` high in place of its own,
// which is freed; the ball owns the new one.
void GiveHeight(Ball& ball, int h);

}  // namespace support

#endif
