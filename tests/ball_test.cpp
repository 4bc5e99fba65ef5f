// A ball's motion, its wall bounces, its drawing and the list of live balls.
//
// Expected values are written out from the rules: every formula in double
// from float inputs, rounded to float where stored.
#include "Graphics.h"
#include "ball.h"
#include "support/scratch.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using support::Rgb;

// Speeds after a new ball's first update.
const float kXs1 = static_cast<float>(4.0 * 0.9948);
const float kYs1 = static_cast<float>(-5.0 + 0.65);
const float kE = 0.65f;

float Bounce(float yspeed) { return static_cast<float>(-(double(yspeed) * double(kE))); }

class BallTest : public ::testing::Test {
protected:
  void TearDown() override { Ball::Delete(); }

  static Ball& NewBall(int mx, int my) {
    Ball::CreateOnClick(mx, my);
    return *Ball::vBall.back();
  }
  static void Step(Ball& ball) {
    ball.Update();
    ball.CheckWallCollision();
  }
};

struct State {
  float x, y, xspeed, yspeed;
};

void ExpectState(Ball& ball, const State& want) {
  EXPECT_EQ(BallProbe::x(ball), want.x);
  EXPECT_EQ(BallProbe::y(ball), want.y);
  EXPECT_EQ(BallProbe::xspeed(ball), want.xspeed);
  EXPECT_EQ(BallProbe::yspeed(ball), want.yspeed);
}

// ---------------------------------------------------------------------------
// Motion and walls over a ball's first frames
// ---------------------------------------------------------------------------

struct FramesCase {
  const char* name;
  int mx, my;
  int frames;
  State want;
  int drawnX, drawnY;
};

// How a case shows in test listings: by its name, the same in every build
// (GoogleTest would otherwise dump the struct's bytes, pointer included).
void PrintTo(const FramesCase& c, std::ostream* out) { *out << c.name; }

const float kXs2 = static_cast<float>(double(kXs1) * 0.9948);
const float kYs2 = static_cast<float>(double(kYs1) + 0.65);
const float kFloorYs2 = static_cast<float>(double(Bounce(kYs1)) + 0.65);

const FramesCase kFramesCases[] = {
    {"first frame in open space", 400, 300, 1,
     {static_cast<float>(400.0 + kXs1), static_cast<float>(300.0 + kYs1), kXs1, kYs1}, 403, 295},
    {"just clear of the floor", 400, 574, 1,
     {static_cast<float>(400.0 + kXs1), static_cast<float>(574.0 + kYs1), kXs1, kYs1}, 403, 569},
    {"below the floor line is placed on it", 400, 575, 1,
     {static_cast<float>(400.0 + kXs1), 570.0f, kXs1, Bounce(kYs1)}, 403, 570},
    {"placed on the floor again next frame", 400, 575, 2,
     {static_cast<float>(static_cast<float>(400.0 + kXs1) + double(kXs2)), 570.0f, kXs2,
      Bounce(kFloorYs2)},
     407, 570},
    {"past the right wall is placed at it", 767, 300, 1,
     {770.0f, static_cast<float>(300.0 + kYs1), -kXs1, kYs1}, 770, 295},
    {"just short of the right wall", 766, 300, 1,
     {static_cast<float>(766.0 + kXs1), static_cast<float>(300.0 + kYs1), kXs1, kYs1}, 769, 295},
    {"reaches the right wall next frame", 766, 300, 2,
     {770.0f, static_cast<float>(static_cast<float>(300.0 + kYs1) + double(kYs2)), -kXs2, kYs2},
     770, 291},
    {"left of the left wall is placed at it", -10, 300, 1,
     {0.0f, static_cast<float>(300.0 + kYs1), -kXs1, kYs1}, 0, 295},
    {"held at the left wall and turned back", -10, 300, 2,
     {0.0f, static_cast<float>(static_cast<float>(300.0 + kYs1) + double(kYs2)), kXs2, kYs2},
     0, 291},
};

class BallFrames : public BallTest, public ::testing::WithParamInterface<FramesCase> {};

