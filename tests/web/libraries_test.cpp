// The browser's image loader and text renderer, built natively on the
// desktop's libpng and FreeType, against SDL_image's IMG_Load and SDL_ttf's
// TTF_RenderText_Blended: the same surfaces, byte for byte.
#include "platform/addons/freetype_text_renderer.h"
#include "platform/addons/png_image_loader.h"
#include "support/scratch.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Surfaces
// ---------------------------------------------------------------------------

// Everything about a surface that drawing it depends on, as text, so that a
// difference names itself: size, pixel format, colour key, palette, and every
// pixel's bytes.
std::string Describe(SDL_Surface* s) {
  // A missing surface becomes text as well, so the caller gets a readable reason instead of a null
  // dereference.
  if (s == nullptr) return std::string("no surface: ") + SDL_GetError();
  const SDL_PixelFormat* f = s->format;
  char head[256];
  // Only the colour key and alpha bits of the flags are compared. Other bits, such as those
  // telling who owns the pixel memory, may differ between two loaders without changing the
  // picture.
  std::snprintf(head, sizeof head, "%dx%d, %d bits, masks %08x %08x %08x %08x, key %s %08x, alpha %d, flags %08x\n",
                s->w, s->h, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask,
                (s->flags & SDL_SRCCOLORKEY) ? "on" : "off", f->colorkey, f->alpha,
                s->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA));
  // Copied out here because the palette loop reuses head as its buffer.
  std::string text = head;
  // Only indexed formats carry a palette; for the others the pointer is null.
  if (f->palette != nullptr) {
    text += "palette";
    for (int i = 0; i < f->palette->ncolors; ++i) {
      const SDL_Color& c = f->palette->colors[i];
      // The fourth byte of SDL_Color is left out, since it is no part of the palette's colour.
      std::snprintf(head, sizeof head, " %02x%02x%02x", c.r, c.g, c.b);
      text += head;
    }
    text += "\n";
  }
  // SDL requires the lock before the pixels of some surfaces may be read.
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
    // Takes the row's pixels but not the padding up to the pitch, whose contents mean nothing: 37
    // pixels of 3 bytes are 111 bytes, even where the pitch is 112. The explicit length keeps zero
    // bytes from ending the text early.
    text.append(reinterpret_cast<const char*>(row), static_cast<size_t>(s->w) * f->BytesPerPixel);
  }
  SDL_UnlockSurface(s);
  return text;
}

// The first place two descriptions part, for a failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  // Stops at the first unequal byte, or at the shorter length when one text begins the other:
  // "abc" and "abd" part at byte 2. The message then quotes only the first line of each, because
  // the pixel bytes after it are not readable.
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return "they differ from byte " + std::to_string(i) + " of " + std::to_string(a.size()) + " and " +
         std::to_string(b.size()) + "; header expected \"" + a.substr(0, a.find('\n')) + "\", got \"" +
         b.substr(0, b.find('\n')) + "\"";
}

// Passes when both surfaces are missing or both are alike. It frees neither; that stays with the
// caller. The ASSERT leaves only this helper, so the caller's clean-up still runs.
void ExpectSameSurface(SDL_Surface* expected, SDL_Surface* actual) {
  if (expected == nullptr) {
    EXPECT_EQ(actual, nullptr) << "expected no surface (" << SDL_GetError() << ")";
    return;
  }
  ASSERT_NE(actual, nullptr) << SDL_GetError();
  const std::string a = Describe(expected), b = Describe(actual);
  // Compared as a bool because EXPECT_EQ would print both texts, pixels included, on a mismatch.
  EXPECT_TRUE(a == b) << FirstDifference(a, b);
}

// ---------------------------------------------------------------------------
// PNG files of every kind SDL_image's loader treats apart, written here
// ---------------------------------------------------------------------------

