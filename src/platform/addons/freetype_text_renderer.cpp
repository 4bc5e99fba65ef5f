// For platforms without SDL_ttf: text drawn on FreeType into the surfaces SDL_ttf's blended renderer makes.
//
// The page and the Windows build have no SDL_ttf. Its blended rendering is a thin layer
// over FreeType: every glyph hinted and rasterised to 8-bit coverage by
// FreeType (the same version as the desktop's, from the same Debian source),
// then placed by whole-pixel metrics rounded as below. Doing exactly that here
// gives the desktop's text surfaces byte for byte.
#include "platform/addons/freetype_text_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <vector>

namespace FreeTypeText {

struct Font {
  FT_Face face = nullptr;
  std::vector<FT_Byte> file;  // FreeType reads the face from here while it is open
  int ascent = 0;
  int height = 0;  // rows of every rendered surface
};

namespace {

FT_Library library = nullptr;

// 26.6 fixed point to whole pixels.
int Floor(FT_Pos v) { return static_cast<int>((v & -64) / 64); }
int Ceil(FT_Pos v) { return Floor(v + 63); }

// What the renderer needs of one glyph, in whole pixels: its box left and
// right of the pen, its top above the baseline, its advance; and its bottom,
// for GlyphMetrics.
struct Glyph {
  FT_UInt index = 0;
  int minx = 0, maxx = 0, maxy = 0, miny = 0, yoffset = 0, advance = 0;
};

bool LoadGlyph(Font* font, Uint16 c, Glyph& glyph) {
  glyph.index = FT_Get_Char_Index(font->face, c);  // Latin-1 is the first 256 code points
  if (FT_Load_Glyph(font->face, glyph.index, FT_LOAD_DEFAULT) != 0) return false;
  const FT_Glyph_Metrics& m = font->face->glyph->metrics;
  glyph.minx = Floor(m.horiBearingX);
  glyph.maxx = glyph.minx + Ceil(m.width);
  glyph.maxy = Floor(m.horiBearingY);
  glyph.miny = glyph.maxy - Ceil(m.height);
  glyph.yoffset = font->ascent - glyph.maxy;
  glyph.advance = Ceil(m.horiAdvance);
  return true;
}

int Kerning(Font* font, FT_UInt previous, FT_UInt index) {
  if (!FT_HAS_KERNING(font->face) || previous == 0 || index == 0) return 0;
  FT_Vector delta;
  FT_Get_Kerning(font->face, previous, index, FT_KERNING_DEFAULT, &delta);
  return static_cast<int>(delta.x >> 6);
}

// The text's width: from the leftmost glyph pixel (or the pen's start) to
// the furthest of each glyph's right edge and advance.
bool Width(Font* font, const char* text, int& width) {
  int minx = 0, maxx = 0, x = 0;
  FT_UInt previous = 0;
  for (const char* ch = text; *ch != '\0'; ++ch) {
    Glyph glyph;
    if (!LoadGlyph(font, static_cast<unsigned char>(*ch), glyph)) return false;
    x += Kerning(font, previous, glyph.index);
    minx = std::min(minx, x + glyph.minx);
    maxx = std::max(maxx, x + std::max(glyph.maxx, glyph.advance));
    x += glyph.advance;
    previous = glyph.index;
  }
  width = maxx - minx;
  return true;
}

}  // namespace

int Init() {
  if (library != nullptr) return 0;
  if (FT_Init_FreeType(&library) != 0) {
    library = nullptr;
    SDL_SetError("Couldn't init FreeType engine");
    return -1;
  }
  return 0;
}

void Quit() {
  if (library != nullptr) FT_Done_FreeType(library);
  library = nullptr;
}

Font* Open(SDL_RWops* src, int freesrc, int size) {
  if (src == nullptr) return nullptr;
  if (library == nullptr) {
    SDL_SetError("Library not initialized");
    if (freesrc) SDL_RWclose(src);
    return nullptr;
  }
  Font* font = new Font;
  FT_Byte chunk[4096];
  for (int got; (got = SDL_RWread(src, chunk, 1, sizeof chunk)) > 0;) font->file.insert(font->file.end(), chunk, chunk + got);
  if (freesrc) SDL_RWclose(src);
  if (FT_New_Memory_Face(library, font->file.data(), static_cast<FT_Long>(font->file.size()), 0, &font->face) != 0) {
    SDL_SetError("Couldn't load font file");
    delete font;
    return nullptr;
  }
  if (!FT_IS_SCALABLE(font->face) || FT_Set_Char_Size(font->face, 0, size * 64, 0, 0) != 0) {
    SDL_SetError("Couldn't set font size");
    Close(font);
    return nullptr;
  }
  const FT_Fixed scale = font->face->size->metrics.y_scale;
  font->ascent = Ceil(FT_MulFix(font->face->ascender, scale));
  const int descent = Ceil(FT_MulFix(font->face->descender, scale));
  font->height = font->ascent - descent + 1;
  return font;
}

void Close(Font* font) {
  if (font == nullptr) return;
  if (font->face != nullptr) FT_Done_Face(font->face);
  delete font;
}

int Height(const Font* font) { return font->height; }

int Ascent(const Font* font) { return font->ascent; }

int GlyphMetrics(Font* font, Uint16 c, int* minx, int* maxx, int* miny, int* maxy, int* advance) {
  Glyph glyph;
  if (!LoadGlyph(font, c, glyph)) {
    SDL_SetError("Couldn't find glyph");
    return -1;
  }
  if (minx != nullptr) *minx = glyph.minx;
  if (maxx != nullptr) *maxx = glyph.maxx;
  if (miny != nullptr) *miny = glyph.miny;
  if (maxy != nullptr) *maxy = glyph.maxy;
  if (advance != nullptr) *advance = glyph.advance;
  return 0;
}

int GlyphIndex(const Font* font, Uint16 c) { return static_cast<int>(FT_Get_Char_Index(font->face, c)); }

int KerningSize(Font* font, int previous, int index) {
  return Kerning(font, static_cast<FT_UInt>(previous), static_cast<FT_UInt>(index));
}

SDL_Surface* RenderBlended(Font* font, const char* text, SDL_Color colour) {
  int width = 0;
  if (font == nullptr || !Width(font, text, width) || width == 0) {
    SDL_SetError("Text has zero width");
    return nullptr;
  }
  SDL_Surface* surface = SDL_AllocSurface(SDL_SWSURFACE, width, font->height, 32,
                                          0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
  if (surface == nullptr) return nullptr;
  const Uint32 pixel = (static_cast<Uint32>(colour.r) << 16) | (static_cast<Uint32>(colour.g) << 8) | colour.b;
  SDL_FillRect(surface, nullptr, pixel);  // the colour everywhere, at alpha 0

  Uint32* const pixels = static_cast<Uint32*>(surface->pixels);
  const int stride = surface->pitch / 4;
  int pen = 0;
  FT_UInt previous = 0;
  for (const char* ch = text; *ch != '\0'; ++ch) {
    Glyph glyph;
    if (!LoadGlyph(font, static_cast<unsigned char>(*ch), glyph) ||
        FT_Render_Glyph(font->face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
      SDL_FreeSurface(surface);
      SDL_SetError("Couldn't find glyph");
      return nullptr;
    }
    pen += Kerning(font, previous, glyph.index);
    // A first glyph reaching left of the pen starts the text further right.
    if (ch == text && glyph.minx < 0) pen -= glyph.minx;
    const FT_Bitmap& coverage = font->face->glyph->bitmap;
    // FreeType may report a wider bitmap than the glyph's box; the box wins.
    const int columns = std::min(static_cast<int>(coverage.width), glyph.maxx - glyph.minx);
    // Rows outside the surface are left out; a row running past the right
    // edge goes on into the next row, up to the end of the pixels, as
    // SDL_ttf's own loop does (the width is measured so that it never
    // should).
    const long end = static_cast<long>(stride) * surface->h;
    for (int row = 0; row < static_cast<int>(coverage.rows); ++row) {
      const int y = row + glyph.yoffset;
      if (y < 0 || y >= surface->h) continue;
      const unsigned char* src = coverage.buffer + coverage.pitch * row;
      const long start = static_cast<long>(y) * stride + pen + glyph.minx;
      for (int col = 0; col < columns && start + col < end; ++col) {
        if (start + col < 0) continue;
        pixels[start + col] |= pixel | (static_cast<Uint32>(src[col]) << 24);
      }
    }
    pen += glyph.advance;
    previous = glyph.index;
  }
  return surface;
}

}  // namespace FreeTypeText