TEST_P(BallFrames, MatchesTheRulesToTheBit) {
  const FramesCase& c = GetParam();
  Ball& ball = NewBall(c.mx, c.my);
  for (int frame = 0; frame < c.frames; ++frame) Step(ball);
  ExpectState(ball, c.want);
  EXPECT_EQ(ball.Getx(), c.drawnX);
  EXPECT_EQ(ball.Gety(), c.drawnY);
}

INSTANTIATE_TEST_SUITE_P(BallWalls, BallFrames, ::testing::ValuesIn(kFramesCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// The wall step alone, from a given state: placement is strict, the bounce
// inclusive, and no test looks at the direction of motion.
struct WallCase {
  const char* what;
  State before;
  State want;
};

const WallCase kWallCases[] = {
    {"exactly on the floor: reversed, not moved", {400, 570, 0, 3}, {400, 570, 0, Bounce(3)}},
    {"on the floor moving up: still bounced", {400, 570, 0, -2}, {400, 570, 0, Bounce(-2)}},
    {"below the floor: placed and bounced", {400, 570.5f, 0, 3}, {400, 570, 0, Bounce(3)}},
    {"just above the floor: untouched", {400, 569.99f, 0, 3}, {400, 569.99f, 0, 3}},
    {"exactly at the right wall", {770, 100, 2, 0}, {770, 100, -2, 0}},
    {"at the right wall moving away: still reversed", {770, 100, -2, 0}, {770, 100, 2, 0}},
    {"past the right wall", {771.25f, 100, 2, 0}, {770, 100, -2, 0}},
    {"exactly at the left wall", {0, 100, -2, 0}, {0, 100, 2, 0}},
    {"past the left wall", {-0.5f, 100, -2, 0}, {0, 100, 2, 0}},
    {"in a floor corner: both walls act", {-1, 571, -2, 3}, {0, 570, 2, Bounce(3)}},
    {"far above the window: no ceiling", {400, -5000, 0, -3}, {400, -5000, 0, -3}},
};

TEST_F(BallTest, WallStepFromGivenStates) {
  Ball& ball = NewBall(0, 0);
  for (const WallCase& c : kWallCases) {
    SCOPED_TRACE(c.what);
    BallProbe::x(ball) = c.before.x;
    BallProbe::y(ball) = c.before.y;
    BallProbe::xspeed(ball) = c.before.xspeed;
    BallProbe::yspeed(ball) = c.before.yspeed;
    ball.CheckWallCollision();
    ExpectState(ball, c.want);
  }
}

// ---------------------------------------------------------------------------
// A ball left alone
// ---------------------------------------------------------------------------

TEST_F(BallTest, LoneBallTouchesRightWallOnceThenSettlesOnTheFloor) {
  Ball& ball = NewBall(400, 300);
  int wallFrames = 0, firstWallFrame = 0, lastFrameOffFloor = 0;
  for (int frame = 1; frame <= 3000; ++frame) {
    const float before = BallProbe::xspeed(ball);
    Step(ball);
    if (before > 0 && BallProbe::xspeed(ball) < 0) {
      ++wallFrames;
      if (firstWallFrame == 0) firstWallFrame = frame;
    }
    if (BallProbe::y(ball) != 570.0f) lastFrameOffFloor = frame;
    ASSERT_LE(BallProbe::y(ball), 570.0f);
    ASSERT_GE(BallProbe::x(ball), 0.0f);
    ASSERT_LE(BallProbe::x(ball), 770.0f);
  }
  EXPECT_EQ(wallFrames, 1);
  EXPECT_EQ(firstWallFrame, 127);
  EXPECT_EQ(lastFrameOffFloor, 129) << "lies on the floor from its 130th frame on";
  EXPECT_EQ(ball.Getx(), 375);
  EXPECT_EQ(ball.Gety(), 570);
  // A lying ball keeps hopping by a hair: its speed cycles around the fixed
  // point of s -> -0.65 (s + 0.65), never 0.
  EXPECT_NEAR(BallProbe::yspeed(ball), -(0.65 * 0.65) / 1.65, 1e-6);
  EXPECT_NE(BallProbe::yspeed(ball), 0.0f);
}

TEST_F(BallTest, TopRowBallRisesSevenFramesThenFalls) {
  Ball& ball = NewBall(400, 0);
  float previous = BallProbe::y(ball);
  for (int frame = 1; frame <= 7; ++frame) {
    Step(ball);
    EXPECT_LT(BallProbe::y(ball), previous) << "frame " << frame;
    previous = BallProbe::y(ball);
  }
  EXPECT_NEAR(BallProbe::y(ball), -16.8f, 1e-4);
  EXPECT_EQ(ball.Gety(), -16) << "truncated toward zero, not floored";
  Step(ball);
  EXPECT_GT(BallProbe::y(ball), previous);
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

// Draw puts the image's top-left corner on the truncated position; an image
// whose pixels name their own coordinates shows exactly where it went.
TEST_F(BallTest, DrawsAtTheTruncatedPosition) {
  struct {
    float x, y;
    int px, py;
  } const cases[] = {{100.9f, 200.7f, 100, 200}, {-10.5f, -16.8f, -10, -16}, {785.2f, 590.0f, 785, 590}};
  Ball& ball = NewBall(0, 0);
  SDL_Surface* own = BallProbe::image(ball);
  SDL_Surface* marked = support::MakeCoordinateImage(30, 30);
  BallProbe::image(ball) = marked;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "at (" << c.x << ", " << c.y << ")");
    support::FillScreen({10, 20, 30});
    BallProbe::x(ball) = c.x;
    BallProbe::y(ball) = c.y;
    ball.Draw();
    // A visible pixel inside the image and one just outside its left edge.
    const int sx = std::clamp(c.px + 5, 0, 799), sy = std::clamp(c.py + 5, 0, 599);
    EXPECT_EQ(support::PixelAt(sx, sy), support::CoordinateColour(sx - c.px, sy - c.py));
    if (c.px > 0) {
      EXPECT_EQ(support::PixelAt(c.px - 1, sy), (Rgb{10, 20, 30}));
    }
  }
  BallProbe::image(ball) = own;
  SDL_FreeSurface(marked);
}

// ---------------------------------------------------------------------------
// The list of live balls
// ---------------------------------------------------------------------------

TEST_F(BallTest, CreateOnClickAppendsInOrderWithStartState) {
  NewBall(10, 20);
  NewBall(-3, 700);
  ASSERT_EQ(Ball::vBall.size(), 2u);
  ExpectState(*Ball::vBall[0], {10, 20, 4, -5});
  ExpectState(*Ball::vBall[1], {-3, 700, 4, -5});
  EXPECT_EQ(BallProbe::mass(*Ball::vBall[0]), 5.0f);
  EXPECT_NE(BallProbe::image(*Ball::vBall[0]), BallProbe::image(*Ball::vBall[1]))
      << "every ball owns its own image";
}

// Each ball's image is held twice for the test, so Delete's release shows up
// as the count dropping by exactly one instead of the surface vanishing.
TEST_F(BallTest, DeleteReleasesEveryImageExactlyOnce) {
  std::vector<SDL_Surface*> images;
  for (int i = 0; i < 5; ++i) {
    images.push_back(BallProbe::image(NewBall(i * 40, 100)));
    ++images.back()->refcount;
  }
  Ball::Delete();
  EXPECT_TRUE(Ball::vBall.empty());
  for (SDL_Surface* image : images) {
    EXPECT_EQ(image->refcount, 1);
    SDL_FreeSurface(image);
  }
  Ball::Delete();  // an empty list: nothing to do
  EXPECT_TRUE(Ball::vBall.empty());
  NewBall(1, 2);
  EXPECT_EQ(Ball::vBall.size(), 1u);
}

// Run from a directory without the ball image: the click's ball cannot be
// built, the error names the file, and the list is left as it was.
TEST_F(BallTest, MissingImageThrowsAndLeavesTheListUnchanged) {
  NewBall(5, 5);
  const support::ScratchDir scratch("tolvane-ball");
  {
    const support::WorkingDirectory inside(scratch.path());
    try {
      Ball::CreateOnClick(50, 50);
      ADD_FAILURE() << "expected Graphics::AssetError";
    } catch (const Graphics::AssetError& error) {
      EXPECT_NE(std::string(error.what()).find("images/ball.png"), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find(scratch.path().string()), std::string::npos) << error.what();
    }
  }
  ASSERT_EQ(Ball::vBall.size(), 1u);
  ExpectState(*Ball::vBall[0], {5, 5, 4, -5});
}

}  // namespace