struct PngKind {
  // Also the file's name in the scratch directory, so two kinds must not share one.
  const char* name;
  int color_type;
  int bit_depth;
  bool interlaced;
  // tRNS: for a palette, one alpha per entry; otherwise, the key colour.
  std::vector<png_byte> palette_alpha;
  // For kinds without a palette: both this and palette_alpha write the tRNS chunk, so a kind uses
  // one of them at most.
  bool colour_key;
  double gamma;  // 0: no gAMA chunk
};

// A 37x23 picture with every channel varying, so that a swapped channel or
// an off-by-one row shows; in the file's own layout.
std::vector<png_byte> Pixels(const PngKind& kind, int width, int height, int& row_bytes) {
  // Palette and plain grey images have one sample per pixel: an index or a grey level.
  const int channels = kind.color_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                       : kind.color_type == PNG_COLOR_TYPE_RGB     ? 3
                       : kind.color_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
  const int samples = width * channels;
  // Rows are rounded up to whole bytes. At 37 pixels of 2 bits, 74 bits take 10 bytes; at 4 bits,
  // 148 bits take 19.
  row_bytes = (samples * kind.bit_depth + 7) / 8;
  // Must start at zero, because samples smaller than a byte are ORed into place below.
  std::vector<png_byte> data(static_cast<size_t>(row_bytes) * height, 0);
  const int max = (1 << kind.bit_depth) - 1;
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < samples; ++i) {
      // The step of 53 sets the channels of a pixel apart. At 16 bits the sum alone stays at or
      // below 7600, which would leave the high byte under 30, so it is multiplied by 977 to spread
      // over the range.
      int v = ((i * 37 + y * 91 + (i % channels) * 53) * (kind.bit_depth == 16 ? 977 : 1)) % (max + 1);
      if (kind.color_type == PNG_COLOR_TYPE_PALETTE) v %= 16;  // the palette has 16 entries
      png_byte* row = &data[static_cast<size_t>(y) * row_bytes];
      if (kind.bit_depth == 16) {
        // PNG stores 16-bit samples high byte first: 36149 is 0x8D35 and is written as 8D, then
        // 35.
        row[2 * i] = static_cast<png_byte>(v >> 8);
        row[2 * i + 1] = static_cast<png_byte>(v & 0xFF);
      } else if (kind.bit_depth == 8) {
        row[i] = static_cast<png_byte>(v);
      } else {
        // The leftmost sample sits in the highest bits. With 2 bits there are four to a byte, at
        // shifts 6, 4, 2 and 0.
        const int per_byte = 8 / kind.bit_depth, shift = 8 - kind.bit_depth * (1 + i % per_byte);
        row[i / per_byte] |= static_cast<png_byte>(v << shift);
      }
    }
  }
  return data;
}

// Writes one picture of the given kind through libpng. It returns void because the ASSERT macros
// need that.
void WritePng(const std::string& path, const PngKind& kind) {
  const int width = 37, height = 23;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point with a nonzero value, so it has to be
  // set before the calls that write.
  ASSERT_EQ(setjmp(png_jmpbuf(png)), 0) << "libpng failed writing " << path;
  png_init_io(png, file);
  // The header comes first: the palette and transparency calls below are checked against its
  // colour type and bit depth.
  png_set_IHDR(png, info, width, height, kind.bit_depth, kind.color_type,
               kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    // Each entry is distinct and fits a byte: red runs from 0 to 240, green from 255 down to 60,
    // blue from 30 to 135.
    palette[i] = {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 13), static_cast<png_byte>(i * 7 + 30)};
  }
  if (kind.color_type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 16);
  if (!kind.palette_alpha.empty()) {
    // The list may be shorter than the palette; PNG treats the entries beyond it as opaque.
    png_set_tRNS(png, info, kind.palette_alpha.data(), static_cast<int>(kind.palette_alpha.size()), nullptr);
  }
  if (kind.colour_key) {
    png_color_16 key{};
    key.red = 37 % (1 << kind.bit_depth);
    key.green = 90;
    key.blue = 143;
    key.gray = 37;
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  if (kind.gamma > 0) png_set_gAMA(png, info, kind.gamma);
  // Writes the chunks set so far, those that must stand before the pixel data, so palette,
  // transparency and gamma have to be set above.
  png_write_info(png, info);
  int row_bytes = 0;
  std::vector<png_byte> data = Pixels(kind, width, height, row_bytes);
  std::vector<png_bytep> rows(height);
  // png_write_image takes one pointer per row and makes the interlacing passes itself, so the rows
  // are given in plain order for Adam7 too. They point into data, which must not be resized before
  // the write is done.
  for (int y = 0; y < height; ++y) rows[y] = &data[static_cast<size_t>(y) * row_bytes];
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the last bytes, without which the loaders would read a truncated file.
  std::fclose(file);
}

