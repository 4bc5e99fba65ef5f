// A long run in process: 100,000 frames, exactly as the program runs them but
// unpaced, with balls dropped and cleared at random moments. No ball may ever
// hold a NaN or an infinity or leave the box its wall step keeps it in, and
// memory must not grow.
#include "ball.h"
#include "frames.h"
#include "heap.h"
#include "support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

using frames::Motion;
using frames::Press;

class Soak : public frames::FrameTest {};

TEST_F(Soak, HundredThousandFramesWithBallsDroppedAndClearedAtRandom) {
  constexpr int kFrames = 100000;
  constexpr int kDropOneIn = 30;      // frames; some 3,300 drops in all
  constexpr int kClearOneIn = 12000;  // frames; besides a clear whenever the crowd reaches kCrowd
  constexpr std::size_t kCrowd = 400;
  // After the first tenth of the run everything kept on purpose exists (the
  // grid, the list's capacity, the glyphs of every digit); from then on a
  // cleared window must hold what it held then. Losing one ball's image
  // (some 4 KB) per ten clears would exceed this.
  constexpr std::size_t kBound = 16 * 1024;

  std::mt19937 random(20240611);

  int drops = 0, clears = 0;
  std::size_t most = 0;
  std::size_t level = 0, resident_level = 0;
  const auto started = std::chrono::steady_clock::now();
  for (int frame = 0; frame < kFrames; ++frame) {
    if (random() % kDropOneIn == 0) {
      ASSERT_TRUE(Push(Motion(static_cast<int>(random() % 800), static_cast<int>(random() % 600))));
      ASSERT_TRUE(Push(Press(SDL_BUTTON_LEFT)));
      ++drops;
    }
    if (Ball::vBall.size() >= kCrowd || random() % kClearOneIn == 0) {
      ASSERT_TRUE(Push(Press(SDL_BUTTON_RIGHT)));
      ++clears;
    }
    Frame();
    ASSERT_TRUE(Running);
    most = std::max(most, Ball::vBall.size());

    for (std::size_t i = 0; i < Ball::vBall.size(); ++i) {
      Ball& b = *Ball::vBall[i];
      const float x = BallProbe::x(b), y = BallProbe::y(b);
      const float xs = BallProbe::xspeed(b), ys = BallProbe::yspeed(b);
      const bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(xs) && std::isfinite(ys);
      ASSERT_TRUE(finite && x >= 0 && x <= 770 && y <= 570)
          << "frame " << frame << ", ball " << i << " of " << Ball::vBall.size() << ": at (" << x << ", " << y
          << ") moving (" << xs << ", " << ys << ")";
    }
    if (level == 0 && frame >= kFrames / 10 && Ball::vBall.empty()) {
      level = heap::LiveBytes();
      resident_level = heap::ResidentBytes();
    }
  }
  ASSERT_TRUE(Push(Press(SDL_BUTTON_RIGHT)));
  Frame();
  ASSERT_TRUE(Ball::vBall.empty());
  const std::size_t after = heap::LiveBytes();
  const std::size_t resident_after = heap::ResidentBytes();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  std::printf("soak: %d frames in %.1f s (%.1f us a frame), %d drops, %d clears, at most %zu balls at once\n",
              kFrames, seconds, seconds * 1e6 / kFrames, drops, clears, most);
  std::printf("soak: heap %zu bytes live when first cleared after frame %d, %zu at the end; "
              "resident %zu kB then, %zu kB at the end\n",
              level, kFrames / 10, after, resident_level / 1024, resident_after / 1024);
  RecordProperty("seconds", std::to_string(seconds));
  RecordProperty("drops", drops);
  RecordProperty("clears", clears);
  RecordProperty("heap_level", static_cast<int>(level));
  RecordProperty("heap_after", static_cast<int>(after));
  ASSERT_NE(level, 0u) << "the window was never cleared after the first tenth of the run";
  EXPECT_GE(most, kCrowd / 2) << "the crowd never grew to a few hundred balls";
  EXPECT_LT(after, level + kBound) << "grew by " << (after - level) << " bytes";
}

}  // namespace
