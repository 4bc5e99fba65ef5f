// Heavy use, in process: thousands of balls made and cleared, and a flood of
// presses. Every ball image must be released exactly once, memory must come
// back to its level, and nothing may crash or go out of bounds.
//
// The link wraps SDL_DisplayFormatAlpha and SDL_FreeSurface for this suite
// (tests/CMakeLists.txt): every image Graphics::Load hands out is made by the
// first, so the wrappers below can tell which of those images are alive. An
// image never released stays in the count; one released twice is a double
// free, which glibc's checks (and a sanitizer tree) stop the run for.
#include "ball.h"
#include "support/frames.h"
#include "support/heap.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <vector>

namespace images {

std::unordered_set<SDL_Surface*> live;  // made by Load, not yet released
long releases = 0;

}  // namespace images

extern "C" {

SDL_Surface* __real_SDL_DisplayFormatAlpha(SDL_Surface* surface);
void __real_SDL_FreeSurface(SDL_Surface* surface);

SDL_Surface* __wrap_SDL_DisplayFormatAlpha(SDL_Surface* surface) {
  SDL_Surface* made = __real_SDL_DisplayFormatAlpha(surface);
  if (made != nullptr) images::live.insert(made);
  return made;
}

void __wrap_SDL_FreeSurface(SDL_Surface* surface) {
  const auto found = images::live.find(surface);
  if (found != images::live.end() && surface->refcount == 1) {
    images::live.erase(found);
    ++images::releases;
  }
  __real_SDL_FreeSurface(surface);
}

}  // extern "C"

