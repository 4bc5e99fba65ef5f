// In the browser: images with alpha kept run-length encoded, for cheaper blits.
//
// SDL 1.2 can encode a surface with per-pixel alpha as runs of transparent,
// opaque and translucent pixels (SDL_RLEACCEL); a blit then skips the
// transparent runs and copies the opaque ones without blending. With our
// ball image it draws a ball in well under half the time of the plain
// per-pixel blit, and its red, green and blue are the same: only the
// screen's unused fourth byte can differ, which the presenter never shows.
// The link wraps SDL_DisplayFormatAlpha (-Wl,--wrap=SDL_DisplayFormatAlpha),
// through which every image the game draws is made.
#include <SDL.h>

extern "C" SDL_Surface* __real_SDL_DisplayFormatAlpha(SDL_Surface* surface);

extern "C" SDL_Surface* __wrap_SDL_DisplayFormatAlpha(SDL_Surface* surface) {
  SDL_Surface* converted = __real_SDL_DisplayFormatAlpha(surface);
  if (converted != nullptr) SDL_SetAlpha(converted, SDL_SRCALPHA | SDL_RLEACCEL, SDL_ALPHA_OPAQUE);
  return converted;
}
