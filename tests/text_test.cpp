// Text drawing and the font cache, against the shipped font on the headless display.
#include "Text.h"

#include "Graphics.h"
#include "support/command.h"
#include "support/scratch.h"
#include "support/support.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using support::Contents;

const char* const kFontFile = "Fonts/IMPACT.TTF";
const std::vector<int> kSizes = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                 13, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36};

// Differs from all five named colours, so ink of any of them shows.
const support::Rgb kGround{90, 90, 90};

std::vector<int> CachedSizes() {
  std::vector<int> keys;
  for (const auto& entry : Text::mFonts) keys.push_back(entry.first);
  return keys;
}

// Text::Init registers TTF_Quit with atexit each time, so open the fonts once
// per process; tests that close them reopen them before they end.
void OpenFontsOnce() {
  static bool opened = false;
  if (!opened) Text::Init();
  opened = true;
}

bool Near(const support::Rgb& a, const support::Rgb& b) {
  return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

// Where the display differs from the ground: right and bottom are exclusive.
struct Ink {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  int pixels = 0;      // every changed pixel
  int solid = 0;       // changed pixels in the expected colour (glyph interiors)
};

Ink InkOnScreen(const support::Rgb& colour) {
  Ink ink;
  for (int y = 0; y < Graphics::screen->h; ++y) {
    for (int x = 0; x < Graphics::screen->w; ++x) {
      const support::Rgb p = support::PixelAt(x, y);
      if (p == kGround) continue;
      ++ink.pixels;
      if (Near(p, colour)) ++ink.solid;
      ink.left = std::min(ink.left, x);
      ink.top = std::min(ink.top, y);
      ink.right = std::max(ink.right, x + 1);
      ink.bottom = std::max(ink.bottom, y + 1);
    }
  }
  return ink;
}

// A copy of a rendered surface, to compare two renders after the first is gone.
struct Picture {
  int w = 0, h = 0;
  std::vector<Uint32> pixels;
  bool operator==(const Picture& o) const { return w == o.w && h == o.h && pixels == o.pixels; }
};

Picture Copy(SDL_Surface* s) {
  Picture pic;
  if (s == nullptr) return pic;
  pic.w = s->w;
  pic.h = s->h;
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    pic.pixels.insert(pic.pixels.end(), row, row + s->w);
  }
  SDL_UnlockSurface(s);
  return pic;
}

// The colours of a render's visible pixels, to see which colour it used.
void ExpectRenderedIn(SDL_Surface* s, const support::Rgb& colour) {
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->format->BytesPerPixel, 4);
  const Picture pic = Copy(s);
  int visible = 0;
  for (Uint32 p : pic.pixels) {
    Uint8 r, g, b, a;
    SDL_GetRGBA(p, s->format, &r, &g, &b, &a);
    if (a == 0) continue;
    ++visible;
    ASSERT_TRUE(Near(support::Rgb{r, g, b}, colour)) << "pixel " << int(r) << "," << int(g) << "," << int(b);
  }
  EXPECT_GT(visible, 0);
}

void ExpectColour(int r, int g, int b, int a) {
  EXPECT_EQ(Text::color.r, r);
  EXPECT_EQ(Text::color.g, g);
  EXPECT_EQ(Text::color.b, b);
  EXPECT_EQ(Text::color.unused, a);
}

void ExpectRect(const SDL_Rect& rect, int w, int h) {
  EXPECT_EQ(rect.x, 0);
  EXPECT_EQ(rect.y, 0);
  EXPECT_EQ(rect.w, w);
  EXPECT_EQ(rect.h, h);
}

class TextFixture : public ::testing::Test {
protected:
  static void SetUpTestSuite() { OpenFontsOnce(); }

  void SetUp() override {
    ASSERT_EQ(CachedSizes(), kSizes);
    ASSERT_NE(Text::mFonts.at(24), nullptr) << kFontFile << " did not open: " << TTF_GetError();
    support::FillScreen(kGround);
    Text::SetColor(0, 0, 0, 0);
  }
};

using FontCache = TextFixture;
using TextDraw = TextFixture;
using TextColour = TextFixture;

