// Test support for in-process suites: reaching into a ball, and pixel reads.
#include "support/support.h"

#include "Graphics.h"

#include <gtest/gtest.h>


namespace support {

Rgb PixelAt(int x, int y, SDL_Surface* surface) {
  // The default cannot be the display itself, since that is looked up at the time of the call. The
  // coordinates are not checked and must lie inside the surface.
  if (surface == nullptr) surface = Graphics::screen;
  SDL_LockSurface(surface);
  const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
  Uint32 pixel = 0;
  // The raw value is read at the pixel's own width; SDL_GetRGB then turns it into channels by the
  // surface's format.
  switch (surface->format->BytesPerPixel) {
    case 4: pixel = reinterpret_cast<const Uint32*>(row)[x]; break;
    case 2: pixel = reinterpret_cast<const Uint16*>(row)[x]; break;
    default: pixel = row[x]; break;
  }
  SDL_UnlockSurface(surface);
  Uint8 r, g, b;
  SDL_GetRGB(pixel, surface->format, &r, &g, &b);
  return Rgb{r, g, b};
}

// Colours are unique up to 32 columns and rows: column 31 gives 248, but column 32 gives 256,
// which the cast to Uint8 in MakeCoordinateImage turns into 0.
Rgb CoordinateColour(int column, int row) { return Rgb{8 * column, 8 * row, 255}; }

SDL_Surface* MakeCoordinateImage(int w, int h) {
  SDL_Surface* image = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x00FF0000, 0x0000FF00,
                                            0x000000FF, 0);
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) {
      const Rgb c = CoordinateColour(column, row);
      SDL_Rect pixel{static_cast<Sint16>(column), static_cast<Sint16>(row), 1, 1};
      SDL_FillRect(image, &pixel,
                   SDL_MapRGB(image->format, static_cast<Uint8>(c.r), static_cast<Uint8>(c.g),
                              static_cast<Uint8>(c.b)));
    }
  }
  return image;
}

void FillScreen(Rgb colour) {
  SDL_FillRect(Graphics::screen, nullptr,
               SDL_MapRGB(Graphics::screen->format, static_cast<Uint8>(colour.r),
                          static_cast<Uint8>(colour.g), static_cast<Uint8>(colour.b)));
}

SDL_Surface* BlankImage(int w, int h) {
  // Zero masks leave the channel layout to SDL.
  return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0, 0, 0, 0);
}

// The assertion returns from this function only, so a caller carries on after a failure, with the
// ball's old image still in place.
void GiveHeight(Ball& ball, int h) {
  SDL_Surface* image = BlankImage(30, h);
  ASSERT_NE(image, nullptr) << SDL_GetError();
  // Freed before the probe's reference is overwritten, since that is the pointer used here to
  // reach the old image.
  SDL_FreeSurface(BallProbe::image(ball));
  BallProbe::image(ball) = image;
}

}  // namespace support
