// For platforms without SDL_image: PNG files decoded on libpng into the surfaces SDL_image makes.
#ifndef TOLVANE_PNG_IMAGE_LOADER_H
#define TOLVANE_PNG_IMAGE_LOADER_H

#include <SDL.h>

namespace PngImage {

// The image of the PNG file read from `src`, as SDL_image 1.2's PNG loader
// gives it: the same pixel format, colour key, palette and pixels, so that
// everything SDL does with it afterwards is the desktop's to the byte. Null,
// with SDL_GetError saying why and `src` back where it was, when it cannot be
// decoded.
SDL_Surface* LoadPng(SDL_RWops* src);

}  // namespace PngImage

#endif
