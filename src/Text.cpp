// Text drawing with one TrueType font, opened once per supported point size.
#include "Text.h"

#include "Graphics.h"
#include "system/asset_file.h"

#include <climits>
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

// Where SDL_ttf 2.0's blended renderer draws a text, and how a font can make
// it write outside the surface it makes, or make one too large to draw.
//
// TTF_SizeText puts the pen of glyph 1 at x_1 = 0 and of each later glyph at
// x_i = x_(i-1) + advance_(i-1) + kern(i-1, i), the kerning counted only
// when both glyphs are in the font. The surface is maxX - minX wide, where
// minX = min(0, x_i + minx_i over all i) and maxX = max(0, x_i +
// max(advance_i, maxx_i) over all i); and as high as the font, or as its
// ascent less the lowest glyph bottom min(0, miny_i) when that is more. The
// renderer draws glyph i from column c + x_i + minx_i, at most maxx_i -
// minx_i columns of it, where c = -minx_1 when the first glyph reaches left
// of its pen and 0 otherwise. It leaves out the rows outside the surface but
// not the columns: it only stops a row at the end of the pixels.
//
// The right is safe: c <= -minX, so glyph i ends at or before c + x_i +
// maxx_i <= maxX - minX, the width. So is the first glyph, which starts at
// c + minx_1 >= 0. A later glyph that starts left of column 0 writes into
// the row above its own, and on the first row before the pixels altogether:
// a font with a far-negative left bearing, or a kerning pair that pulls a
// glyph back past the text's start, corrupts the heap. Such a text must not
// be rendered; nor one whose surface would be taller than the window, which
// a glyph reaching thousands of pixels below the baseline asks for (a
// gigabyte or more to fill, for a text no one could see whole).
constexpr int kTallestFont = 600;

struct Placement {
  int minx = 0, maxx = 0, miny = 0, advance = 0;
  int index = 0;  // 0 when the font lacks the glyph and draws its missing-glyph box
};

bool Place(TTF_Font* font, unsigned char c, Placement& glyph) {
  int maxy = 0;
  if (TTF_GlyphMetrics(font, c, &glyph.minx, &glyph.maxx, &glyph.miny, &maxy, &glyph.advance) != 0) return false;
  glyph.index = TTF_GlyphIsProvided(font, c);
  return true;
}

// The renderer kerns only between two glyphs the font has; we never turn
// SDL_ttf's kerning off.
long Kerning(TTF_Font* font, const Placement& previous, const Placement& next) {
  if (previous.index == 0 || next.index == 0) return 0;
  return TTF_GetFontKerningSize(font, previous.index, next.index);
}

// Rows of a text's surface with this glyph in it, at least (the font's
// height, checked when it opens, may be more).
long RowsWith(TTF_Font* font, const Placement& glyph) {
  return static_cast<long>(TTF_FontAscent(font)) - (glyph.miny < 0 ? glyph.miny : 0);
}

// Whether every glyph of `text` after the first starts at or right of the
// surface's first column, and the surface is no taller than the window (and
// every glyph loads; the renderer gives up on a text with one that does not).
bool Drawable(TTF_Font* font, const char* text) {
  Placement previous, glyph;
  long pen = 0, shift = 0;
  for (const char* ch = text; *ch != '\0'; ++ch) {
    if (!Place(font, static_cast<unsigned char>(*ch), glyph)) return false;
    if (RowsWith(font, glyph) > kTallestFont) return false;
    if (ch == text) {
      shift = glyph.minx < 0 ? -static_cast<long>(glyph.minx) : 0;
    } else {
      pen += previous.advance + Kerning(font, previous, glyph);
      if (shift + pen + glyph.minx < 0) return false;
    }
    previous = glyph;
  }
  return true;
}

// SDL 1.2's own formatting knows no long.
int Clamped(long value) { return value < INT_MAX ? static_cast<int>(value) : INT_MAX; }

// The glyphs Draw(int ...) renders: the decimal digits and the minus sign.
const char kNumberGlyphs[] = "0123456789-";

// Whether every number draws inside its surface, of at most kTallestFont
// rows, at this size; if not, TTF_SetError says why. Of each number glyph it
// asks that its text be no taller than that, and for every ordered pair (p,
// g) that advance_p + kern(p, g) >= 0 and advance_p + kern(p, g) + minx_g >=
// 0. That is enough: in any text of those glyphs each pen is then at or right
// of the one before, so x_i >= x_1 = 0, and each glyph after the first starts
// at x_i + minx_i >= x_(i-1) >= 0, right of column c >= 0. An ordinary font
// passes with room to spare: its digits advance by half an em or so, kern by
// little if at all, and start near their pens.
bool NumbersFitTheirSurfaces(TTF_Font* font, int size) {
  for (const char* p = kNumberGlyphs; *p != '\0'; ++p) {
    for (const char* g = kNumberGlyphs; *g != '\0'; ++g) {
      Placement left, right;
      if (!Place(font, static_cast<unsigned char>(*p), left) || !Place(font, static_cast<unsigned char>(*g), right)) {
        TTF_SetError("the glyph of '%c' or '%c' does not load at size %d", *p, *g, size);
        return false;
      }
      if (RowsWith(font, right) > kTallestFont) {
        TTF_SetError("'%c' is drawn %d pixels high at size %d, taller than the %d-pixel window", *g,
                     Clamped(RowsWith(font, right)), size, kTallestFont);
        return false;
      }
      const long pen = left.advance + Kerning(font, left, right);
      const long start = pen < pen + right.minx ? pen : pen + right.minx;
      if (start < 0) {
        TTF_SetError("'%c' after '%c' would be drawn %d pixels left of its text at size %d", *g, *p,
                     Clamped(-start), size);
        return false;
      }
    }
  }
  return true;
}

// The renderer dereferences its font, so a size without one renders nothing;
// nor does a text it would draw outside its surface, or on one too tall.
void Render(const char* text, int size) {
  TTF_Font* font = FontFor(size);
  surf = font == nullptr || !Drawable(font, text) ? nullptr : TTF_RenderText_Blended(font, text, color);
}

// SDL_ttf makes every text surface at least as high as the font, a height it
// takes from the file's own metrics. A file that gives no positive height
// would have every draw ask for a surface of negative size; one that gives
// thousands of pixels, a surface of a gigabyte or more to fill at every frame.
// Either is refused at that size when it opens, with a reason start-up can
// report: no text taller than the window could be seen whole anyway. So is a
// font that would draw some number outside its surface, or on one too tall
// (above).
TTF_Font* OpenFont(SDL_RWops* file, int size) {
  TTF_Font* font = TTF_OpenFontRW(file, 1, size);
  if (font == nullptr) return nullptr;
  const int height = TTF_FontHeight(font);
  if (height > 0 && height <= kTallestFont) {
    if (NumbersFitTheirSurfaces(font, size)) return font;
  } else if (height <= 0) {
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
  // The file is opened as every asset is (AssetFile::Open): never
  // blocking, regular files only, and the system's reason when it fails.
  ForEachSize([](int size) {
    SDL_RWops* file = AssetFile::Open(kFontFile);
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
