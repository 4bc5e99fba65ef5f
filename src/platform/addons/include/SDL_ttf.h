// The part of SDL_ttf 2.0's interface that platforms without it have: a font
// opened at a point size, its ascent, its glyphs' metrics and kerning, and
// Latin-1 text rendered blended, by
// src/platform/addons/freetype_text_renderer.cpp on FreeType into the surfaces SDL_ttf makes. The
// desktop links SDL_ttf itself.
#ifndef TOLVANE_ADDONS_SDL_TTF_H
#define TOLVANE_ADDONS_SDL_TTF_H

#include "platform/addons/freetype_text_renderer.h"

#include <SDL.h>

typedef FreeTypeText::Font TTF_Font;

inline int TTF_Init() { return FreeTypeText::Init(); }
inline void TTF_Quit() { FreeTypeText::Quit(); }
inline TTF_Font* TTF_OpenFontRW(SDL_RWops* src, int freesrc, int ptsize) {
  return FreeTypeText::Open(src, freesrc, ptsize);
}
inline TTF_Font* TTF_OpenFont(const char* file, int ptsize) {
  return FreeTypeText::Open(SDL_RWFromFile(file, "rb"), 1, ptsize);
}
inline void TTF_CloseFont(TTF_Font* font) { FreeTypeText::Close(font); }
inline int TTF_FontHeight(const TTF_Font* font) { return FreeTypeText::Height(font); }
inline int TTF_FontAscent(const TTF_Font* font) { return FreeTypeText::Ascent(font); }
inline int TTF_GlyphMetrics(TTF_Font* font, Uint16 ch, int* minx, int* maxx, int* miny, int* maxy, int* advance) {
  return FreeTypeText::GlyphMetrics(font, ch, minx, maxx, miny, maxy, advance);
}
inline int TTF_GlyphIsProvided(const TTF_Font* font, Uint16 ch) { return FreeTypeText::GlyphIndex(font, ch); }
inline int TTF_GetFontKerningSize(TTF_Font* font, int prev_index, int index) {
  return FreeTypeText::KerningSize(font, prev_index, index);
}
inline SDL_Surface* TTF_RenderText_Blended(TTF_Font* font, const char* text, SDL_Color fg) {
  return FreeTypeText::RenderBlended(font, text, fg);
}

#define TTF_GetError SDL_GetError
#define TTF_SetError SDL_SetError

#endif
