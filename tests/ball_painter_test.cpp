// The second thread that draws the balls of a frame: it must draw exactly
// what drawing each ball in its turn draws.
#include "Graphics.h"
#include "ball.h"
#include "frame.h"
#include "pass/ball_painter.h"
#include "shared/all_pairs.h"
#include "support/evidence.h"
#include "support/support.h"
#include "system/hardware_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Every ball's four floats, as bits.
std::vector<std::uint32_t> Floats() {
  std::vector<std::uint32_t> bits;
  for (Ball* b : Ball::vBall) {
    for (float f : {BallProbe::x(*b), BallProbe::y(*b), BallProbe::xspeed(*b), BallProbe::yspeed(*b)}) {
      bits.push_back(Bits(f));
    }
  }
  return bits;
}

void SetFloats(const std::vector<std::uint32_t>& bits) {
  for (std::size_t i = 0; i < Ball::vBall.size(); ++i) {
    Ball& b = *Ball::vBall[i];
    float* fields[] = {&BallProbe::x(b), &BallProbe::y(b), &BallProbe::xspeed(b), &BallProbe::yspeed(b)};
    for (int k = 0; k < 4; ++k) std::memcpy(fields[k], &bits[4 * i + k], sizeof(float));
  }
}

std::vector<std::uint32_t> ScreenPixels() {
  SDL_Surface* screen = Graphics::screen;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(screen->w) * screen->h);
  SDL_LockSurface(screen);
  for (int y = 0; y < screen->h; ++y) {
    std::memcpy(&pixels[static_cast<std::size_t>(y) * screen->w],
                static_cast<const Uint8*>(screen->pixels) + y * screen->pitch, screen->w * 4u);
  }
  SDL_UnlockSurface(screen);
  return pixels;
}

// The display's pixels as plain colours.
support::Frame AsFrame(const std::vector<std::uint32_t>& pixels) {
  const SDL_PixelFormat* format = Graphics::screen->format;
  support::Frame frame{Graphics::screen->w, Graphics::screen->h, {}};
  for (std::uint32_t pixel : pixels) {
    Uint8 r, g, b;
    SDL_GetRGB(pixel, const_cast<SDL_PixelFormat*>(format), &r, &g, &b);
    frame.rgb.push_back(std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b);
  }
  return frame;
}

// Where two frames first differ, or nothing; a difference leaves both frames
// and their difference behind unless told not to.
::testing::AssertionResult SameFrame(const std::vector<std::uint32_t>& ours,
                                     const std::vector<std::uint32_t>& plain,
                                     support::Evidence evidence = support::Evidence::kSave) {
  const auto at = std::mismatch(ours.begin(), ours.end(), plain.begin());
  if (at.first == ours.end()) return ::testing::AssertionSuccess();
  const long i = at.first - ours.begin();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "pixels differ from (" << i % Graphics::screen->w << ", " << i / Graphics::screen->w
          << ") on: " << std::hex << *at.first << " against " << *at.second << std::dec;
  if (evidence == support::Evidence::kSave) {
    failure << "; " << support::SaveEvidence("frame", AsFrame(plain), AsFrame(ours));
  }
  return failure;
}

// With many balls a second thread draws them, over the background, while
// the collisions go on. The frame must come out as the all-pairs pass draws
// it, the background and then each ball in its turn, pixel for pixel,
// whether the thread draws or not: balls overlap everywhere here, so drawing
// any of them out of order, too late or not at all shows, and so does the
// background drawn over them or not at all. The same frames run with the
// thread forced on and forced off, and each run says whether the thread
// really drew; then with the pass on two threads, drawing while either
// waits for the other, and, as on a machine of four hardware threads, with
// a third drawing. Checked on falling balls and on a heap, and on a list
// shorter than one batch handed to the thread.
TEST(DrawnAlongside, FrameMatchesTheAllPairsPassDrawingEachBallInTurn) {
  struct Way {
    const char* name;
    std::size_t minimum;  // list size from which the thread draws
    PassThreads pass;
    unsigned hardwareThreads;
    bool apart;
  };
  const Way ways[] = {
      {"thread forced on", 0, PassThreads::kOne, 2, true},
      {"thread forced off", BallPainter::kNever, PassThreads::kOne, 2, false},
      {"pass on two threads", 0, PassThreads::kTwo, 2, false},
      {"pass on two threads, drawing on a third", 0, PassThreads::kTwo, 4, true},
  };
  const support::Rgb ground{40, 60, 90};
  SDL_Surface* const background = Graphics::LoadOrThrow("images/background.png");
  for (const int n : {1500, 100}) {
    for (int k = 0; k < n; ++k) Ball::CreateOnClick((k * 37) % 771, (k * 53) % 400);
    int frame = 0;
    for (int settled : {20, 400}) {
      if (n < 1500 && settled > 20) break;
      for (; frame < settled; ++frame) ProgramBallPass();
      const std::vector<std::uint32_t> start = Floats();
      support::FillScreen(ground);
      Graphics::DrawImage(background, 0, 0);
      const std::vector<std::uint32_t> empty = ScreenPixels();
      support::FillScreen(ground);
      DrawInTurn inTurn;
      inTurn.Backdrop(background);
      AllPairsPass(inTurn);
      const std::vector<std::uint32_t> plain = ScreenPixels(), plainFloats = Floats();
      for (const Way& way : ways) {
        SCOPED_TRACE(::testing::Message() << way.name << ", " << n << " balls after " << settled << " frames");
        BallPainter painter(way.minimum);
        SetFloats(start);
        support::FillScreen(ground);
        painter.Backdrop(background);
        AssumeHardwareThreads(way.hardwareThreads);
        BallPass(painter, way.pass);
        AssumeHardwareThreads(0);
        EXPECT_EQ(painter.PassesApart(), way.apart ? 1 : 0) << "whether a thread of its own drew";
        const BallPassCounts counts = LastBallPassCounts();
        EXPECT_EQ(counts.waited + counts.unhindered, way.pass == PassThreads::kTwo ? n : 0)
            << "whether the pass took two threads";
        const std::vector<std::uint32_t> ours = ScreenPixels();
        EXPECT_TRUE(SameFrame(ours, plain));
        EXPECT_EQ(Floats(), plainFloats);
        EXPECT_FALSE(SameFrame(ours, empty, support::Evidence::kNone)) << "nothing was drawn";
      }
    }
    Ball::Delete();
  }
  SDL_FreeSurface(background);
}

