// The main loop's frame, driven headless: events go into SDL's real queue and
// the frame runs exactly as in the program.
#include "support/frames.h"
#include "support/scratch.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using support::Rgb;

const float kXs1 = static_cast<float>(4.0 * 0.9948);
const float kYs1 = static_cast<float>(-5.0 + 0.65);

using frames::Button;
using frames::Key;
using frames::Motion;
using frames::Quit;

class MainLoop : public frames::FrameTest {
protected:
  static void Push(SDL_Event e) { ASSERT_TRUE(FrameTest::Push(e)); }
};

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------

TEST_F(MainLoop, LeftPressBeforeAnyMotionDropsABallAtTheOrigin) {
  Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 300, 200));
  Drain();
  ASSERT_EQ(Ball::vBall.size(), 1u);
  EXPECT_EQ(BallProbe::x(*Ball::vBall[0]), 0.0f) << "the press's own coordinates are not read";
  EXPECT_EQ(BallProbe::y(*Ball::vBall[0]), 0.0f);
}

TEST_F(MainLoop, BallsGoWhereTheLastMotionLeftThePointer) {
  Push(Motion(10, 20));
  Push(Motion(400, 300));
  Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
  Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
  Drain();
  EXPECT_EQ(cursor->GetX(), 400);
  EXPECT_EQ(cursor->GetY(), 300);
  ASSERT_EQ(Ball::vBall.size(), 2u);
  for (Ball* ball : Ball::vBall) {
    EXPECT_EQ(BallProbe::x(*ball), 400.0f);
    EXPECT_EQ(BallProbe::y(*ball), 300.0f);
  }
}

// Presses act in queue order within one drain.
TEST_F(MainLoop, LeftAndRightPressesActInQueueOrder) {
  struct {
    const char* what;
    std::vector<Uint8> buttons;
    size_t balls;
  } const cases[] = {
      {"left then right", {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT}, 0},
      {"right then left", {SDL_BUTTON_RIGHT, SDL_BUTTON_LEFT}, 1},
      {"right with no balls", {SDL_BUTTON_RIGHT}, 0},
      {"three lefts, right, left", {1, 1, 1, 3, 1}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ball::Delete();
    for (Uint8 b : c.buttons) Push(Button(SDL_MOUSEBUTTONDOWN, b));
    Drain();
    EXPECT_EQ(Ball::vBall.size(), c.balls);
    EXPECT_TRUE(Running);
  }
}

TEST_F(MainLoop, OtherInputChangesNothing) {
  Push(Motion(50, 60));
  Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
  Drain();
  ASSERT_EQ(Ball::vBall.size(), 1u);
  const SDL_Event ignored[] = {
      Key(SDL_KEYDOWN, SDLK_SPACE),       Key(SDL_KEYDOWN, SDLK_q),
      Key(SDL_KEYUP, SDLK_ESCAPE),        Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE),
      Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_WHEELUP),
      Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_WHEELDOWN),
      Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT),
  };
  for (const SDL_Event& e : ignored) Push(e);
  Drain();
  EXPECT_TRUE(Running);
  EXPECT_EQ(Ball::vBall.size(), 1u);
  EXPECT_EQ(cursor->GetX(), 50);
  EXPECT_EQ(cursor->GetY(), 60);
}

TEST_F(MainLoop, EscapeAndCloseRequestEachStopTheLoop) {
  for (const SDL_Event& e : {Key(SDL_KEYDOWN, SDLK_ESCAPE), Quit()}) {
    Running = true;
    Push(e);
    Drain();
    EXPECT_FALSE(Running) << "event type " << int(e.type);
  }
}

// A quit request lets its frame finish: a press queued behind it still makes
// a ball, which is moved and drawn in that last frame.
TEST_F(MainLoop, PressQueuedAfterEscapeStillMakesAndDrawsItsBall) {
  Push(Motion(200, 300));
  Push(Key(SDL_KEYDOWN, SDLK_ESCAPE));
  Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
  Push(Motion(700, 100));  // keep the pointer image off the ball
  Frame();
  EXPECT_FALSE(Running);
  ASSERT_EQ(Ball::vBall.size(), 1u);
  Ball& ball = *Ball::vBall[0];
  EXPECT_EQ(BallProbe::x(ball), static_cast<float>(200.0 + kXs1));
  EXPECT_EQ(BallProbe::y(ball), static_cast<float>(300.0 + kYs1));
  SDL_Surface* image = BallProbe::image(ball);
  EXPECT_EQ(support::PixelAt(ball.Getx() + 15, ball.Gety() + 15), support::PixelAt(15, 15, image));
}