// Covers the colour types, depths from 2 to 16 bits, interlacing, gamma and transparency. Of the
// two palettes with alpha, one has a single clear entry among opaque ones, which a colour key can
// express; the other has alphas of 128 and 40, which it can't.
const PngKind kKinds[] = {
    {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, false, 0},
    {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, {}, false, 0},
    {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, {}, false, 0},
    {"rgb16-interlaced", PNG_COLOR_TYPE_RGB, 16, true, {}, false, 0},
    {"rgb8-colour-key", PNG_COLOR_TYPE_RGB, 8, false, {}, true, 0},
    {"palette", PNG_COLOR_TYPE_PALETTE, 8, false, {}, false, 0},
    {"palette4", PNG_COLOR_TYPE_PALETTE, 4, false, {}, false, 0},
    {"palette-one-transparent", PNG_COLOR_TYPE_PALETTE, 8, false, {255, 255, 0, 255}, false, 0},
    {"palette-translucent", PNG_COLOR_TYPE_PALETTE, 8, false, {255, 128, 0, 40, 255}, false, 0},
    {"grey8", PNG_COLOR_TYPE_GRAY, 8, false, {}, false, 0},
    {"grey2", PNG_COLOR_TYPE_GRAY, 2, false, {}, false, 0},
    {"grey-alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}, false, 0},
    {"grey16-gamma", PNG_COLOR_TYPE_GRAY, 16, false, {}, false, 1.0},
    {"rgba8-gamma-1.0", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, false, 1.0},
    {"rgb8-gamma-0.7", PNG_COLOR_TYPE_RGB, 8, false, {}, false, 0.7},
};

// SDL_image and ours on one file: as read, and as the game keeps it,
// converted to the display's format with alpha.
void ExpectSameImage(const std::string& path) {
  // Adds the path to each failure below, including those raised inside ExpectSameSurface.
  SCOPED_TRACE(path);
  SDL_Surface* expected = IMG_Load(path.c_str());
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  ASSERT_NE(file, nullptr) << SDL_GetError();
  SDL_Surface* actual = PngImage::LoadPng(file);
  // The stream is still the caller's after LoadPng, so it is closed here whether or not a surface
  // came back.
  SDL_RWclose(file);
  ExpectSameSurface(expected, actual);
  // There is nothing to convert if either load failed; the comparison above has already judged
  // that case.
  if (expected != nullptr && actual != nullptr) {
    SDL_Surface* shown_expected = SDL_DisplayFormatAlpha(expected);
    SDL_Surface* shown_actual = SDL_DisplayFormatAlpha(actual);
    ExpectSameSurface(shown_expected, shown_actual);
    SDL_FreeSurface(shown_expected);
    SDL_FreeSurface(shown_actual);
  }
  // SDL_FreeSurface ignores null, so a failed load needs no branch of its own.
  SDL_FreeSurface(expected);
  SDL_FreeSurface(actual);
}

// The paths are relative, so the test has to run from the directory that holds images and docs.
TEST(PngImageLoader, OurImagesAsSdlImageReadsThem) {
  for (const char* path : {"images/background.png", "images/ball.png", "images/cursor.png", "images/icon-16.png",
                           "images/icon-32.png", "images/icon-48.png", "images/icon-64.png", "images/icon-128.png",
                           "images/icon-256.png", "docs/screenshot.png"}) {
    ExpectSameImage(path);
  }
}

TEST(PngImageLoader, EveryKindOfPngAsSdlImageReadsIt) {
  // Declared outside the loop so that one directory serves all kinds and outlasts the reading of
  // each file.
  support::ScratchDir dir("web-libraries");
  for (const PngKind& kind : kKinds) {
    const std::string path = dir.path().string() + "/" + kind.name + ".png";
    WritePng(path, kind);
    ExpectSameImage(path);
  }
}

// Checks three things about a failed load: no surface, the exact error text, and a stream put back
// at its starting position.
TEST(PngImageLoader, ABrokenFileFailsAndLeavesTheStreamWhereItWas) {
  support::ScratchDir dir("web-libraries");
  const std::string path = dir.path().string() + "/cut.png";
  {
    // The ball image cut short in its pixel data.
    std::FILE* in = std::fopen("images/ball.png", "rb");
    ASSERT_NE(in, nullptr);
    std::vector<char> bytes(4096);
    // Shrinks the buffer to what was read, so the cut is half of real data: 2048 bytes when the
    // full 4096 were there.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size() / 2, out);
    std::fclose(out);
  }
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // Fixes the position that SDL_RWtell must report again after the failure.
  SDL_RWseek(file, 0, RW_SEEK_SET);
  EXPECT_EQ(PngImage::LoadPng(file), nullptr);
  // Must be checked before IMG_Load runs below, since that call fails too and sets the same SDL
  // error.
  EXPECT_STREQ(SDL_GetError(), "Error reading the PNG file.");
  EXPECT_EQ(SDL_RWtell(file), 0);
  SDL_RWclose(file);
  EXPECT_EQ(IMG_Load(path.c_str()), nullptr) << "SDL_image agrees the file is broken";
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

// The sizes the game's font cache opens.
std::vector<int> CacheSizes() {
  // Gives 26 sizes: each from 0 to 14, then the even ones from 16 to 36.
  std::vector<int> sizes;
  for (int size = 0; size <= 14; ++size) sizes.push_back(size);
  for (int size = 16; size <= 36; size += 2) sizes.push_back(size);
  return sizes;
}

// Opens the font in both libraries at each cache size and compares the line height, then each text
// in each colour. Where SDL_ttf gives no surface for a text, ours must give none either.
TEST(FreeTypeTextRenderer, EveryCacheSizeAndTextAsSdlTtfDrawsIt) {
  ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
  ASSERT_EQ(FreeTypeText::Init(), 0) << SDL_GetError();
  // Counts as the game draws them, and letters, signs, kerning pairs and
  // Latin-1 beyond ASCII besides.
  const char* const texts[] = {"0",  "1",     "7",       "10",      "11",      "42",           "375", "1234",
                               "5000", "98765", "-4",     "Tolvane", "AV To Wa", "(y) = [7]", "\xe9t\xe9 \xff",
                               " ", "|"};
  // The second colour has three different channels, so a swapped pair shows, and a nonzero fourth
  // byte, so any use of that byte shows as well.
  const SDL_Color colours[] = {{255, 0, 0, 0}, {12, 200, 99, 7}};
  for (int size : CacheSizes()) {
    TTF_Font* theirs = TTF_OpenFont("Fonts/IMPACT.TTF", size);
    // The test keeps no pointer to the stream and never closes it; the 1 stands where
    // TTF_OpenFontRW takes its freesrc flag.
    FreeTypeText::Font* ours = FreeTypeText::Open(SDL_RWFromFile("Fonts/IMPACT.TTF", "rb"), 1, size);
    ASSERT_NE(theirs, nullptr) << TTF_GetError();
    ASSERT_NE(ours, nullptr) << SDL_GetError();
    EXPECT_EQ(FreeTypeText::Height(ours), TTF_FontHeight(theirs)) << "size " << size;
    for (const char* text : texts) {
      for (const SDL_Color& colour : colours) {
        // The green value, 0 or 200, is enough to tell the two colours apart in a failure.
        SCOPED_TRACE("size " + std::to_string(size) + ", \"" + text + "\", colour " + std::to_string(colour.g));
        SDL_Surface* expected = TTF_RenderText_Blended(theirs, text, colour);
        SDL_Surface* actual = FreeTypeText::RenderBlended(ours, text, colour);
        ExpectSameSurface(expected, actual);
        SDL_FreeSurface(expected);
        SDL_FreeSurface(actual);
      }
    }
    // Both fonts are closed before the Quit calls after the loop, which shut down the libraries
    // they came from.
    TTF_CloseFont(theirs);
    FreeTypeText::Close(ours);
  }
  FreeTypeText::Quit();
  TTF_Quit();
}

// The page's copy of the font keeps only the digits and the minus
// (cmake/page_font.cmake): every count it can draw, at every size the cache
// opens, is the whole font's, every byte of the surface.
TEST(FreeTypeTextRenderer, ThePagesFontDrawsEveryCountAsTheWholeFont) {
  ASSERT_EQ(FreeTypeText::Init(), 0) << SDL_GetError();
  // Each digit and the minus alone, then runs that set neighbouring digits side by side in both
  // orders, so spacing is tested too, and the two ends of a 32-bit int.
  const char* const counts[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-",
                                "0123456789", "-9876543210", "11", "404", "2147483647", "-2147483648"};
  const SDL_Color red = {255, 0, 0, 0};
  for (int size : CacheSizes()) {
    FreeTypeText::Font* whole = FreeTypeText::Open(SDL_RWFromFile("Fonts/IMPACT.TTF", "rb"), 1, size);
    FreeTypeText::Font* page = FreeTypeText::Open(SDL_RWFromFile(TOLVANE_PAGE_FONT, "rb"), 1, size);
    ASSERT_NE(whole, nullptr) << SDL_GetError();
    // The path is a macro that the build has to define; it is printed because a font that was not
    // generated would fail here.
    ASSERT_NE(page, nullptr) << TOLVANE_PAGE_FONT << ": " << SDL_GetError();
    EXPECT_EQ(FreeTypeText::Height(page), FreeTypeText::Height(whole)) << "size " << size;
    for (const char* count : counts) {
      SCOPED_TRACE("size " + std::to_string(size) + ", \"" + count + "\"");
      // Both surfaces come from our renderer, with the whole font as the reference, so only the
      // font files can make them differ.
      SDL_Surface* expected = FreeTypeText::RenderBlended(whole, count, red);
      SDL_Surface* actual = FreeTypeText::RenderBlended(page, count, red);
      ExpectSameSurface(expected, actual);
      SDL_FreeSurface(expected);
      SDL_FreeSurface(actual);
    }
    FreeTypeText::Close(whole);
    FreeTypeText::Close(page);
  }
  FreeTypeText::Quit();
}

// Text.cpp refuses a font by these, before anything renders, so they must
// give the same verdict here: the shipped font, the two the game refuses for
// a 6 drawn left of its text, by its bearing and by kerning, and the one it
// refuses for an ascent thousands of pixels tall.
TEST(FreeTypeTextRenderer, GlyphMetricsAndKerningAsSdlTtfGivesThem) {
  ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
  ASSERT_EQ(FreeTypeText::Init(), 0) << SDL_GetError();
  const char* const files[] = {"Fonts/IMPACT.TTF", "tests/fuzz/corpus/font/digits-six-far-left.ttf",
                               "tests/fuzz/corpus/font/digits-kerned-back.ttf",
                               "tests/fuzz/corpus/font/digits-ascent-deep.ttf"};
  // Digits and the minus, plus letters that often kern. A font may lack some of them; their
  // metrics are still compared, but their kerning is skipped.
  const std::string glyphs = "0123456789-AVTo";
  for (const char* file : files) {
    for (int size : CacheSizes()) {
      SCOPED_TRACE(std::string(file) + " at size " + std::to_string(size));
      TTF_Font* theirs = TTF_OpenFont(file, size);
      FreeTypeText::Font* ours = FreeTypeText::Open(SDL_RWFromFile(file, "rb"), 1, size);
      ASSERT_NE(theirs, nullptr) << TTF_GetError();
      ASSERT_NE(ours, nullptr) << SDL_GetError();
      EXPECT_EQ(FreeTypeText::Ascent(ours), TTF_FontAscent(theirs));
      for (char p : glyphs) {
        // Filled in SDL_ttf's order: least and greatest x, least and greatest y, then the advance.
        int expected[5], actual[5];
        ASSERT_EQ(TTF_GlyphMetrics(theirs, p, &expected[0], &expected[1], &expected[2], &expected[3], &expected[4]), 0);
        ASSERT_EQ(FreeTypeText::GlyphMetrics(ours, p, &actual[0], &actual[1], &actual[2], &actual[3], &actual[4]), 0);
        EXPECT_TRUE(std::equal(expected, expected + 5, actual)) << "metrics of '" << p << "'";
        // SDL_ttf returns the glyph's index here, or 0 if the font has none, so one value serves
        // as both the test for presence and the argument for kerning.
        const int index = TTF_GlyphIsProvided(theirs, p);
        EXPECT_EQ(FreeTypeText::GlyphIndex(ours, p), index) << "index of '" << p << "'";
        // Goes through all 225 ordered pairs, since the kerning of "AV" need not equal that of
        // "VA".
        for (char g : glyphs) {
          const int next = TTF_GlyphIsProvided(theirs, g);
          if (index == 0 || next == 0) continue;  // the renderers kern only glyphs the font has
          // Both functions take glyph indices, not characters.
          EXPECT_EQ(FreeTypeText::KerningSize(ours, index, next), TTF_GetFontKerningSize(theirs, index, next))
              << "'" << p << "' then '" << g << "'";
        }
      }
      TTF_CloseFont(theirs);
      FreeTypeText::Close(ours);
    }
  }
  FreeTypeText::Quit();
  TTF_Quit();
}

// An empty text must give null from both renderers, so a caller can't count on having a surface to
// draw.
TEST(FreeTypeTextRenderer, AnEmptyTextRendersNothingAsSdlTtfDoes) {
  ASSERT_EQ(TTF_Init(), 0);
  ASSERT_EQ(FreeTypeText::Init(), 0);
  TTF_Font* theirs = TTF_OpenFont("Fonts/IMPACT.TTF", 24);
  FreeTypeText::Font* ours = FreeTypeText::Open(SDL_RWFromFile("Fonts/IMPACT.TTF", "rb"), 1, 24);
  EXPECT_EQ(TTF_RenderText_Blended(theirs, "", SDL_Color{255, 0, 0, 0}), nullptr);
  EXPECT_EQ(FreeTypeText::RenderBlended(ours, "", SDL_Color{255, 0, 0, 0}), nullptr);
  TTF_CloseFont(theirs);
  FreeTypeText::Close(ours);
  FreeTypeText::Quit();
  TTF_Quit();
}

// The image exists and can be read, so the failure comes from its contents and not from a missing
// file. Open returns null, which leaves no font to close.
TEST(FreeTypeTextRenderer, AFileThatIsNoFontFailsToOpen) {
  ASSERT_EQ(FreeTypeText::Init(), 0);
  EXPECT_EQ(FreeTypeText::Open(SDL_RWFromFile("images/ball.png", "rb"), 1, 24), nullptr);
  EXPECT_STREQ(SDL_GetError(), "Couldn't load font file");
  FreeTypeText::Quit();
}

}  // namespace