// The shipped font with one field of its metrics spoilt, as the font fuzzer
// found them: the horizontal header's ascender a whole em below the baseline
// and its descender on it, a font with no height at any size; or the units
// per em at 16, the fewest a TrueType file may give, which makes every outline
// 128 times as large. Or, as tests/fuzz/make-seeds.py makes them from the
// shipped font cut down to its digits, with the ascender a quarter em up and
// the 6 drawn an em left of its pen, or pulled back an em after a 1 by
// a kerning pair; or one pixel high by its ascender and descender, but with
// an ascent thousands of pixels tall, down from which SDL_ttf makes its text
// surfaces.
enum class Spoil { NoHeight, Towering, SixFarLeft, KernedBack, AscentDeep };

std::string SpoiltFont(Spoil how) {
  if (how == Spoil::SixFarLeft) return Contents("tests/fuzz/corpus/font/digits-six-far-left.ttf");
  if (how == Spoil::KernedBack) return Contents("tests/fuzz/corpus/font/digits-kerned-back.ttf");
  if (how == Spoil::AscentDeep) return Contents("tests/fuzz/corpus/font/digits-ascent-deep.ttf");
  std::string font = Contents(kFontFile);
  auto byte = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(font.at(at))); };
  auto u16 = [&](size_t at) { return byte(at) << 8 | byte(at + 1); };
  auto u32 = [&](size_t at) { return static_cast<size_t>(u16(at)) << 16 | u16(at + 2); };
  auto put16 = [&](size_t at, unsigned value) {
    font.at(at) = static_cast<char>((value >> 8) & 0xFF);
    font.at(at + 1) = static_cast<char>(value & 0xFF);
  };
  size_t hhea = 0, head = 0;
  for (size_t entry = 12; entry < 12 + 16 * static_cast<size_t>(u16(4)); entry += 16) {
    if (font.compare(entry, 4, "hhea") == 0) hhea = u32(entry + 8);
    if (font.compare(entry, 4, "head") == 0) head = u32(entry + 8);
  }
  if (hhea == 0 || head == 0) return std::string();
  if (how == Spoil::NoHeight) {
    put16(hhea + 4, 0x10000u - u16(head + 18));  // -unitsPerEm, in two's complement
    put16(hhea + 6, 0);
  } else {
    put16(head + 18, 16);
  }
  return font;
}

// Closes the fonts and opens them again from `font` in place of the shipped
// file; the test reopens the shipped one with Quit and Init before it ends.
void OpenFontsFrom(const std::string& font) {
  const support::ScratchDir dir("tolvane-spoiltfont");
  std::filesystem::create_directory(dir.path() / "Fonts");
  std::ofstream(dir.path() / kFontFile, std::ios::binary) << font;
  Text::Quit();
  const support::WorkingDirectory inside(dir.path());
  Text::Init();
}

// --- The cache ------------------------------------------------------------

// Each entry must be the font at its own size, not merely some open font:
// compare its metrics with the file opened afresh at that size.
TEST_F(FontCache, HoldsTheTwentySixSizesEachOpenedAtItsOwnSize) {
  for (int size : kSizes) {
    SCOPED_TRACE(::testing::Message() << "size " << size);
    TTF_Font* cached = Text::mFonts.at(size);
    ASSERT_NE(cached, nullptr);
    TTF_Font* fresh = TTF_OpenFont(kFontFile, size);
    ASSERT_NE(fresh, nullptr) << TTF_GetError();
    int cachedW = 0, cachedH = 0, freshW = 0, freshH = 0;
    TTF_SizeText(cached, "0123456789 Tolvane", &cachedW, &cachedH);
    TTF_SizeText(fresh, "0123456789 Tolvane", &freshW, &freshH);
    EXPECT_EQ(cachedW, freshW);
    EXPECT_EQ(cachedH, freshH);
    EXPECT_EQ(TTF_FontAscent(cached), TTF_FontAscent(fresh));
    TTF_CloseFont(fresh);
  }
}

