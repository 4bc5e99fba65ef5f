// The part of SDL_image 1.2's interface that the browser build has: PNG files,
// decoded by src/web_image_loader.cpp on libpng into the surfaces SDL_image
// makes. The desktop links SDL_image itself.
#ifndef TOLVANE_WEB_SDL_IMAGE_H
#define TOLVANE_WEB_SDL_IMAGE_H

#include "web_image_loader.h"

#include <SDL.h>

inline SDL_Surface* IMG_LoadPNG_RW(SDL_RWops* src) { return WebImage::LoadPng(src); }

#define IMG_GetError SDL_GetError

#endif
