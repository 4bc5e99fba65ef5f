// On the desktop: the window's icon for SDL, and as the property task bars
// read on X11.
#include "platform/platform.h"

#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace Platform {

namespace {

// The window icon as _NET_WM_ICON wants it: width, height, then one ARGB
// pixel a long, row by row; empty when there is no icon or once it is set.
std::vector<unsigned long> icon_property;

std::vector<unsigned long> IconProperty(SDL_Surface* icon) {
  SDL_PixelFormat argb{};
  argb.BitsPerPixel = 32;
  argb.BytesPerPixel = 4;
  argb.Rmask = 0x00FF0000;
  argb.Gmask = 0x0000FF00;
  argb.Bmask = 0x000000FF;
  argb.Amask = 0xFF000000;
  argb.Rshift = 16;
  argb.Gshift = 8;
  argb.Bshift = 0;
  argb.Ashift = 24;
  argb.alpha = 255;
  SDL_Surface* pixels = SDL_ConvertSurface(icon, &argb, SDL_SWSURFACE);
  if (pixels == nullptr) return {};
  std::vector<unsigned long> property{static_cast<unsigned long>(pixels->w), static_cast<unsigned long>(pixels->h)};
  SDL_LockSurface(pixels);
  for (int y = 0; y < pixels->h; ++y) {
    const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels->pixels) + y * pixels->pitch);
    property.insert(property.end(), row, row + pixels->w);
  }
  SDL_UnlockSurface(pixels);
  SDL_FreeSurface(pixels);
  return property;
}

// SDL 1.2 gives an X11 window its icon only as the old bitmap and mask of
// the WM hints, in two colours; task bars and window switchers look for
// _NET_WM_ICON, which it leaves unset (the SDL2-based layer sets it). So we
// set it ourselves once the window is open.
void PublishIconProperty() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (icon_property.empty()) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) return;
  // The SDL2-based layer names no managed window here; it has set the icon.
  if (info.info.x11.wmwindow == None) return;
  if (info.info.x11.lock_func != nullptr) info.info.x11.lock_func();
  Display* display = info.info.x11.display;
  XChangeProperty(display, info.info.x11.wmwindow, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(icon_property.data()),
                  static_cast<int>(icon_property.size()));
  XFlush(display);
  if (info.info.x11.unlock_func != nullptr) info.info.x11.unlock_func();
  std::vector<unsigned long>().swap(icon_property);  // the server has its copy
#endif
}

}  // namespace

void SetWindowIcon(SDL_Surface* icon) {
  SDL_WM_SetIcon(icon, nullptr);  // the mask comes from the image's alpha
  icon_property = IconProperty(icon);
}

void PublishWindowIcon() { PublishIconProperty(); }

}  // namespace Platform