TEST_F(FontCache, QuitReleasesTheHeldSurfaceAndInitOpensAgain) {
  Text::Draw(1, 24, 0, 0, RED);
  SDL_Surface* held = Text::surf;
  ASSERT_NE(held, nullptr);
  ++held->refcount;  // keep it alive to see whether Quit lets go of it

  Text::Quit();
  EXPECT_EQ(held->refcount, 1);
  SDL_FreeSurface(held);

  Text::Init();
  EXPECT_EQ(Text::surf, nullptr);
  EXPECT_EQ(CachedSizes(), kSizes);
  for (int size : kSizes) EXPECT_NE(Text::mFonts.at(size), nullptr) << "size " << size;
  Text::Draw(10, 24, 0, 0, RED);
  EXPECT_GT(InkOnScreen({255, 0, 0}).solid, 0);
}

// Start-up reports a missing font from the null entries, so a failed open must
// still leave all 26 keys; and nothing may dereference a font that is not there.
TEST_F(FontCache, MissingFileLeavesEveryEntryNullAndNothingDraws) {
  const support::ScratchDir dir("tolvane-nofont");
  Text::Quit();
  {
    const support::WorkingDirectory inside(dir.path());
    Text::Init();
  }

  ASSERT_EQ(CachedSizes(), kSizes);
  for (int size : kSizes) ASSERT_EQ(Text::mFonts.at(size), nullptr) << "size " << size;
  Text::Draw("10", 24, 0, 0, RED);
  Text::Draw("10", 24, 0, 0, 255, 0, 0, 0);
  Text::Draw(10, 24, 0, 0, RED);
  Text::Draw(10, 24, 0, 0, 255, 0, 0, 0);
  ExpectRect(Text::GetSize("text", 24, 7), 0, 0);
  EXPECT_EQ(Text::surf, nullptr);
  EXPECT_EQ(InkOnScreen({255, 0, 0}).pixels, 0);

  Text::Quit();  // passes over the null entries
  Text::Init();  // back from the real working directory, for the tests after this one
  EXPECT_NE(Text::mFonts.at(24), nullptr);
}

// SDL_ttf makes a text surface as high as the font. A font with no height had
// every draw of the count ask for a surface of negative size (under
// AddressSanitizer, a report), one thousands of pixels high a surface of a
// gigabyte or more at every frame; tests/fuzz/font_fuzz found both. A font
// whose 6 lands left of where its text starts had the count's 16 written
// before its surface's pixels, a heap corruption that only valgrind sees at
// once (SDL_ttf is not built with AddressSanitizer). Such a font must be
// refused at each size it cannot show, the count's among them, with the
// reason start-up reports: the largest size's.
struct SpoiltCase {
  const char* name;
  Spoil how;
  const char* starts;  // the reason, up to the height
  const char* ends;    // the reason, after the height
};
void PrintTo(const SpoiltCase& c, std::ostream* out) { *out << c.name; }

class SpoiltFontCache : public TextFixture, public ::testing::WithParamInterface<SpoiltCase> {};

TEST_P(SpoiltFontCache, IsRefusedAtEverySizeItCannotShowWithTheReason) {
  const std::string font = SpoiltFont(GetParam().how);
  ASSERT_FALSE(font.empty()) << "no font to spoil: " << kFontFile << " lacks hhea or head, or a seed is missing";
  OpenFontsFrom(font);
  const std::string reason = TTF_GetError();

  ASSERT_EQ(CachedSizes(), kSizes);
  EXPECT_EQ(Text::mFonts.at(24), nullptr);
  for (int size : kSizes) {
    if (TTF_Font* open = Text::mFonts.at(size)) {
      EXPECT_GE(TTF_FontHeight(open), 1) << "size " << size;
      EXPECT_LE(TTF_FontHeight(open), 600) << "size " << size;
    }
  }
  // The 16 is what a font whose 6 lands left of its text wrote outside.
  for (int count : {0, 16, 1234567890}) {
    Text::Draw(count, 24, 0, 0, 255, 0, 0, 0);
    EXPECT_EQ(Text::surf, nullptr) << "count " << count;
  }
  EXPECT_EQ(InkOnScreen({255, 0, 0}).pixels, 0);
  // Not fatal, so that the fonts are opened again below whatever the reason.
  const std::string starts = GetParam().starts, ends = GetParam().ends;
  const bool long_enough = reason.size() > starts.size() + ends.size();
  EXPECT_TRUE(long_enough) << "reason: " << reason;
  EXPECT_EQ(reason.compare(0, starts.size(), starts), 0) << reason;
  if (long_enough) {
    EXPECT_EQ(reason.compare(reason.size() - ends.size(), ends.size(), ends), 0) << reason;
  }

  Text::Quit();
  Text::Init();
  EXPECT_NE(Text::mFonts.at(24), nullptr);
}

