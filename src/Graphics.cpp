// The window: opens the 800x600 display, loads images in its format and blits them.
#include "Graphics.h"

#include "platform/platform.h"
#include "system/png_file.h"

#include <SDL_image.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace Graphics {

SDL_Surface* screen = nullptr;
int win_width = 0;
int win_height = 0;

void Init() {
  win_width = 800;
  win_height = 600;
  // Must be set before the video mode, which is when SDL places the window.
  Platform::SetEnvironment("SDL_VIDEO_CENTERED", "1", true);
  screen = SDL_SetVideoMode(win_width, win_height, 32, SDL_DOUBLEBUF);
  SDL_WM_SetCaption("Tolvane", nullptr);
  if (screen != nullptr) Platform::PublishWindowIcon();
}

void Resize(int width, int height) {
  win_width = width;
  win_height = height;
  // SDL replaces the old display surface itself.
  screen = SDL_SetVideoMode(win_width, win_height, 32, SDL_DOUBLEBUF);
}

// Our images are PNG files and only the PNG decoder reads them. IMG_Load
// picks a decoder by content whatever the name or a type string says, so a
// file swapped for something else would reach decoders we never meant to use.
SDL_Surface* Load(std::string filename) {
  SDL_Surface* file = Png::Read(filename);
  if (file == nullptr) return nullptr;
  // Converted once here so that every frame's blit is a plain copy with alpha.
  SDL_Surface* converted = SDL_DisplayFormatAlpha(file);
  SDL_FreeSurface(file);
  // Kept as runs of transparent, opaque and translucent pixels, encoded at
  // the first blit: a blit then skips the transparent runs and copies the
  // opaque ones without blending, which draws a ball in well under half the
  // time on classic SDL. Red, green and blue come out as the plain blit's;
  // only the display's unused fourth byte may differ.
  if (converted != nullptr) SDL_SetAlpha(converted, SDL_SRCALPHA | SDL_RLEACCEL, SDL_ALPHA_OPAQUE);
  return converted;
}

SDL_Surface* LoadOrThrow(const std::string& filename) {
  SDL_Surface* image = Load(filename);
  if (image == nullptr) throw AssetError(AssetFailure(filename, SDL_GetError()));
  return image;
}

std::string AssetFailure(const std::string& filename, const std::string& reason) {
  char cwd[4096];
  const char* where = getcwd(cwd, sizeof cwd) ? cwd : "(unknown)";
  return "tolvane: cannot load " + filename + " (working directory " + where + "): " + reason;
}

void DrawImage(SDL_Surface* image, int x, int y) {
  DrawImage(image, x, y, nullptr);
}

void DrawImage(SDL_Surface* image, int dx, int dy, int sx, int sy, int sw, int sh) {
  SDL_Rect src;
  src.x = static_cast<Sint16>(sx);
  src.y = static_cast<Sint16>(sy);
  src.w = static_cast<Uint16>(sw);
  src.h = static_cast<Uint16>(sh);
  DrawImage(image, dx, dy, &src);
}

void DrawImage(SDL_Surface* image, int dx, int dy, SDL_Rect* src) {
  if (image == nullptr) return;  // e.g. an empty text renders to nothing
  // Only x and y of the destination count: SDL takes the size from the source.
  SDL_Rect dst;
  dst.x = static_cast<Sint16>(dx);
  dst.y = static_cast<Sint16>(dy);
  dst.w = 0;
  dst.h = 0;
  SDL_UpperBlit(image, src, screen, &dst);
}

void Quit() {
  // Nothing to release: the display surface belongs to SDL and goes with SDL_Quit.
}

}  // namespace Graphics