namespace {

using frames::Motion;
using frames::Press;

// Drop spots spread over the window, so that a crowd is not one pile.
int SpotX(int i) { return (i * 37) % 800; }
int SpotY(int i) { return (i * 53) % 600; }

// Every ball has finite fields and, after the frame's pass, lies where its
// wall step leaves it: collisions change velocities only.
testing::AssertionResult AllBallsInside() {
  for (std::size_t i = 0; i < Ball::vBall.size(); ++i) {
    Ball& b = *Ball::vBall[i];
    const float x = BallProbe::x(b), y = BallProbe::y(b);
    const bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(BallProbe::xspeed(b)) &&
                        std::isfinite(BallProbe::yspeed(b));
    if (!finite || !(x >= 0 && x <= 770) || !(y <= 570)) {
      return testing::AssertionFailure() << "ball " << i << " of " << Ball::vBall.size() << " at (" << x << ", "
                                         << y << ") moving (" << BallProbe::xspeed(b) << ", "
                                         << BallProbe::yspeed(b) << ")";
    }
  }
  return testing::AssertionSuccess();
}

class Stress : public frames::FrameTest {
protected:
  // n left presses, each after a motion to its own spot, handled one after
  // another as a drain hands them over.
  void DropBalls(int n) {
    for (int i = 0; i < n; ++i) {
      Handle(Motion(SpotX(i), SpotY(i)));
      Handle(Press(SDL_BUTTON_LEFT));
    }
  }
  void ClearThroughTheQueue() {
    ASSERT_TRUE(Push(Press(SDL_BUTTON_RIGHT)));
    Frame();
  }
};

// ---------------------------------------------------------------------------
// Images and memory
// ---------------------------------------------------------------------------

TEST_F(Stress, EveryBallImageIsReleasedExactlyOnceWhenTheBallsAreCleared) {
  const std::size_t before = images::live.size();  // the background and the pointer image
  for (const int n : {1, 1000, 3000}) {
    SCOPED_TRACE(testing::Message() << n << " balls");
    const long releases = images::releases;
    DropBalls(n);
    ASSERT_EQ(Ball::vBall.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(images::live.size(), before + n);
    std::unordered_set<SDL_Surface*> own;
    for (Ball* ball : Ball::vBall) own.insert(BallProbe::image(*ball));
    EXPECT_EQ(own.size(), static_cast<std::size_t>(n)) << "every ball holds an image of its own";
    Frame();
    ClearThroughTheQueue();
    EXPECT_TRUE(Ball::vBall.empty());
    EXPECT_EQ(images::releases - releases, n);
    EXPECT_EQ(images::live.size(), before);
    EXPECT_EQ(std::count_if(own.begin(), own.end(), [](SDL_Surface* image) { return images::live.count(image) != 0; }),
              0)
        << "ball images still alive";
  }

  // The pointer image goes with the Mouse.
  delete cursor;
  cursor = nullptr;
  EXPECT_EQ(images::live.size(), before - 1);
  cursor = new Mouse();
}

// The measured rounds come after a first one, which leaves behind what is
// kept on purpose: the list's capacity, the collision grid, the glyphs of the
// digits drawn. A ball costs some 4 KB (a 30x30 image of 4-byte pixels, its
// surface and pixel format, the Ball), so losing even one ball per measured
// round would exceed the bound below.
TEST_F(Stress, MemoryReturnsToItsLevelAfterThousandsOfBallsAreMadeAndCleared) {
  constexpr int kBalls = 2000;
  constexpr int kRounds = 5;
  constexpr std::size_t kBound = 16 * 1024;
  const auto round = [&] {
    DropBalls(kBalls);
    for (int f = 0; f < 3; ++f) Frame();
    const std::size_t full = heap::LiveBytes();
    ClearThroughTheQueue();
    return full;
  };
  round();
  const std::size_t level = heap::LiveBytes();
  const std::size_t resident_before = heap::ResidentBytes();
  std::size_t full = 0;
  for (int r = 0; r < kRounds; ++r) full = round();
  const std::size_t after = heap::LiveBytes();
  const std::size_t resident_after = heap::ResidentBytes();

  std::printf("heap: %zu bytes live before, %zu with %d balls, %zu after %d rounds of %d balls; "
              "resident %zu kB before, %zu kB after\n",
              level, full, kBalls, after, kRounds, kBalls, resident_before / 1024, resident_after / 1024);
  RecordProperty("heap_before", static_cast<int>(level));
  RecordProperty("heap_full", static_cast<int>(full));
  RecordProperty("heap_after", static_cast<int>(after));
  EXPECT_GT(full, level + kBalls * 3600) << "the measure does not see the balls' images";
  EXPECT_LT(after, level + kBound) << "grew by " << (after - level) << " bytes";
}

// ---------------------------------------------------------------------------
// A flood of presses
// ---------------------------------------------------------------------------

// 10,000 left presses. SDL 1.2's event queue holds 127 events (the SDL2
// compatibility layer's 128), and a push into a full queue fails, so no real
// drain sees 10,000 presses. One route hands every
// press to the frame in one go, as a drain of an unlimited queue would; the
// other goes through SDL's queue, filling it and draining it in turn.
enum class Route { OneDrain, FullQueues };

void PrintTo(Route route, std::ostream* out) { *out << (route == Route::OneDrain ? "OneDrain" : "FullQueues"); }

class Flood : public Stress, public testing::WithParamInterface<Route> {};

TEST_P(Flood, TenThousandLeftPressesMakeTenThousandBallsAndARightPressClearsThem) {
  constexpr int kPresses = 10000;
  const std::size_t images_before = images::live.size();
  if (GetParam() == Route::OneDrain) {
    DropBalls(kPresses);
  } else {
    int capacity = 0;  // presses an empty queue took
    int handled = 0;
    while (handled < kPresses) {
      Handle(Motion(SpotX(handled), SpotY(handled)));  // each batch drops from a spot of its own
      int queued = 0;
      while (handled + queued < kPresses && Push(Press(SDL_BUTTON_LEFT))) ++queued;
      ASSERT_GT(queued, 0) << "the queue takes nothing";
      capacity = std::max(capacity, queued);
      Drain();
      handled += queued;
      SDL_Event left;
      ASSERT_EQ(SDL_PollEvent(&left), 0) << "a drain leaves nothing behind";
      ASSERT_EQ(Ball::vBall.size(), static_cast<std::size_t>(handled));
    }
    std::printf("event queue: took %d presses before a push failed\n", capacity);
    RecordProperty("queue_capacity", capacity);
  }
  ASSERT_EQ(Ball::vBall.size(), static_cast<std::size_t>(kPresses));
  EXPECT_EQ(images::live.size(), images_before + kPresses);
  EXPECT_TRUE(Running);

  // A frame with all of them: moved, bounced, drawn and collided.
  Frame();
  EXPECT_TRUE(AllBallsInside());

  ClearThroughTheQueue();
  EXPECT_TRUE(Ball::vBall.empty());
  EXPECT_EQ(images::live.size(), images_before);
}

INSTANTIATE_TEST_SUITE_P(Routes, Flood, testing::Values(Route::OneDrain, Route::FullQueues),
                         [](const testing::TestParamInfo<Route>& info) { return testing::PrintToString(info.param); });

}  // namespace