const SpoiltCase kSpoilt[] = {
    {"NoHeight", Spoil::NoHeight, "the font is -", " pixels high at size 36"},
    {"Towering", Spoil::Towering, "the font is ", " pixels high at size 36, taller than the 600-pixel window"},
    {"SixFarLeft", Spoil::SixFarLeft, "'6' after '0' would be drawn ", " pixels left of its text at size 36"},
    {"KernedBack", Spoil::KernedBack, "'6' after '1' would be drawn ", " pixels left of its text at size 36"},
    {"AscentDeep", Spoil::AscentDeep, "'0' is drawn ", " pixels high at size 36, taller than the 600-pixel window"},
};
INSTANTIATE_TEST_SUITE_P(Metrics, SpoiltFontCache, ::testing::ValuesIn(kSpoilt),
                         [](const ::testing::TestParamInfo<SpoiltCase>& info) { return std::string(info.param.name); });

// --- Drawing --------------------------------------------------------------

TEST_F(TextDraw, CounterShowsRedDigitsAtTopLeftAndWidensFromOneDigitToTwo) {
  const support::Rgb red{255, 0, 0};
  std::vector<int> right;
  for (int count : {0, 1, 10}) {
    SCOPED_TRACE(::testing::Message() << "count " << count);
    support::FillScreen(kGround);
    Text::Draw(count, 24, 0, 0, 255, 0, 0, 0);
    ASSERT_NE(Text::surf, nullptr);
    const Ink ink = InkOnScreen(red);
    EXPECT_GT(ink.solid, 20);
    EXPECT_LE(ink.left, 3);
    EXPECT_LE(ink.top, Text::surf->h / 3);
    EXPECT_LE(ink.right, Text::surf->w);
    EXPECT_LE(ink.bottom, Text::surf->h);
    right.push_back(ink.right);
  }
  EXPECT_GT(right[2], right[0]);
  EXPECT_GT(right[2], right[1]);
}

// The game's numbers can be checked once, when the font opens; any other
// text only as it is drawn. The font here (tests/fuzz/make-seeds.py) draws
// its numbers well, but its W starts an em left of its pen: after another
// glyph, SDL_ttf would draw it before the text's surface. As a first glyph it
// is shifted right by the renderer, and draws.
TEST_F(TextDraw, ATextThatWouldReachLeftOfItsSurfaceDrawsNothing) {
  OpenFontsFrom(Contents("tests/fuzz/corpus/font/numbers-w-far-left.ttf"));
  ASSERT_NE(Text::mFonts.at(24), nullptr) << TTF_GetError();

  Text::Draw(16, 24, 0, 0, 255, 0, 0, 0);
  EXPECT_NE(Text::surf, nullptr);
  Text::Draw("W1", 24, 0, 0, RED);
  EXPECT_NE(Text::surf, nullptr);
  support::FillScreen(kGround);
  Text::Draw("1W", 24, 0, 0, RED);
  EXPECT_EQ(Text::surf, nullptr);
  Text::Draw("-W", 24, 0, 0, 255, 0, 0, 0);
  EXPECT_EQ(Text::surf, nullptr);
  ExpectRect(Text::GetSize("1W", 24, -3), 0, 0);
  EXPECT_EQ(Text::surf, nullptr);
  EXPECT_EQ(InkOnScreen({255, 0, 0}).pixels, 0);

  Text::Quit();
  Text::Init();
  EXPECT_NE(Text::mFonts.at(24), nullptr);
}