const support::Rgb kGround{40, 60, 90};

// The frame of a pass that draws each ball in its turn, over a plain fill.
// The balls are then put back as they were and the screen filled again, for
// the pass under test.
std::vector<std::uint32_t> InTurnFrame() {
  const std::vector<std::uint32_t> start = Floats();
  support::FillScreen(kGround);
  DrawInTurn inTurn;
  BallPass(inTurn);
  const std::vector<std::uint32_t> plain = ScreenPixels();
  SetFloats(start);
  support::FillScreen(kGround);
  return plain;
}

// On a screen SDL must lock (a hardware surface, as a framebuffer console may
// give), every blit locks it, so no second thread may blit: the decision
// follows SDL_MUSTLOCK, and a pass onto such a screen is drawn in turn. The
// stand-in is a copy of the screen flagged as hardware, which is what
// SDL_MUSTLOCK reads of a real one.
TEST(DrawnAlongside, NeverOntoAScreenThatMustBeLocked) {
  SDL_Surface* const display = Graphics::screen;
  ASSERT_TRUE(BallPainter::MayDrawApart(display)) << "the dummy screen needs no lock";
  EXPECT_FALSE(BallPainter::MayDrawApart(nullptr));
  SDL_Surface* const locked = SDL_ConvertSurface(display, display->format, SDL_SWSURFACE);
  ASSERT_NE(locked, nullptr) << SDL_GetError();
  locked->flags |= SDL_HWSURFACE;
  ASSERT_TRUE(SDL_MUSTLOCK(locked));
  EXPECT_FALSE(BallPainter::MayDrawApart(locked));

  for (int k = 0; k < 600; ++k) Ball::CreateOnClick((k * 37) % 771, (k * 53) % 400);
  const std::vector<std::uint32_t> plain = InTurnFrame();
  Graphics::screen = locked;
  support::FillScreen(kGround);
  BallPainter painter(0);
  BallPass(painter);
  const std::vector<std::uint32_t> ours = ScreenPixels();
  Graphics::screen = display;
  EXPECT_EQ(painter.PassesApart(), 0) << "a second thread drew onto a screen that must be locked";
  EXPECT_TRUE(SameFrame(ours, plain));
  locked->flags &= ~SDL_HWSURFACE;
  SDL_FreeSurface(locked);
  Ball::Delete();
}

// What draws the balls and throws once it has drawn `failAt` of them, as a
// failed allocation inside the pass would.
class FailingDrawer final : public BallDrawer {
public:
  FailingDrawer(BallDrawer& drawer, int failAt) : drawer(drawer), failAt(failAt) {}
  void Begin(const std::vector<Ball*>& list, PassThreads pass) override { drawer.Begin(list, pass); }
  void Ready(int index) override {
    drawer.Ready(index);
    if (index == failAt) throw std::bad_alloc();
  }
  void End() override { drawer.End(); }

private:
  BallDrawer& drawer;
  const int failAt;
};

// A pass that fails half way through ends its drawing thread on the way out:
// otherwise the thread would wait forever for the rest of the balls, and the
// next pass, starting a thread of its own in its place, would end the
// program. The next pass then draws its frame as ever.
TEST(DrawnAlongside, APassThatFailsHalfWayLeavesThePainterReadyForTheNext) {
  for (int k = 0; k < 1500; ++k) Ball::CreateOnClick((k * 37) % 771, (k * 53) % 400);
  BallPainter painter(0);
  FailingDrawer failing(painter, 700);
  EXPECT_THROW(BallPass(failing), std::bad_alloc);
  EXPECT_EQ(painter.PassesApart(), 1);

  const std::vector<std::uint32_t> plain = InTurnFrame();
  BallPass(painter);
  EXPECT_EQ(painter.PassesApart(), 2) << "the second pass was not drawn apart";
  EXPECT_TRUE(SameFrame(ScreenPixels(), plain));
  Ball::Delete();
}

}  // namespace
