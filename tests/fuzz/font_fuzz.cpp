// Fuzz target: a TrueType file opened as the game opens its font, through Text::Init, and the count drawn.
//
// The input is written to Fonts/IMPACT.TTF in a scratch directory, which is
// the working directory while Text::Init opens it at every size, as the game
// does at start-up (the non-blocking open and the regular-file test, then
// SDL_ttf). Where every size opened, the game goes on to draw the count every
// frame: the first frame's 0, then every digit, in red at size 24; here also
// renders, as Text::GetSize does, a negative number, every two of the digits
// and minus sign, and a few letters. Where one did not, it stops with a one-line message giving
// SDL_ttf's reason. Text::Quit closes the fonts again, so that each input
// starts from nothing.
//
// SDL_ttf is not built with AddressSanitizer, so a glyph it writes outside a
// text's surface goes unseen here until something trips over the damage. So
// every text that renders is laid out again below, from SDL_ttf 2.0's rules
// and the font's glyph metrics, and a glyph that would lie outside the
// surface made for it ends the run as a crash.
#include "Graphics.h"
#include "Text.h"
#include "fuzz_support.h"
#include "support/scratch.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// What is rendered of every font the game keeps: the count's first frame,
// every digit, a negative number; every two of the number glyphs, where a
// glyph's bearing or kerning most easily takes it left of its text; and a
// few letters, which other fonts have.
std::vector<std::string> Texts() {
  std::vector<std::string> texts = {"0", "1234567890", "-1234567890", "1W", "AV To"};
  const std::string glyphs = "0123456789-";
  for (char p : glyphs) {
    for (char g : glyphs) texts.push_back({p, g});
  }
  return texts;
}

// Where SDL_ttf 2.0's blended renderer puts each glyph of `text`: the pen
// starts at 0 and moves by each advance, and by the kerning of two glyphs the
// font has; the surface reaches from the least of 0 and every glyph's left
// to the most of 0 and every glyph's right or pen after it; the whole text is
// moved right by the first glyph's reach left of its pen, if any; each glyph
// covers from its pen plus its left bearing, as many columns as its box is
// wide. Every glyph must fall inside the surface the renderer made.
void RequireGlyphsInside(TTF_Font* font, const std::string& text, const SDL_Surface* surface) {
  long pen = 0, shift = 0;
  int previous = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const Uint16 c = static_cast<unsigned char>(text[i]);
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    fuzz::Require(TTF_GlyphMetrics(font, c, &minx, &maxx, &miny, &maxy, &advance) == 0,
                  "no metrics for a glyph of a text that rendered");
    const int index = TTF_GlyphIsProvided(font, c);
    if (i > 0 && previous != 0 && index != 0) pen += TTF_GetFontKerningSize(font, previous, index);
    if (i == 0 && minx < 0) shift = -static_cast<long>(minx);
    const long left = shift + pen + minx, right = shift + pen + maxx;
    fuzz::Require(maxx <= minx || (left >= 0 && right <= surface->w),
                  "glyph " + std::to_string(i) + " of \"" + text + "\" covers columns " + std::to_string(left) +
                      " to " + std::to_string(right) + " of a surface " + std::to_string(surface->w) + " wide");
    pen += advance;
    previous = index;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartDisplay();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteScratchFile("Fonts/IMPACT.TTF", data, size);
  {
    // Back to where libFuzzer started before anything can crash outside Init.
    const support::WorkingDirectory in_scratch(fuzz::Scratch());
    Text::Init();
  }
  bool every_size_open = true;
  for (const auto& entry : Text::mFonts) every_size_open = every_size_open && entry.second != nullptr;
  if (every_size_open) {
    static const std::vector<std::string> texts = Texts();
    Text::Draw(0, 24, 0, 0, 255, 0, 0, 0);
    Text::Draw(1234567890, 24, 0, 0, 255, 0, 0, 0);
    fuzz::Require(Text::surf == nullptr || Text::surf->format->BitsPerPixel == 32,
                  "the count rendered to a surface that is not 32-bit");
    for (const std::string& text : texts) {
      Text::GetSize(text, 24, -3);
      if (Text::surf != nullptr) RequireGlyphsInside(Text::mFonts.at(24), text, Text::surf);
    }
  } else {
    const std::string message = Graphics::AssetFailure("Fonts/IMPACT.TTF", TTF_GetError());
    fuzz::Require(fuzz::IsOneLine(message), "message is not one line: " + message);
  }
  Text::Quit();
  return 0;
}
