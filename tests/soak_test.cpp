// A long run in process: 100,000 frames, exactly as the program runs them but
// unpaced, with balls dropped and cleared at random moments, the crowd often
// large enough for the program to draw it on its second thread. No ball may
// ever hold a NaN or an infinity, leave the box its wall step keeps it in, or
// end up with more energy than the clicks gave, and memory must not grow.
#include "ball.h"
#include "pass/ball_painter.h"
#include "support/frames.h"
#include "support/heap.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

namespace {

using frames::Motion;
using frames::Press;

class Soak : public frames::FrameTest {};

// A ball's energy per unit of mass, the floor (y = 570) as the zero of height.
// Every ball has the same mass, so a collision keeps the sum over a pair. A
// frame of flight loses g^2 / 2 of it (speed first, then place), the floor and
// drag lose more, and the walls lose none: so the sum over all balls never
// exceeds what their drops gave them. A ball dropped below the floor line
// counts as dropped on it, since its first frame lifts it there.
constexpr double kGravity = 0.65;
double Energy(double y, double xspeed, double yspeed) {
  return 0.5 * (xspeed * xspeed + yspeed * yspeed) + kGravity * (570.0 - std::min(y, 570.0));
}

TEST_F(Soak, HundredThousandFramesWithBallsDroppedAndClearedAtRandom) {
  constexpr int kFrames = 100000;
  constexpr int kDropOneIn = 15;      // frames; some 6,700 drops in all
  constexpr int kClearOneIn = 30000;  // frames; besides a clear whenever the crowd reaches kCrowd
  // Past the 512 balls from which the program draws on a second thread.
  constexpr std::size_t kCrowd = 700;
  // However the energy of kCrowd balls dropped from the top were gathered in
  // one ball, it would rise no higher than this.
  const double kCeiling = 570.0 - kCrowd * Energy(0.0, 4.0, -5.0) / kGravity;
  // After the first tenth of the run everything kept on purpose exists (the
  // grid, the list's capacity, the glyphs of every digit); from then on a
  // cleared window must hold what it held then. Losing one ball's image
  // (some 4 KB) per ten clears would exceed this.
  constexpr std::size_t kBound = 16 * 1024;

  std::mt19937 random(20240611);

  int drops = 0, clears = 0;
  std::size_t most = 0;
  double given = 0;  // the energy the drops gave the balls on show
  const int apartBefore = ProgramDrawer().PassesApart();
  std::size_t level = 0, resident_level = 0;
  const auto started = std::chrono::steady_clock::now();
  for (int frame = 0; frame < kFrames; ++frame) {
    if (random() % kDropOneIn == 0) {
      const int y = static_cast<int>(random() % 600);
      ASSERT_TRUE(Push(Motion(static_cast<int>(random() % 800), y)));
      ASSERT_TRUE(Push(Press(SDL_BUTTON_LEFT)));
      given += Energy(y, 4.0, -5.0);
      ++drops;
    }
    if (Ball::vBall.size() >= kCrowd || random() % kClearOneIn == 0) {
      ASSERT_TRUE(Push(Press(SDL_BUTTON_RIGHT)));  // after the drop, if any: it goes too
      given = 0;
      ++clears;
    }
    Frame();
    ASSERT_TRUE(Running);
    most = std::max(most, Ball::vBall.size());

    double energy = 0;
    for (std::size_t i = 0; i < Ball::vBall.size(); ++i) {
      Ball& b = *Ball::vBall[i];
      const float x = BallProbe::x(b), y = BallProbe::y(b);
      const float xs = BallProbe::xspeed(b), ys = BallProbe::yspeed(b);
      const bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(xs) && std::isfinite(ys);
      ASSERT_TRUE(finite && x >= 0 && x <= 770 && y <= 570 && y >= kCeiling)
          << "frame " << frame << ", ball " << i << " of " << Ball::vBall.size() << ": at (" << x << ", " << y
          << ") moving (" << xs << ", " << ys << ")";
      energy += Energy(y, xs, ys);
    }
    // Rounding in the collisions may add a hair; a frame's losses are far more.
    ASSERT_LE(energy, given * (1 + 1e-6)) << "frame " << frame << ": the balls gained energy no drop gave";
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

  std::printf("soak: %d frames in %.1f s (%.1f us a frame), %d drops, %d clears, at most %zu balls at once, "
              "%d frames drawn on the second thread\n",
              kFrames, seconds, seconds * 1e6 / kFrames, drops, clears, most,
              ProgramDrawer().PassesApart() - apartBefore);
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
  if (std::thread::hardware_concurrency() >= 2) {
    EXPECT_GT(ProgramDrawer().PassesApart(), apartBefore) << "the second thread never drew";
  }
  EXPECT_LT(after, level + kBound) << "grew by " << (after - level) << " bytes";
}

}  // namespace
