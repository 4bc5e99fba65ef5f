// Images with alpha are drawn from run-length encoded copies: the display
// must show exactly what drawing the plain per-pixel-alpha images shows.
#include "Graphics.h"
#include "ball.h"
#include "frame.h"
#include "support/evidence.h"
#include "support/support.h"
#include "system/png_file.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The display as it is shown: red, green and blue. Its fourth byte is never
// shown, and the encoded blit may leave it otherwise than the plain one.
support::Frame ShownFrame() {
  SDL_Surface* screen = Graphics::screen;
  support::Frame frame{screen->w, screen->h, {}};
  SDL_LockSurface(screen);
  for (int y = 0; y < screen->h; ++y) {
    const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(screen->pixels) + y * screen->pitch);
    for (int x = 0; x < screen->w; ++x) {
      Uint8 r, g, b;
      SDL_GetRGB(row[x], screen->format, &r, &g, &b);
      frame.rgb.push_back(std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b);
    }
  }
  SDL_UnlockSurface(screen);
  return frame;
}

::testing::AssertionResult SameFrame(const support::Frame& encoded, const support::Frame& plain) {
  const auto at = std::mismatch(encoded.rgb.begin(), encoded.rgb.end(), plain.rgb.begin());
  if (at.first == encoded.rgb.end()) return ::testing::AssertionSuccess();
  const long i = at.first - encoded.rgb.begin();
  return ::testing::AssertionFailure()
         << "the encoded images' pixel (" << i % encoded.width << ", " << i / encoded.width << ") is " << std::hex
         << *at.first << ", the plain images' " << *at.second << std::dec << "; "
         << support::SaveEvidence("encoded", plain, encoded);
}

// An image converted for the display as the program converted images before
// it encoded them: plain per-pixel alpha.
SDL_Surface* PlainImage(const std::string& filename) {
  SDL_Surface* file = Png::Read(filename);
  if (file == nullptr) return nullptr;
  SDL_Surface* converted = SDL_DisplayFormatAlpha(file);
  SDL_FreeSurface(file);
  return converted;
}

// Classic SDL says in a surface's flags that it is encoded. The SDL 2-based
// layer (which calls itself 1.2.50 and up) encodes inside SDL 2 and never
// says so, so there only the pixels can be checked.
bool FlagsShowEncoding() { return SDL_Linked_Version()->patch < 50; }

bool Encoded(const SDL_Surface* image) { return !FlagsShowEncoding() || (image->flags & SDL_RLEACCEL) != 0; }

// The background, then every ball in list order, as the frame draws them.
void DrawScene(SDL_Surface* background) {
  support::FillScreen({40, 60, 90});
  Graphics::DrawImage(background, 0, 0);
  for (Ball* ball : Ball::vBall) ball->Draw();
}

TEST(EncodedImages, EveryLoadedImageIsEncodedForTheDisplay) {
  for (const char* name : {"images/ball.png", "images/cursor.png", "images/background.png"}) {
    SCOPED_TRACE(name);
    SDL_Surface* image = Graphics::LoadOrThrow(name);
    EXPECT_NE(image->flags & SDL_SRCALPHA, 0u) << "blended by its alpha";
    Graphics::DrawImage(image, 10, 10);  // SDL encodes at the first blit
    EXPECT_TRUE(Encoded(image)) << "run-length encoded";
    SDL_FreeSurface(image);
  }
}

// Overlapping balls, with their soft edges over each other and over the
// background, in a shower and in a heap: every pixel shown must be what the
// plain images give, on either SDL runtime.
TEST(EncodedImages, AHeapOfBallsShowsWhatPlainImagesShow) {
  SDL_Surface* const background = Graphics::LoadOrThrow("images/background.png");
  SDL_Surface* const plainBall = PlainImage("images/ball.png");
  SDL_Surface* const plainBackground = PlainImage("images/background.png");
  ASSERT_NE(plainBall, nullptr);
  ASSERT_NE(plainBackground, nullptr);
  DrawScene(background);
  const support::Frame empty = ShownFrame();
  for (int k = 0; k < 1500; ++k) Ball::CreateOnClick((k * 37) % 771, (k * 53) % 400);
  int frame = 0;
  for (int settled : {20, 400}) {
    SCOPED_TRACE(::testing::Message() << "after " << settled << " frames");
    for (; frame < settled; ++frame) ProgramBallPass();
    DrawScene(background);
    const support::Frame encoded = ShownFrame();
    std::vector<SDL_Surface*> own;
    for (Ball* ball : Ball::vBall) {
      own.push_back(BallProbe::image(*ball));
      BallProbe::image(*ball) = plainBall;
    }
    DrawScene(plainBackground);
    const support::Frame plain = ShownFrame();
    for (std::size_t i = 0; i < own.size(); ++i) BallProbe::image(*Ball::vBall[i]) = own[i];
    EXPECT_TRUE(Encoded(BallProbe::image(*Ball::vBall.front()))) << "the balls were drawn encoded";
    EXPECT_TRUE(SameFrame(encoded, plain));
    EXPECT_NE(encoded.rgb, empty.rgb) << "no ball was drawn";
  }
  Ball::Delete();
  SDL_FreeSurface(plainBackground);
  SDL_FreeSurface(plainBall);
  SDL_FreeSurface(background);
}

}  // namespace
