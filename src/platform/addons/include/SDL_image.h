// The part of SDL_image 1.2's interface that platforms without it have: PNG files,
// decoded by src/platform/addons/png_image_loader.cpp on libpng into the surfaces SDL_image
// makes. The desktop links SDL_image itself.
#ifndef TOLVANE_ADDONS_SDL_IMAGE_H
#define TOLVANE_ADDONS_SDL_IMAGE_H

#include "platform/addons/png_image_loader.h"

#include <SDL.h>

inline SDL_Surface* IMG_LoadPNG_RW(SDL_RWops* src) { return PngImage::LoadPng(src); }

#define IMG_GetError SDL_GetError

#endif