// ---------------------------------------------------------------------------
// What a frame draws, and in which order
// ---------------------------------------------------------------------------

// The background is the only clearing: whatever the last frame left is gone.
TEST_F(MainLoop, FrameStartsFromTheBackground) {
  support::FillScreen({255, 0, 255});
  Push(Motion(700, 500));
  Frame();
  for (auto [x, y] : {std::pair{400, 300}, {799, 599}, {100, 590}}) {
    EXPECT_EQ(support::PixelAt(x, y), support::PixelAt(x, y, Background)) << x << "," << y;
  }
}

// A ball is drawn where its own wall step left it, in the same frame: at
// x = -10 the move alone would draw it at column -6, the wall puts it at 0.
TEST_F(MainLoop, BallIsDrawnAfterItsMoveAndWallStep) {
  Ball::CreateOnClick(-10, 300);
  Ball& ball = *Ball::vBall[0];
  SDL_Surface* own = BallProbe::image(ball);
  BallProbe::image(ball) = support::MakeCoordinateImage(30, 30);
  Push(Motion(700, 100));
  Frame();
  EXPECT_EQ(BallProbe::x(ball), 0.0f);
  const int row = ball.Gety() + 10;
  EXPECT_EQ(support::PixelAt(0, row), support::CoordinateColour(0, 10));
  SDL_FreeSurface(BallProbe::image(ball));
  BallProbe::image(ball) = own;
}

// Balls are drawn in list order, the newest on top; the pointer image covers
// them both.
TEST_F(MainLoop, NewestBallOnTopAndPointerOverBalls) {
  Push(Motion(300, 300));
  Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
  Push(Motion(310, 300));
  Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
  Drain();
  ASSERT_EQ(Ball::vBall.size(), 2u);
  SDL_Surface* owns[2];
  for (int i = 0; i < 2; ++i) {
    owns[i] = BallProbe::image(*Ball::vBall[i]);
    BallProbe::image(*Ball::vBall[i]) = support::MakeCoordinateImage(30, 30);
  }
  // Paint the older ball flat, so the two can be told apart where they overlap.
  SDL_FillRect(BallProbe::image(*Ball::vBall[0]), nullptr, 0);
  Push(Motion(700, 100));
  Frame();
  Ball& newer = *Ball::vBall[1];
  const int ox = newer.Getx() + 2, oy = newer.Gety() + 2;  // inside both balls
  EXPECT_EQ(support::PixelAt(ox, oy), support::CoordinateColour(ox - newer.Getx(), oy - newer.Gety()));

  // Now put the pointer on that same spot: its hot-spot pixel covers the ball.
  Push(Motion(ox, oy));
  Frame();
  SDL_Surface* pointer = Graphics::Load("images/cursor.png");
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(support::PixelAt(ox, oy), support::PixelAt(0, 0, pointer));
  SDL_FreeSurface(pointer);
  for (int i = 0; i < 2; ++i) {
    SDL_FreeSurface(BallProbe::image(*Ball::vBall[i]));
    BallProbe::image(*Ball::vBall[i]) = owns[i];
  }
}

// ---------------------------------------------------------------------------
// The ball image going away while the program runs
// ---------------------------------------------------------------------------

// Run from a scratch copy of the images: with the ball image gone, clicks make
// no ball and say so once; once it is back, clicks work again.
TEST_F(MainLoop, MissingBallImageCostsTheClickNotTheProgram) {
  const support::ScratchDir scratch("tolvane-loop");
  std::filesystem::create_directories(scratch.path() / "images");
  std::filesystem::copy_file("images/ball.png", scratch.path() / "images/ball.png");
  const support::WorkingDirectory inside(scratch.path());
  support::FileAside away("images/ball.png");

  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
  Frame();
  const std::string first = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Running);
  EXPECT_TRUE(Ball::vBall.empty());
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1) << first;
  EXPECT_NE(first.find("images/ball.png"), std::string::npos) << first;

  away.Restore();
  ::testing::internal::CaptureStderr();
  Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
  Frame();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Ball::vBall.size(), 1u);
}

}  // namespace