TEST_F(TextDraw, TopLeftCornerLandsOnTheGivenPositionAndTheEdgeClips) {
  struct Case {
    int x, y;
  };
  const Case cases[] = {{300, 200}, {40, 500}, {790, 590}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "at (" << c.x << ", " << c.y << ")");
    support::FillScreen(kGround);
    Text::Draw(10, 24, c.x, c.y, 255, 0, 0, 0);
    ASSERT_NE(Text::surf, nullptr);
    const Ink ink = InkOnScreen({255, 0, 0});
    ASSERT_GT(ink.pixels, 0);
    EXPECT_GE(ink.left, c.x);
    EXPECT_LE(ink.left, c.x + 3);
    EXPECT_GE(ink.top, c.y);
    EXPECT_LE(ink.top, c.y + Text::surf->h / 3);
    EXPECT_LE(ink.right, std::min(c.x + Text::surf->w, 800));
    EXPECT_LE(ink.bottom, std::min(c.y + Text::surf->h, 600));
  }
}

struct NumberCase {
  int number;
  const char* text;
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.number; }

class TextNumber : public TextFixture, public ::testing::WithParamInterface<NumberCase> {};

// All four forms must render the same picture for a number and its decimal text.
TEST_P(TextNumber, RendersLikeItsDecimalText) {
  const NumberCase& c = GetParam();
  Text::Draw(std::string(c.text), 20, 0, 0, RED);
  const Picture expected = Copy(Text::surf);
  ASSERT_GT(expected.w, 0);

  Text::Draw(c.number, 20, 0, 0, RED);
  EXPECT_STREQ(Text::buffer, c.text);
  EXPECT_TRUE(Copy(Text::surf) == expected) << "int, named colour";
  Text::Draw(c.number, 20, 0, 0, 255, 0, 0, 0);
  EXPECT_TRUE(Copy(Text::surf) == expected) << "int, raw colour";
  Text::Draw(std::string(c.text), 20, 0, 0, 255, 0, 0, 0);
  EXPECT_TRUE(Copy(Text::surf) == expected) << "string, raw colour";
}

const NumberCase kNumbers[] = {
    {0, "0"}, {7, "7"}, {10, "10"}, {-4, "-4"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
};
INSTANTIATE_TEST_SUITE_P(Decimal, TextNumber, ::testing::ValuesIn(kNumbers),
                         [](const ::testing::TestParamInfo<NumberCase>& info) {
                           const std::string text = info.param.text;
                           return text[0] == '-' ? "minus" + text.substr(1) : text;
                         });

struct NothingCase {
  const char* what;
  std::string text;
  int size;
};
void PrintTo(const NothingCase& c, std::ostream* os) { *os << '"' << c.text << "\" at size " << c.size; }

class TextDrawsNothing : public TextFixture, public ::testing::WithParamInterface<NothingCase> {};

// Nothing drawn, nothing held, nothing measured, and no entry planted in the cache.
TEST_P(TextDrawsNothing, ForEveryForm) {
  const NothingCase& c = GetParam();
  std::vector<std::function<void()>> forms = {
      [&] { Text::Draw(c.text, c.size, 10, 10, RED); },
      [&] { Text::Draw(c.text, c.size, 10, 10, 255, 0, 0, 0); },
  };
  if (!c.text.empty()) {
    forms.push_back([&] { Text::Draw(std::stoi(c.text), c.size, 10, 10, RED); });
    forms.push_back([&] { Text::Draw(std::stoi(c.text), c.size, 10, 10, 255, 0, 0, 0); });
  }
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "form " << i);
    Text::Draw("held", 24, 400, 300, BLUE);
    support::FillScreen(kGround);
    forms[i]();
    EXPECT_EQ(Text::surf, nullptr);
    EXPECT_EQ(InkOnScreen({255, 0, 0}).pixels, 0);
  }
  ExpectRect(Text::GetSize(c.text, c.size, -3), 0, 0);
  EXPECT_EQ(Text::surf, nullptr);
  EXPECT_EQ(CachedSizes(), kSizes);
}

