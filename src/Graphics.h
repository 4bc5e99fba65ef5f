// The window: opens the 800x600 display, loads images in its format and blits them.
#ifndef TOLVANE_GRAPHICS_H
#define TOLVANE_GRAPHICS_H

#include <SDL.h>

#include <stdexcept>
#include <string>

namespace Graphics {

extern SDL_Surface* screen;
extern int win_width;
extern int win_height;

// Thrown where a file the program needs cannot be used; what() is the whole
// one-line message, naming the file and the working directory.
struct AssetError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void Init();
void Resize(int width, int height);

// A new surface in display format with alpha, owned by the caller, from a
// PNG file; null when the file cannot be opened (AssetFile::Open), is not a PNG
// image, claims more than 8192 pixels a side or cannot be decoded
// (SDL_GetError says why).
SDL_Surface* Load(std::string filename);
// Load, but a failure throws AssetError instead of returning null.
SDL_Surface* LoadOrThrow(const std::string& filename);
// "tolvane: cannot load <file> (working directory <cwd>): <reason>"
std::string AssetFailure(const std::string& filename, const std::string& reason);

void DrawImage(SDL_Surface* image, int x, int y);
void DrawImage(SDL_Surface* image, int dx, int dy, int sx, int sy, int sw, int sh);
void DrawImage(SDL_Surface* image, int dx, int dy, SDL_Rect* src);

void Quit();

}  // namespace Graphics

#endif
