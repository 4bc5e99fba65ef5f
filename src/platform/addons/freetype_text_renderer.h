// For platforms without SDL_ttf: text drawn on FreeType into the surfaces SDL_ttf's blended renderer makes.
#ifndef TOLVANE_FREETYPE_TEXT_RENDERER_H
#define TOLVANE_FREETYPE_TEXT_RENDERER_H

#include <SDL.h>

namespace FreeTypeText {

struct Font;

// FreeType, started once; 0 on success, -1 with SDL_GetError saying why.
int Init();
void Quit();

// The font in `src`, at `size` points (at 72 dots an inch, as SDL_ttf sets
// it); null with SDL_GetError saying why. The whole file is read at once, and
// `src` closed then when `freesrc` is nonzero.
Font* Open(SDL_RWops* src, int freesrc, int size);
void Close(Font* font);
// Rows of every surface the font renders: its ascent less its descent, plus one.
int Height(const Font* font);
// Pixels above the baseline, rounded up (TTF_FontAscent).
int Ascent(const Font* font);

// What SDL_ttf 2.0's TTF_GlyphMetrics gives for the Latin-1 character `c`,
// the box and advance the renderer places it by, in whole pixels; 0, or -1
// with SDL_GetError saying why.
int GlyphMetrics(Font* font, Uint16 c, int* minx, int* maxx, int* miny, int* maxy, int* advance);
// The font's glyph for `c`, 0 when it has none (TTF_GlyphIsProvided).
int GlyphIndex(const Font* font, Uint16 c);
// How far the pen moves, in whole pixels, between two glyphs by their
// indices (TTF_GetFontKerningSize).
int KerningSize(Font* font, int previous, int index);

// Latin-1 `text` as SDL_ttf 2.0's TTF_RenderText_Blended draws it: a 32-bit
// ARGB surface filled with `colour` at alpha 0, each glyph's 8-bit coverage
// OR-ed into the alpha of its pixels; null for a text with no width.
SDL_Surface* RenderBlended(Font* font, const char* text, SDL_Color colour);

}  // namespace FreeTypeText

#endif
