// Text drawing with one TrueType font, opened once per supported point size.
#ifndef TOLVANE_TEXT_H
#define TOLVANE_TEXT_H

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>

// Fixed to int so that any int cast to a ColorName is a valid value: the
// draws treat one outside these five as "keep the current colour".
enum ColorName : int { BLACK = 0, WHITE = 1, RED = 2, GREEN = 3, BLUE = 4 };

namespace Text {

// The surface of the last render, held until the next text operation (or
// Quit) releases it; null when that render produced nothing.
extern SDL_Surface* surf;
// Persists between calls: each Draw sets it before rendering, except with a
// ColorName outside the five, and GetSize renders in whatever it holds.
extern SDL_Color color;
// Point size -> open font. Init stores an entry for every supported size, null
// where the open failed, so a missing font shows up here rather than later;
// a font with no height at a size, taller than the window, or that would draw
// a digit or minus sign of a number left of the text's surface, fails to open
// there (TTF_GetError says which).
extern std::map<int, TTF_Font*> mFonts;
// Decimal text of the last number drawn or measured.
extern char buffer[33];

void Init();
void SetColor(int r, int g, int b, int a);
// Renders without drawing: {0, 0, w, h} of text, with num appended in decimal
// unless it is -3. Measures {0, 0, 0, 0} when nothing renders: an empty text,
// a size that has no font, a text that would be drawn outside its surface.
SDL_Rect GetSize(std::string text, int size, int num);
// A size without an open font, an empty text, or one SDL_ttf would draw
// partly left of its surface (by the glyphs' bearings and kerning), draws
// nothing.
void Draw(std::string text, int size, int x, int y, ColorName clr);
void Draw(std::string text, int size, int x, int y, int r, int g, int b, int a);
void Draw(int text, int size, int x, int y, ColorName clr);
void Draw(int text, int size, int x, int y, int r, int g, int b, int a);
void Quit();

}  // namespace Text

#endif