const NothingCase kNothing[] = {
    {"size 15", "10", 15},  {"odd size above 16", "10", 17}, {"size 37", "10", 37},
    {"size 38", "10", 38},  {"negative size", "10", -1},     {"huge size", "10", 1000},
    {"empty text", "", 24},
};
INSTANTIATE_TEST_SUITE_P(UnsupportedSizeOrEmptyText, TextDrawsNothing, ::testing::ValuesIn(kNothing),
                         [](const ::testing::TestParamInfo<NothingCase>& info) {
                           std::string name = info.param.what;
                           for (char& ch : name) if (ch == ' ') ch = '_';
                           return name;
                         });

// Every text operation lets go of the previous render before anything else.
TEST_F(TextDraw, OnlyTheLastRenderIsHeld) {
  struct Case {
    const char* what;
    std::function<void()> op;
  };
  const Case cases[] = {
      {"string, named", [] { Text::Draw("next", 24, 0, 0, GREEN); }},
      {"string, raw", [] { Text::Draw("next", 24, 0, 0, 0, 255, 0, 0); }},
      {"int, named", [] { Text::Draw(42, 24, 0, 0, GREEN); }},
      {"int, raw", [] { Text::Draw(42, 24, 0, 0, 0, 255, 0, 0); }},
      {"measure", [] { Text::GetSize("next", 24, 3); }},
      {"unsupported size", [] { Text::Draw("next", 15, 0, 0, GREEN); }},
      {"empty text", [] { Text::Draw("", 24, 0, 0, GREEN); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Text::Draw("held", 24, 0, 0, RED);
    SDL_Surface* held = Text::surf;
    ASSERT_NE(held, nullptr);
    ++held->refcount;  // our own reference keeps it valid to look at
    c.op();
    EXPECT_EQ(held->refcount, 1) << "the previous render was not released exactly once";
    EXPECT_NE(Text::surf, held);
    SDL_FreeSurface(held);
  }
}

TEST_F(TextDraw, TwoDrawsInOneFrameBothShow) {
  Text::Draw("AB", 24, 0, 0, RED);
  Text::Draw(77, 24, 400, 300, RED);
  int w = 0, h = 0;
  TTF_SizeText(Text::mFonts.at(24), "77", &w, &h);
  ASSERT_NE(Text::surf, nullptr);
  EXPECT_EQ(Text::surf->w, w);
  EXPECT_EQ(Text::surf->h, h);

  const Ink ink = InkOnScreen({255, 0, 0});
  EXPECT_LE(ink.left, 3);
  EXPECT_LE(ink.top, h / 3);
  EXPECT_GE(ink.right, 401);
  EXPECT_GE(ink.bottom, 301);
  EXPECT_LE(ink.right, 400 + w);
}

// --- Measuring ------------------------------------------------------------

struct MeasureCase {
  const char* text;
  int size;
  int num;
  const char* measured;  // what must be rendered
};
void PrintTo(const MeasureCase& c, std::ostream* os) {
  *os << '"' << c.text << "\", size " << c.size << ", num " << c.num;
}

class TextMeasure : public TextFixture, public ::testing::WithParamInterface<MeasureCase> {};

TEST_P(TextMeasure, RendersTheTextWithTheNumberAppendedUnlessMinusThree) {
  const MeasureCase& c = GetParam();
  int w = 0, h = 0;
  ASSERT_EQ(TTF_SizeText(Text::mFonts.at(c.size), c.measured, &w, &h), 0);

  ExpectRect(Text::GetSize(c.text, c.size, c.num), w, h);
  ASSERT_NE(Text::surf, nullptr);  // held, not drawn
  EXPECT_EQ(Text::surf->w, w);
  EXPECT_EQ(InkOnScreen({0, 0, 0}).pixels, 0);
}

const MeasureCase kMeasures[] = {
    {"text", 24, -3, "text"},
    {"text", 24, 0, "text0"},
    {"text", 24, -4, "text-4"},
    {"text", 12, -2, "text-2"},
    {"text", 36, 123, "text123"},
    {"", 0, 36, "36"},
    {"n", 20, INT_MIN, "n-2147483648"},
};
INSTANTIATE_TEST_SUITE_P(GetSize, TextMeasure, ::testing::ValuesIn(kMeasures),
                         [](const ::testing::TestParamInfo<MeasureCase>& info) {
                           std::string name = info.param.measured;
                           for (char& ch : name) if (ch == '-') ch = 'm';
                           return name + "_size" + std::to_string(info.param.size);
                         });

// --- Colour ---------------------------------------------------------------

struct NamedCase {
  ColorName name;
  support::Rgb rgb;
  const char* label;
};
void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.label; }

class TextNamedColour : public TextFixture, public ::testing::WithParamInterface<NamedCase> {};

TEST_P(TextNamedColour, BecomesTheCurrentColourAndInksTheText) {
  const NamedCase& c = GetParam();
  const std::function<void()> forms[] = {
      [&] { Text::Draw("Hi", 24, 0, 0, c.name); },
      [&] { Text::Draw(88, 24, 0, 0, c.name); },
  };
  for (const auto& form : forms) {
    Text::SetColor(12, 34, 56, 78);
    support::FillScreen(kGround);
    form();
    ExpectColour(c.rgb.r, c.rgb.g, c.rgb.b, 0);
    ExpectRenderedIn(Text::surf, c.rgb);
    EXPECT_GT(InkOnScreen(c.rgb).solid, 20);
  }
}

const NamedCase kNamed[] = {
    {BLACK, {0, 0, 0}, "BLACK"}, {WHITE, {255, 255, 255}, "WHITE"}, {RED, {255, 0, 0}, "RED"},
    {GREEN, {0, 255, 0}, "GREEN"}, {BLUE, {0, 0, 255}, "BLUE"},
};
INSTANTIATE_TEST_SUITE_P(Named, TextNamedColour, ::testing::ValuesIn(kNamed),
                         [](const ::testing::TestParamInfo<NamedCase>& info) { return std::string(info.param.label); });

TEST_F(TextColour, RawColourKeepsTheLowEightBitsOfEachArgument) {
  struct Case {
    int r, g, b, a;
    int er, eg, eb, ea;
  };
  const Case cases[] = {
      {255, 0, 0, 0, 255, 0, 0, 0},
      {266, -1, 0x1234, 7, 10, 255, 0x34, 7},
      {-256, 512 + 200, 100, 255, 0, 200, 100, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")");
    Text::Draw("Hi", 24, 0, 0, c.r, c.g, c.b, c.a);
    ExpectColour(c.er, c.eg, c.eb, c.ea);
    ExpectRenderedIn(Text::surf, {c.er, c.eg, c.eb});
    Text::SetColor(1, 2, 3, 4);
    Text::Draw(5, 24, 0, 0, c.r, c.g, c.b, c.a);
    ExpectColour(c.er, c.eg, c.eb, c.ea);
  }
}

TEST_F(TextColour, PersistsFromANamedDrawIntoMeasuringUntilTheNextRawDraw) {
  Text::Draw("x", 24, 0, 0, RED);
  Text::GetSize("text", 24, -3);
  ExpectColour(255, 0, 0, 0);
  ExpectRenderedIn(Text::surf, {255, 0, 0});

  Text::Draw(5, 24, 0, 0, 0, 0, 255, 9);
  Text::GetSize("text", 24, 1);
  ExpectColour(0, 0, 255, 9);
  ExpectRenderedIn(Text::surf, {0, 0, 255});
}

TEST_F(TextColour, NameOutsideTheFiveKeepsTheCurrentColour) {
  for (int value : {5, 7, 8, -1, 99}) {
    SCOPED_TRACE(::testing::Message() << "ColorName " << value);
    const ColorName outside = static_cast<ColorName>(value);
    Text::SetColor(0, 255, 0, 9);
    support::FillScreen(kGround);
    Text::Draw("Hi", 24, 0, 0, outside);
    ExpectColour(0, 255, 0, 9);
    ExpectRenderedIn(Text::surf, {0, 255, 0});
    EXPECT_GT(InkOnScreen({0, 255, 0}).solid, 20);

    Text::Draw(3, 24, 0, 0, BLUE);
    Text::Draw(42, 24, 0, 0, outside);
    ExpectColour(0, 0, 255, 0);
    ExpectRenderedIn(Text::surf, {0, 0, 255});
  }
}

}  // namespace
