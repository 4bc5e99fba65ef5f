// Text drawing with one TrueType font, opened once per supported point size.
#include "Text.h"

#include "Graphics.h"
#include "system/asset_file.h"

#include <cstdio>
#include <cstdlib>

namespace Text {

SDL_Surface* surf = nullptr;
SDL_Color color = {0, 0, 0, 0};
std::map<int, TTF_Font*> mFonts;
char buffer[33];

namespace {

const char* const kFontFile = "Fonts/IMPACT.TTF";

// The supported sizes, in the order they are opened and closed: every size up
// to 14 (0 included), then the even sizes up to 36.
template <typename Visit>
void ForEachSize(Visit visit) {
  for (int size = 0; size <= 14; ++size) visit(size);
  for (int size = 16; size <= 36; size += 2) visit(size);
}

// find, never operator[]: a lookup for an unsupported size must not plant a
// null font in the cache.
TTF_Font* FontFor(int size) {
  const auto found = mFonts.find(size);
  return found == mFonts.end() ? nullptr : found->second;
}

void Release() {
  SDL_FreeSurface(surf);  // null is a no-op
  surf = nullptr;
}

// The renderer dereferences its font, so a size without one renders nothing.
void Render(const char* text, int size) {
  TTF_Font* font = FontFor(size);
  surf = font == nullptr ? nullptr : TTF_RenderText_Blended(font, text, color);
}

// SDL_ttf makes every text surface exactly as high as the font, a height it
// takes from the file's own metrics. A file that gives no positive height
// would have every draw ask for a surface of negative size; one that gives
// thousands of pixels, a surface of a gigabyte or more to fill at every frame.
// Either is refused at that size when it opens, with a reason start-up can
// report: no text taller than the window could be seen whole anyway.
constexpr int kTallestFont = 600;

TTF_Font* OpenFont(SDL_RWops* file, int size) {
  TTF_Font* font = TTF_OpenFontRW(file, 1, size);
  if (font == nullptr) return nullptr;
  const int height = TTF_FontHeight(font);
  if (height > 0 && height <= kTallestFont) return font;
  if (height <= 0) {
    TTF_SetError("the font is %d pixels high at size %d", height, size);
  } else {
    TTF_SetError("the font is %d pixels high at size %d, taller than the %d-pixel window", height, size,
                 kTallestFont);
  }
  TTF_CloseFont(font);
  return nullptr;
}

const char* Decimal(int number) {
  std::snprintf(buffer, sizeof buffer, "%d", number);
  return buffer;
}

// Values outside the enumeration keep the current colour.
void SetNamedColor(ColorName clr) {
  switch (clr) {
    case BLACK: SetColor(0, 0, 0, 0); break;
    case WHITE: SetColor(255, 255, 255, 0); break;
    case RED: SetColor(255, 0, 0, 0); break;
    case GREEN: SetColor(0, 255, 0, 0); break;
    case BLUE: SetColor(0, 0, 255, 0); break;
  }
}

}  // namespace

void Init() {
  TTF_Init();
  // Registered after the video library's handler, so fonts shut down first.
  std::atexit(TTF_Quit);
  // A failed open is stored as null on purpose: start-up checks every entry.
  // The file is opened as every asset is (Graphics::OpenAsset): never
  // blocking, regular files only, and the system's reason when it fails.
  ForEachSize([](int size) {
    SDL_RWops* file = Graphics::OpenAsset(kFontFile);
    mFonts[size] = file == nullptr ? nullptr : OpenFont(file, size);
  });
  surf = nullptr;
}

void SetColor(int r, int g, int b, int a) {
  color.r = static_cast<Uint8>(r);
  color.g = static_cast<Uint8>(g);
  color.b = static_cast<Uint8>(b);
  color.unused = static_cast<Uint8>(a);
}

SDL_Rect GetSize(std::string text, int size, int num) {
  Release();
  if (num != -3) text += Decimal(num);
  Render(text.c_str(), size);
  SDL_Rect rect = {0, 0, 0, 0};
  if (surf != nullptr) {
    rect.w = static_cast<Uint16>(surf->w);
    rect.h = static_cast<Uint16>(surf->h);
  }
  return rect;
}

void Draw(std::string text, int size, int x, int y, ColorName clr) {
  Release();
  SetNamedColor(clr);
  Render(text.c_str(), size);
  Graphics::DrawImage(surf, x, y);
}

void Draw(std::string text, int size, int x, int y, int r, int g, int b, int a) {
  Release();
  SetColor(r, g, b, a);
  Render(text.c_str(), size);
  Graphics::DrawImage(surf, x, y);
}

void Draw(int text, int size, int x, int y, ColorName clr) {
  Release();
  SetNamedColor(clr);
  Render(Decimal(text), size);
  Graphics::DrawImage(surf, x, y);
}

void Draw(int text, int size, int x, int y, int r, int g, int b, int a) {
  Release();
  SetColor(r, g, b, a);
  Render(Decimal(text), size);
  Graphics::DrawImage(surf, x, y);
}

// Leaves the entries in place: only Init may follow, and it reopens them all.
void Quit() {
  Release();
  ForEachSize([](int size) {
    TTF_Font* font = FontFor(size);
    if (font != nullptr) TTF_CloseFont(font);
  });
}

}  // namespace Text
