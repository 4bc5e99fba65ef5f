// End to end, the balls: dropped from the pointer by a left click, falling
// as the physics says, cleared by a right click, and hundreds heaped up.
#include "e2e/e2e.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace e2e {
namespace {

using EndToEndBalls = EndToEnd;

TEST_F(EndToEndBalls, LeftClickDropsABallFromThePointerThatFallsToTheFloor) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  const Point drop{200, 150};
  MovePointer(drop);
  Click(1);
  MovePointer({700, 40});  // out of the ball's way
  // The ball reaches the floor some 36 frames after the click and bounces
  // there for about a hundred more. A loaded machine may take only a shot or
  // two during the fall, so the sightings go on through the bounces: three
  // places, the last on the floor, or the ball at rest, whichever comes first.
  const std::vector<Point> path = DrawnPath(drop.x, drop.y, 400);
  std::vector<Point> seen;
  xsession::WaitUntil(
      [&] {
        const std::vector<Point> balls = BallsIn(Shot());
        if (balls.size() == 1 && (seen.empty() || seen.back() != balls[0])) seen.push_back(balls[0]);
        if (seen.empty()) return false;
        return (seen.size() >= 3 && seen.back().y == 570) || seen.back() == path.back();
      },
      kReactLimit);
  ASSERT_GE(seen.size(), 3u) << "the ball was seen in too few places to tell how it moves";
  EXPECT_EQ(seen.back().y, 570) << "the ball never reached the floor; last seen at " << seen.back();
  // Each sighting is a later frame of the ball's path than the one before.
  auto from = path.begin();
  for (const Point& p : seen) {
    const auto at = std::find(from, path.end(), p);
    ASSERT_NE(at, path.end()) << "ball seen at " << p << ", on no frame of its path after frame "
                              << (from - path.begin()) << " (first sighting " << seen.front() << ")";
    from = at;
  }
}

TEST_F(EndToEndBalls, RightClickClearsEveryBall) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  const Point rest{700, 40};
  for (const Point drop : {Point{150, 200}, Point{500, 250}}) {
    MovePointer(drop);
    Click(1);
  }
  MovePointer(rest);
  std::vector<Point> balls;
  xsession::WaitUntil([&] { return (balls = BallsIn(Shot())).size() == 2; }, kReactLimit);
  ASSERT_EQ(balls.size(), 2u) << "two clicks, two balls";

  Click(3);
  Picture shot;
  xsession::WaitUntil(
      [&] {
        shot = Shot();
        return BallsIn(shot).empty() &&
               BackgroundOutside(shot, {kCountBox, PointerBox(rest)}, support::Evidence::kNone);
      },
      kReactLimit);
  EXPECT_TRUE(BallsIn(shot).empty());
  EXPECT_TRUE(BackgroundOutside(shot, {kCountBox, PointerBox(rest)}));
}

TEST_F(EndToEndBalls, ClicksWhileTheBallImageIsGoneMakeNoBallAndOneComplaint) {
  AssetCopy assets;
  ASSERT_NO_FATAL_FAILURE(Launch(assets.dir().string()));
  const fs::path ball = assets.dir() / "images" / "ball.png";
  const Point rest{700, 40};
  support::FileAside away(ball);
  for (const Point drop : {Point{100, 300}, Point{300, 300}}) {
    MovePointer(drop);
    Click(1);
  }
  // Events are handled in order: once a frame shows the pointer moved on,
  // both clicks have been dealt with.
  ASSERT_NO_FATAL_FAILURE(MovePointerAndWait(rest));
  EXPECT_TRUE(BallsIn(Shot()).empty());
  EXPECT_TRUE(program_->Running());
  const std::vector<std::string> lines = xsession::Lines(program_->Stderr());
  ASSERT_EQ(lines.size(), 1u) << program_->Stderr();
  EXPECT_NE(lines[0].find("images/ball.png"), std::string::npos) << lines[0];

  away.Restore();
  MovePointer({500, 300});
  Click(1);
  MovePointer(rest);
  std::vector<Point> balls;
  xsession::WaitUntil([&] { return !(balls = BallsIn(Shot())).empty(); }, kReactLimit);
  ASSERT_EQ(balls.size(), 1u) << "the image is back: a click makes a ball again";
  EXPECT_GT(balls[0].x, 500);

  EXPECT_EQ(xsession::Lines(program_->Stderr()).size(), 1u) << program_->Stderr();
  ASSERT_NO_FATAL_FAILURE(EscapeEndsTheGame());
}

// Enough balls for the game to draw them on a second thread, each dropped at
// a place of its own.
TEST_F(EndToEndBalls, SixHundredBallsHeapUpOnTheFloorAndTheGameStillQuitsCleanly) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  const xsession::Geometry g = xsession::WindowGeometry(display_, window_);
  for (int burst = 0; burst < 12; ++burst) {
    std::vector<std::string> clicks;
    for (int k = burst * 50; k < (burst + 1) * 50; ++k) {
      // xdotool pauses 100 ms after each click unless told otherwise.
      clicks.insert(clicks.end(), {"mousemove", std::to_string(g.x + 20 + (k * 37) % 740),
                                   std::to_string(g.y + 60 + (k * 53) % 300), "click", "--delay", "1", "1"});
    }
    xsession::Xdotool(clicks);
  }
  MovePointer({780, 30});

  // Six hundred balls cover the floor from wall to wall.
  const int floorRow = kHeight - 15;
  auto covered = [&] {
    const Picture shot = Shot();
    int balls = 0;
    for (int x = 0; x < kWidth; ++x) balls += !xsession::SameColour(shot.At(x, floorRow), Background().At(x, floorRow));
    return balls;
  };
  int seen = 0;
  xsession::WaitUntil([&] { return (seen = covered()) > kWidth * 9 / 10; }, kStartLimit);
  EXPECT_GT(seen, kWidth * 9 / 10) << "pixels of the floor row covered by balls";

  ASSERT_NO_FATAL_FAILURE(EscapeEndsTheGame());
  EXPECT_EQ(program_->Stderr(), "");
}

}  // namespace
}  // namespace e2e
