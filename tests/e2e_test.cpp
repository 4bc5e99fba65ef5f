// End to end: the built program in a private Xvfb, driven with xdotool and
// read back pixel by pixel against the image files it draws.
#include "evidence.h"
#include "reference.h"
#include "scratch.h"
#include "xsession.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// In a sanitizer tree: this driver only compares pixels, and its own leak
// stacks need not reach past SDL, so it keeps the fast unwinder (the slow one
// triples its run time). The program it starts keeps its own settings.
extern "C" const char* __asan_default_options() { return "exitcode=23:fast_unwind_on_malloc=1"; }

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using xsession::Display;
using xsession::Picture;
using xsession::Program;
using xsession::Rgba;
using xsession::Window;
using xsession::XServer;

const std::string kProgramPath = TOLVANE_PROGRAM;
const std::string kRoot = TOLVANE_SOURCE_DIR;
const std::string kTitle = "Tolvane";
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Bounds for the program to come up and to react. Every wait polls and ends
// as soon as its condition holds, so these only matter when something is wrong.
constexpr auto kStartLimit = 10s;
constexpr auto kReactLimit = 3s;

class XServerEnvironment : public testing::Environment {
 public:
  void TearDown() override { XServer::Shutdown(); }
};
[[maybe_unused]] const testing::Environment* const kServer =
    testing::AddGlobalTestEnvironment(new XServerEnvironment);

const Picture& Asset(const std::string& relative) {
  static std::map<std::string, Picture> loaded;
  auto found = loaded.find(relative);
  if (found == loaded.end()) found = loaded.emplace(relative, xsession::LoadImage(kRoot + "/" + relative)).first;
  return found->second;
}
const Picture& Background() { return Asset("images/background.png"); }
const Picture& BallImage() { return Asset("images/ball.png"); }
const Picture& CursorImage() { return Asset("images/cursor.png"); }

struct Point {
  Point(int px, int py) : x(px), y(py) {}
  int x, y;
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Point& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& out, const Point& p) { return out << "(" << p.x << ", " << p.y << ")"; }

struct Box {
  int x, y, w, h;
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Where the ball count may draw: ample for two digits at size 24.
constexpr Box kCountBox{0, 0, 64, 48};
constexpr Rgba kCountRed{255, 0, 0, 255};

Box PointerBox(Point p) { return {p.x, p.y, CursorImage().width, CursorImage().height}; }

support::Frame AsFrame(const Picture& picture) {
  support::Frame frame{picture.width, picture.height, {}};
  for (const Rgba& p : picture.pixels) frame.rgb.push_back(std::uint32_t{p.r} << 16 | std::uint32_t{p.g} << 8 | p.b);
  return frame;
}

// `shot` where it shows what it should, and `want` where it does not: the
// frame the test expected.
support::Frame Expected(const Picture& shot, const std::function<std::optional<Rgba>(int x, int y)>& want) {
  Picture expected = shot;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (const std::optional<Rgba> pixel = want(x, y)) expected.pixels[static_cast<std::size_t>(y) * shot.width + x] = *pixel;
  return AsFrame(expected);
}

// Every pixel outside `skipped` shows the background image's pixel. A
// failure saves the frames (unless the caller is polling).
testing::AssertionResult BackgroundOutside(const Picture& shot, const std::vector<Box>& skipped,
                                           support::Evidence evidence = support::Evidence::kSave) {
  int wrong = 0;
  std::ostringstream first;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (std::any_of(skipped.begin(), skipped.end(), [&](const Box& b) { return b.Contains(x, y); })) continue;
      if (xsession::SameColour(shot.At(x, y), Background().At(x, y))) continue;
      if (wrong++ == 0) {
        first << "first at " << Point{x, y} << ": expected " << xsession::Describe(Background().At(x, y))
              << ", got " << xsession::Describe(shot.At(x, y));
      }
    }
  }
  if (wrong == 0) return testing::AssertionSuccess();
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << wrong << " pixels differ from the background; " << first.str();
  if (evidence == support::Evidence::kSave) {
    const support::Frame expected = Expected(shot, [&](int x, int y) -> std::optional<Rgba> {
      if (std::any_of(skipped.begin(), skipped.end(), [&](const Box& b) { return b.Contains(x, y); })) return {};
      return Background().At(x, y);
    });
    failure << "; " << support::SaveEvidence("background", expected, AsFrame(shot));
  }
  return failure;
}

// The pointer image with its top-left pixel at `p`: its opaque pixels as in
// the file, its transparent ones showing the background, clipped to the window.
// A failure saves the frames (unless the caller is polling).
testing::AssertionResult PointerDrawnAt(const Picture& shot, Point p,
                                        support::Evidence evidence = support::Evidence::kSave) {
  const Picture& cursor = CursorImage();
  for (int cy = 0; cy < cursor.height; ++cy) {
    for (int cx = 0; cx < cursor.width; ++cx) {
      const int x = p.x + cx, y = p.y + cy;
      if (x >= shot.width || y >= shot.height) continue;
      const Rgba pixel = cursor.At(cx, cy);
      const Rgba* want = pixel.a == 255 ? &pixel : pixel.a == 0 ? &Background().At(x, y) : nullptr;
      if (want != nullptr && !xsession::SameColour(shot.At(x, y), *want)) {
        testing::AssertionResult failure = testing::AssertionFailure();
        failure << "pointer image at " << p << " differs at " << Point{x, y} << ": expected "
                << xsession::Describe(*want) << ", got " << xsession::Describe(shot.At(x, y));
        if (evidence == support::Evidence::kSave) {
          const support::Frame expected = Expected(shot, [&](int sx, int sy) -> std::optional<Rgba> {
            const int ix = sx - p.x, iy = sy - p.y;
            if (ix < 0 || iy < 0 || ix >= cursor.width || iy >= cursor.height) return {};
            const Rgba c = cursor.At(ix, iy);
            if (c.a == 255) return c;
            if (c.a == 0) return Background().At(sx, sy);
            return {};
          });
          failure << "; " << support::SaveEvidence("pointer", expected, AsFrame(shot));
        }
        return failure;
      }
    }
  }
  return testing::AssertionSuccess();
}

// Top-left corners of every whole ball image on show: its opaque pixels as in
// the file and its transparent ones showing the background.
std::vector<Point> BallsIn(const Picture& shot) {
  struct Pixel {
    int dx, dy;
    Rgba colour;
  };
  static const std::vector<Pixel> opaque = [] {
    std::vector<Pixel> pixels;
    for (int y = 0; y < BallImage().height; ++y)
      for (int x = 0; x < BallImage().width; ++x)
        if (BallImage().At(x, y).a == 255) pixels.push_back({x, y, BallImage().At(x, y)});
    return pixels;
  }();
  std::vector<Point> found;
  for (int by = 0; by + BallImage().height <= shot.height; ++by) {
    for (int bx = 0; bx + BallImage().width <= shot.width; ++bx) {
      const bool drawn = std::all_of(opaque.begin(), opaque.end(), [&](const Pixel& p) {
        return xsession::SameColour(shot.At(bx + p.dx, by + p.dy), p.colour);
      });
      if (!drawn) continue;
      bool clear_around = true;
      for (int y = 0; y < BallImage().height && clear_around; ++y)
        for (int x = 0; x < BallImage().width && clear_around; ++x)
          if (BallImage().At(x, y).a == 0)
            clear_around = xsession::SameColour(shot.At(bx + x, by + y), Background().At(bx + x, by + y));
      if (clear_around) found.push_back({bx, by});
    }
  }
  return found;
}

// The pure red pixels of the top-left corner that the background does not have there.
std::vector<Point> CountPixels(const Picture& shot) {
  std::vector<Point> red;
  for (int y = 0; y < kCountBox.h; ++y)
    for (int x = 0; x < kCountBox.w; ++x)
      if (xsession::SameColour(shot.At(x, y), kCountRed) && !xsession::SameColour(Background().At(x, y), kCountRed))
        red.push_back({x, y});
  return red;
}

// Where a ball dropped at (mx, my) is drawn in its frames 1, 2, ... when
// nothing else touches it, by the reference physics. A ball seen anywhere off
// this path was not dropped from the pointer's spot or does not move as it
// should.
std::vector<Point> DrawnPath(int mx, int my, int frames) {
  std::vector<Point> path;
  for (const reference::Pixel& p : reference::DrawnPath(mx, my, frames)) path.push_back({p.x, p.y});
  return path;
}

// The program's own display, silent sound (the machine may have no sound card,
// and a failing sound driver writes to stderr), and no inherited headless video.
std::unique_ptr<Program> Start(const std::string& cwd, std::vector<std::string> env = {}) {
  env.insert(env.begin(), {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER"});
  return std::make_unique<Program>(kProgramPath, cwd, env);
}

// A private copy of the asset directories, for runs that spoil one of them.
class AssetCopy {
 public:
  AssetCopy() : scratch_("tolvane-assets") {
    for (const char* sub : {"images", "Fonts"}) fs::copy(fs::path(kRoot) / sub, dir() / sub, fs::copy_options::recursive);
  }
  const fs::path& dir() const { return scratch_.path(); }

 private:
  support::ScratchDir scratch_;
};

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override { display_ = XServer::Get().display(); }

  // Starts the program and waits for its first frame.
  void Launch(const std::string& cwd = kRoot, const std::vector<std::string>& env = {}) {
    // A window of an earlier run in this binary may still be on its way out.
    ASSERT_TRUE(xsession::WaitUntil([&] { return !xsession::FindWindow(display_, kTitle); }, kStartLimit));
    // With the pointer outside the window-to-be, no crossing event moves the
    // program's pointer image before the test does: it starts at the corner.
    ParkPointer();
    program_ = Start(cwd, env);
    ASSERT_TRUE(xsession::WaitUntil(
        [&] {
          window_ = xsession::FindWindow(display_, kTitle).value_or(0);
          return window_ != 0 || !program_->Running();
        },
        kStartLimit));
    ASSERT_NE(window_, 0u) << "no window titled " << kTitle << "; the program ended: "
                           << (program_->Running() ? std::string("no") : program_->WaitForExit(0ms)->Describe())
                           << "\nstderr: " << program_->Stderr();
    Picture shot;
    const std::vector<Box> corner{kCountBox, PointerBox({0, 0})};
    xsession::WaitUntil([&] { return bool(BackgroundOutside(shot = Shot(), corner, support::Evidence::kNone)); },
                        kStartLimit);
    ASSERT_TRUE(BackgroundOutside(shot, corner)) << "the first frame never showed";
  }

  Picture Shot() { return xsession::Capture(display_, window_); }

  // xdotool's own --sync waits forever when the pointer is already there.
  void MovePointerOnScreen(Point p) {
    xsession::Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)});
    if (!xsession::WaitUntil([&] { return xsession::PointerPosition(display_) == std::pair<int, int>(p.x, p.y); },
                             kReactLimit)) {
      throw std::runtime_error("the pointer did not move");
    }
  }
  void ParkPointer() { MovePointerOnScreen({0, 0}); }
  void MovePointer(Point p) {
    const xsession::Geometry g = xsession::WindowGeometry(display_, window_);
    MovePointerOnScreen({g.x + p.x, g.y + p.y});
  }
  void Click(int button) { xsession::Xdotool({"click", std::to_string(button)}); }
  void Key(const std::string& name) { xsession::Xdotool({"key", name}); }

  // Moves the pointer and waits until a frame shows the pointer image there.
  void MovePointerAndWait(Point p) {
    MovePointer(p);
    Picture shot;
    xsession::WaitUntil([&] { return bool(PointerDrawnAt(shot = Shot(), p, support::Evidence::kNone)); }, kReactLimit);
    ASSERT_TRUE(PointerDrawnAt(shot, p));
  }

  // Waits until the corner's red pixels satisfy `wanted`; returns the last seen.
  std::vector<Point> WaitForCount(const std::function<bool(const std::vector<Point>&)>& wanted) {
    std::vector<Point> red;
    xsession::WaitUntil([&] { return wanted(red = CountPixels(Shot())); }, kReactLimit);
    return red;
  }

  Display* display_ = nullptr;
  Window window_ = 0;
  std::unique_ptr<Program> program_;
};

// ---------------------------------------------------------------------------
// The window

using EndToEndWindow = EndToEnd;

TEST_F(EndToEndWindow, Is800x600TitledTolvaneAndCentredOnTheScreen) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  const xsession::Geometry g = xsession::WindowGeometry(display_, window_);
  EXPECT_EQ(g.width, kWidth);
  EXPECT_EQ(g.height, kHeight);
  // There is no window manager in the private server: the position is the
  // program's own request.
  EXPECT_EQ(g.x, (XServer::kWidth - kWidth) / 2);
  EXPECT_EQ(g.y, (XServer::kHeight - kHeight) / 2);
}

TEST_F(EndToEndWindow, OwnPointerImageFollowsThePointerOverTheBackground) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  // Free spots, then the right and bottom edges where the image is clipped.
  const Point spots[] = {{300, 200}, {120, 450}, {790, 300}, {400, 590}, {795, 595}};
  for (const Point p : spots) {
    SCOPED_TRACE(testing::Message() << "pointer at " << p);
    ASSERT_NO_FATAL_FAILURE(MovePointerAndWait(p));
    // The image left its last spot: the rest of the frame is background.
    EXPECT_TRUE(BackgroundOutside(Shot(), {kCountBox, PointerBox(p)}));
  }
}

TEST_F(EndToEndWindow, SystemPointerIsHidden) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  const auto visible = [](const Picture& image) {
    return std::any_of(image.pixels.begin(), image.pixels.end(), [](Rgba p) { return p.a != 0; });
  };
  // Outside the window the server's own pointer shows, which makes sure the
  // check below can see a pointer at all.
  ParkPointer();
  ASSERT_TRUE(visible(xsession::PointerImage(display_)));
  ASSERT_NO_FATAL_FAILURE(MovePointerAndWait(Point(400, 300)));
  EXPECT_FALSE(visible(xsession::PointerImage(display_)));
}

// Task bars and window switchers show the window's _NET_WM_ICON: the game's
// own icon, pixel for pixel.
TEST_F(EndToEndWindow, CarriesTheGameIconForTaskBars) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  const std::optional<Picture> icon = xsession::WindowIcon(display_, window_);
  ASSERT_TRUE(icon.has_value()) << "the window has no _NET_WM_ICON";
  const Picture expected = xsession::LoadImage(kRoot + "/images/icon-64.png");
  ASSERT_EQ(icon->width, expected.width);
  ASSERT_EQ(icon->height, expected.height);
  int differing = 0;
  for (int y = 0; y < icon->height; ++y) {
    for (int x = 0; x < icon->width; ++x) {
      const Rgba got = icon->At(x, y), want = expected.At(x, y);
      // Where a pixel is fully transparent its colour does not matter.
      if (got.a != want.a || (want.a != 0 && !xsession::SameColour(got, want))) ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << "pixels of the window's icon that differ from images/icon-64.png";
}

// The icon is no start-up asset: without its file the game plays as ever,
// with no icon of ours and without a word.
TEST_F(EndToEndWindow, WithoutItsIconFileTheGameStillRunsAndSaysNothing) {
  AssetCopy assets;
  fs::remove(assets.dir() / "images/icon-64.png");
  ASSERT_NO_FATAL_FAILURE(Launch(assets.dir().string()));
  const std::optional<Picture> icon = xsession::WindowIcon(display_, window_);
  const Picture ours = xsession::LoadImage(kRoot + "/images/icon-64.png");
  EXPECT_FALSE(icon && icon->width == ours.width && icon->height == ours.height)
      << "a 64x64 icon from nowhere";
  // Frames still come, and the keys reach the window under the pointer.
  ASSERT_NO_FATAL_FAILURE(MovePointerAndWait({400, 300}));
  Key("Escape");
  const std::optional<xsession::Ending> ending = program_->WaitForExit(1s);
  ASSERT_TRUE(ending.has_value()) << "still running a second after Escape";
  EXPECT_TRUE(ending->Exited() && ending->Code() == 0) << ending->Describe();
  EXPECT_EQ(program_->Stderr(), "");
}

// ---------------------------------------------------------------------------
// Balls

using EndToEndBalls = EndToEnd;

TEST_F(EndToEndBalls, LeftClickDropsABallFromThePointerThatFallsToTheFloor) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  const Point drop{200, 150};
  MovePointer(drop);
  Click(1);
  MovePointer({700, 40});  // out of the ball's way
  // The ball needs some 130 frames to settle on the floor; it has touched it
  // well before that.
  std::vector<Point> seen;
  xsession::WaitUntil(
      [&] {
        const std::vector<Point> balls = BallsIn(Shot());
        if (balls.size() == 1 && (seen.empty() || seen.back() != balls[0])) seen.push_back(balls[0]);
        return !seen.empty() && seen.back().y == 570;
      },
      5s);
  ASSERT_GE(seen.size(), 3u) << "the ball was seen in too few places to tell how it moves";
  EXPECT_EQ(seen.back().y, 570) << "the ball never reached the floor; last seen at " << seen.back();
  // Each sighting is a later frame of the ball's path than the one before.
  const std::vector<Point> path = DrawnPath(drop.x, drop.y, 400);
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
  Key("Escape");
  const std::optional<xsession::Ending> ending = program_->WaitForExit(kReactLimit);
  ASSERT_TRUE(ending.has_value()) << "still running after Escape";
  EXPECT_TRUE(ending->Exited() && ending->Code() == 0) << ending->Describe();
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

  Key("Escape");
  const std::optional<xsession::Ending> ending = program_->WaitForExit(kReactLimit);
  ASSERT_TRUE(ending.has_value()) << "still running after Escape";
  EXPECT_TRUE(ending->Exited() && ending->Code() == 0) << ending->Describe();
  EXPECT_EQ(program_->Stderr(), "");
}

// ---------------------------------------------------------------------------
// The ball count

using EndToEndCounter = EndToEnd;

TEST_F(EndToEndCounter, RedDigitsInTheCornerFollowTheBallCountOverThePointer) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(MovePointerAndWait(Point(700, 500)));
  const std::vector<Point> zero = CountPixels(Shot());
  ASSERT_FALSE(zero.empty()) << "no pure red pixels in the top-left corner";

  MovePointer({400, 300});
  Click(1);
  MovePointer({700, 500});
  const std::vector<Point> one = WaitForCount([&](const auto& red) { return !red.empty() && red != zero; });
  ASSERT_FALSE(one.empty());
  ASSERT_NE(one, zero) << "the digits did not change after a click";

  // The count is drawn last: the pointer image goes under it.
  const Picture before = Shot();
  MovePointer({2, 2});
  xsession::WaitUntil(
      [&] {
        const Picture now = Shot();
        for (int y = 2; y < 2 + CursorImage().height; ++y)
          for (int x = 2; x < 2 + CursorImage().width; ++x)
            if (!xsession::SameColour(now.At(x, y), before.At(x, y))) return true;
        return false;
      },
      kReactLimit);
  EXPECT_EQ(CountPixels(Shot()), one) << "the pointer image covers the count";

  Click(3);
  MovePointer({700, 500});
  EXPECT_EQ(WaitForCount([&](const auto& red) { return red == zero; }), zero)
      << "the digits did not go back to those of 0 after a right click";
}

// ---------------------------------------------------------------------------
// Quitting

enum class Quit { Escape, CloseRequest };
void PrintTo(Quit how, std::ostream* out) { *out << (how == Quit::Escape ? "Escape" : "WindowCloseRequest"); }

class EndToEndQuit : public EndToEnd, public testing::WithParamInterface<Quit> {};

TEST_P(EndToEndQuit, EndsTheProgramWithStatusZeroWithinASecond) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  // A live ball, so that the shutdown has one to release.
  MovePointer({400, 300});
  Click(1);
  std::vector<Point> balls;
  xsession::WaitUntil([&] { return !(balls = BallsIn(Shot())).empty(); }, kReactLimit);
  ASSERT_FALSE(balls.empty());

  if (GetParam() == Quit::Escape) {
    Key("Escape");
  } else {
    ASSERT_TRUE(xsession::AcceptsCloseRequest(display_, window_)) << "the window does not take WM_DELETE_WINDOW";
    xsession::SendCloseRequest(display_, window_);
  }
  const std::optional<xsession::Ending> ending = program_->WaitForExit(1s);
  ASSERT_TRUE(ending.has_value()) << "still running a second after the request";
  EXPECT_TRUE(ending->Exited() && ending->Code() == 0) << ending->Describe();
  EXPECT_EQ(program_->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Requests, EndToEndQuit, testing::Values(Quit::Escape, Quit::CloseRequest),
                         [](const testing::TestParamInfo<Quit>& info) { return testing::PrintToString(info.param); });

// ---------------------------------------------------------------------------
// Start-up failures

// A start-up failure ends the run with status 1 and one line on stderr that
// starts with `prefix`, and no signal, within `limit`.
void ExpectOneLineFailure(Program& program, const std::string& prefix,
                          std::chrono::milliseconds limit = kStartLimit) {
  const std::optional<xsession::Ending> ending = program.WaitForExit(limit);
  ASSERT_TRUE(ending.has_value()) << "still running after " << limit.count() << " ms";
  EXPECT_FALSE(ending->Signalled()) << ending->Describe();
  EXPECT_EQ(ending->Code(), 1) << ending->Describe();
  const std::string errors = program.Stderr();
  const std::vector<std::string> lines = xsession::Lines(errors);
  ASSERT_EQ(lines.size(), 1u) << errors;
  EXPECT_EQ(errors.back(), '\n');
  EXPECT_EQ(lines[0].compare(0, prefix.size(), prefix), 0) << "expected a line starting " << prefix << "\ngot " << lines[0];
  EXPECT_GT(lines[0].size(), prefix.size()) << "no reason given";
}

// Ways an asset file can be spoilt.
enum class Spoil {
  Missing,
  Text,          // a line of text
  Empty,
  RandomBytes,
  TruncatedPng,  // the first half of a PNG file
  Directory,
  OtherAsset,    // the font where an image belongs, an image where the font belongs
  HugePng,       // a PNG whose header claims 20000x20000 pixels
  TallPng,       // 16383x65535: SDL 1.2 takes the size, the SDL2 layer then allocates 4 GB
};

const char* Name(Spoil spoil) {
  switch (spoil) {
    case Spoil::Missing: return "Missing";
    case Spoil::Text: return "Text";
    case Spoil::Empty: return "Empty";
    case Spoil::RandomBytes: return "RandomBytes";
    case Spoil::TruncatedPng: return "TruncatedPng";
    case Spoil::Directory: return "Directory";
    case Spoil::OtherAsset: return "OtherAsset";
    case Spoil::HugePng: return "HugePng";
    case Spoil::TallPng: return "TallPng";
  }
  return "?";
}

struct BadAsset {
  const char* file;
  Spoil spoil;
};

void PrintTo(const BadAsset& bad, std::ostream* out) { *out << Name(bad.spoil) << " " << bad.file; }

std::vector<BadAsset> EveryBadAsset() {
  std::vector<BadAsset> all;
  for (const char* file : {"images/background.png", "images/ball.png", "images/cursor.png", "Fonts/IMPACT.TTF"}) {
    for (Spoil spoil : {Spoil::Missing, Spoil::Text, Spoil::Empty, Spoil::RandomBytes, Spoil::TruncatedPng,
                        Spoil::Directory, Spoil::OtherAsset, Spoil::HugePng, Spoil::TallPng}) {
      all.push_back({file, spoil});
    }
  }
  return all;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The CRC-32 of PNG chunks (ISO 3309, reflected polynomial 0xEDB88320).
std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

void PutBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// A PNG file with the width and height of its header changed, and the
// header's CRC made right again, so that only the size is wrong. Its pixel
// data is still that of the original.
std::string WithClaimedSize(std::string png, std::uint32_t width, std::uint32_t height) {
  // Signature (8 bytes), then IHDR: length (4), type (4), width, height, ...,
  // and the CRC over type and data at byte 29.
  if (png.compare(12, 4, "IHDR") != 0) throw std::runtime_error("no IHDR where a PNG file has it");
  PutBigEndian(png, 16, width);
  PutBigEndian(png, 20, height);
  PutBigEndian(png, 29, Crc32(png.substr(12, 17)));
  return png;
}

void SpoilFile(const fs::path& dir, const BadAsset& bad) {
  const fs::path target = dir / bad.file;
  const bool font = target.extension() == ".TTF";
  const fs::path png = fs::path(kRoot) / (font ? "images/ball.png" : bad.file);
  fs::remove(target);
  switch (bad.spoil) {
    case Spoil::Missing:
      break;
    case Spoil::Text:
      WriteFile(target, "not what the name says\n");
      break;
    case Spoil::Empty:
      WriteFile(target, "");
      break;
    case Spoil::RandomBytes: {
      std::mt19937 random(6);
      std::string bytes(4096, '\0');
      for (char& byte : bytes) byte = static_cast<char>(random());
      WriteFile(target, bytes);
      break;
    }
    case Spoil::TruncatedPng: {
      const std::string whole = ReadFile(png);
      WriteFile(target, whole.substr(0, whole.size() / 2));
      break;
    }
    case Spoil::Directory:
      fs::create_directory(target);
      break;
    case Spoil::OtherAsset:
      fs::copy_file(fs::path(kRoot) / (font ? "images/ball.png" : "Fonts/IMPACT.TTF"), target);
      break;
    case Spoil::HugePng:
      WriteFile(target, WithClaimedSize(ReadFile(png), 20000, 20000));
      break;
    case Spoil::TallPng:
      WriteFile(target, WithClaimedSize(ReadFile(png), 16383, 65535));
      break;
  }
}

// Bounds a broken asset's run: the program must give up within a few seconds,
// however large the image its file claims to be.
constexpr auto kGiveUpLimit = 5s;

class EndToEndStartup : public EndToEnd, public testing::WithParamInterface<BadAsset> {};

TEST_P(EndToEndStartup, BadAssetIsNamedOnOneLineAndEndsTheRunWithStatusOne) {
  AssetCopy assets;
  SpoilFile(assets.dir(), GetParam());

  const auto program = Start(assets.dir().string());
  ExpectOneLineFailure(*program,
                       std::string("tolvane: cannot load ") + GetParam().file + " (working directory " +
                           assets.dir().string() + "): ",
                       kGiveUpLimit);
}

INSTANTIATE_TEST_SUITE_P(Assets, EndToEndStartup, testing::ValuesIn(EveryBadAsset()),
                         [](const testing::TestParamInfo<BadAsset>& info) {
                           std::string name = std::string(Name(info.param.spoil)) + "_";
                           for (const char* c = info.param.file; *c != '\0'; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// The size patch itself is sound: with the file's own size written back, the
// patched file reads as the original, so the runs above fail on the size alone.
TEST(EndToEndStartupSpoils, SizePatchKeepsAValidPng) {
  const std::string original = ReadFile(fs::path(kRoot) / "images/ball.png");
  const xsession::Picture picture = xsession::LoadImage(kRoot + "/images/ball.png");
  const std::string same = WithClaimedSize(original, static_cast<std::uint32_t>(picture.width),
                                           static_cast<std::uint32_t>(picture.height));
  EXPECT_EQ(same, original);
}

TEST_F(EndToEndStartup, VideoThatCannotStartIsReportedWithStatusOne) {
  const auto program = Start(kRoot, {"SDL_VIDEODRIVER=no-such-driver"});
  ExpectOneLineFailure(*program, "tolvane: cannot start SDL: ");
}

// ---------------------------------------------------------------------------
// A stall

// One frame as scripts/frame-probe.c records it: when its flip returned, and
// how many sleeps the loop took since the previous flip.
struct Flip {
  long long us;
  int sleeps;
};

// The whole lines of the record; the probe may be writing the next one.
std::vector<Flip> ReadFlips(const fs::path& path) {
  std::vector<Flip> flips;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line) && !in.eof();) {
    std::istringstream fields(line);
    long long us = 0, asked_ms = 0;
    int sleeps = 0;
    if (fields >> us >> sleeps >> asked_ms) flips.push_back({us, sleeps});
  }
  return flips;
}

// How many frames sleep from `from` on.
std::size_t SleepingFrom(const std::vector<Flip>& flips, std::size_t from) {
  std::size_t sleeping = 0;
  for (std::size_t i = from; i < flips.size(); ++i) sleeping += flips[i].sleeps > 0;
  return sleeping;
}

using EndToEndStall = EndToEnd;

// Frames are paced to a schedule of one per 16 ms, counted from the start.
// Time the program loses (here: stopped for two seconds) is won back by
// frames that do not sleep until the schedule is reached again; then it
// sleeps again, on that same schedule.
//
// The frames are judged against the probe's clock, not against how long the
// test waited: on a busy machine (or on the SDL2 layer, whose presenting is
// slow) frames can take longer than the budget, the catch-up takes longer
// and some paced frames come late. What cannot change is the rule: a frame
// sleeps only while the loop is ahead of its schedule. So every frame that
// sleeps after the stop must be on the schedule that held before it, within
// a few frames; a loop that wrote the stall off would sleep some 120 frames
// behind it.
TEST_F(EndToEndStall, StoppedForTwoSecondsItCatchesUpUnpacedThenPacesAgain) {
  constexpr double kBudgetMs = 16;
  constexpr std::size_t kPacedBefore = 10;  // sleeping frames to see before the stop,
  constexpr std::size_t kPacedAfter = 30;   // and after it
  // How long they may take to come. On a machine kept busy by others, a
  // frame on the SDL2 layer can cost 15 of the 16 ms, and the catch-up then
  // wins back a millisecond a frame: 2,000 frames, half a minute.
  constexpr auto kPacedLimitBefore = 20s;
  constexpr auto kPacedLimitAfter = 45s;
  const fs::path record = fs::temp_directory_path() / ("tolvane-flips-" + std::to_string(getpid()));
  struct Remove {
    fs::path path;
    ~Remove() {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
  } remove_record{record};
  // The probe is not built with the sanitizers; in a sanitizer tree the
  // program must be told that it need not come first.
  ASSERT_NO_FATAL_FAILURE(Launch(kRoot, {std::string("LD_PRELOAD=") + TOLVANE_FRAME_PROBE,
                                         "FRAME_PROBE_OUT=" + record.string(), "FRAME_PROBE_LIVE=1",
                                         "ASAN_OPTIONS=verify_asan_link_order=0"}));
  // Stopped only once it paces: the start-up's own catch-up is over.
  ASSERT_TRUE(xsession::WaitUntil([&] { return SleepingFrom(ReadFlips(record), 0) >= kPacedBefore; },
                                   kPacedLimitBefore))
      << "it never paced: " << ReadFlips(record).size() << " frames, none sleeping";
  program_->Signal(SIGSTOP);
  std::this_thread::sleep_for(2s);
  const std::size_t before_cont = ReadFlips(record).size();
  program_->Signal(SIGCONT);
  // The frame the stop fell in may still sleep its lead; then the catch-up,
  // and the sleeping frames after it.
  ASSERT_TRUE(xsession::WaitUntil(
      [&] { return SleepingFrom(ReadFlips(record), before_cont + 1) >= kPacedAfter; },
      kPacedLimitAfter))
      << "it did not pace again within " << kPacedLimitAfter.count() << " s; " << ReadFlips(record).size() - before_cont
      << " frames after the stop";
  ASSERT_TRUE(program_->Running()) << program_->WaitForExit(0ms)->Describe() << "\n" << program_->Stderr();
  MovePointer({400, 300});  // keys go to the window under the pointer
  Key("Escape");
  const std::optional<xsession::Ending> ending = program_->WaitForExit(kReactLimit);
  ASSERT_TRUE(ending.has_value()) << "still running after Escape";
  ASSERT_TRUE(ending->Exited() && ending->Code() == 0) << ending->Describe() << "\n" << program_->Stderr();
  EXPECT_EQ(program_->Stderr(), "");

  const std::vector<Flip> flips = ReadFlips(record);
  // The stop: the longest time between two flips.
  std::size_t stop = 1;
  for (std::size_t i = 2; i < flips.size(); ++i) {
    if (flips[i].us - flips[i - 1].us > flips[stop].us - flips[stop - 1].us) stop = i;
  }
  const double stopped_ms = (flips[stop].us - flips[stop - 1].us) / 1000.0;
  ASSERT_GE(stopped_ms, 1900) << "no stall seen";
  // Where a frame stands against a schedule of one per budget, in frames;
  // the schedule itself is the median of this over the sleeping frames before
  // the stop, so that one late frame there does not shift it.
  auto phase = [&](std::size_t i) { return static_cast<double>(i) - flips[i].us / 1000.0 / kBudgetMs; };
  std::vector<double> before;
  for (std::size_t i = 1; i < stop; ++i) {
    if (flips[i].sleeps > 0) before.push_back(phase(i));
  }
  ASSERT_FALSE(before.empty()) << "it was not paced before the stop";
  std::nth_element(before.begin(), before.begin() + before.size() / 2, before.end());
  const double schedule = before[before.size() / 2];

  // The catch-up: the frames after the stop, up to the first that sleeps.
  // A loop sleeps away the lead it measured at the end of the frame before,
  // so when the stop falls in the drawing of a frame, the lead measured before
  // the stop is still slept once after it.
  std::size_t first = stop + 1;
  if (first < flips.size() && flips[first].sleeps > 0) ++first;
  std::size_t paced = first;
  while (paced < flips.size() && flips[paced].sleeps == 0) ++paced;
  ASSERT_LT(paced, flips.size()) << "it never slept again";
  const std::size_t catch_up = paced - first;
  const double catch_up_ms = (flips[paced - 1].us - flips[first - 1].us) / 1000.0;

  // Every sleeping frame from then on: how many frames it is ahead of the
  // schedule that held before the stop (negative: behind).
  auto ahead = [&](std::size_t i) { return phase(i) - schedule; };
  std::size_t sleeping = 0;
  double least = 1e9, most = -1e9;
  for (std::size_t i = paced; i < flips.size(); ++i) {
    if (flips[i].sleeps == 0) continue;
    ++sleeping;
    least = std::min(least, ahead(i));
    most = std::max(most, ahead(i));
  }
  const std::size_t after = flips.size() - paced;
  const double after_ms = (flips.back().us - flips[paced - 1].us) / 1000.0;

  std::printf("stall: stopped %.0f ms; then %zu frames without sleep in %.0f ms; then %zu frames, %zu of them "
              "sleeping, %.3f ms apart on average, each sleeping one %.1f to %.1f frames ahead of the schedule\n",
              stopped_ms, catch_up, catch_up_ms, after, sleeping, after_ms / after, least, most);
  RecordProperty("stopped_ms", std::to_string(stopped_ms));
  RecordProperty("catch_up_frames", static_cast<int>(catch_up));
  RecordProperty("catch_up_ms", std::to_string(catch_up_ms));
  RecordProperty("paced_frames", static_cast<int>(after));
  RecordProperty("paced_period_ms", std::to_string(after_ms / after));

  // The lost time, less the lead the loop had, is won back by the catch-up at
  // up to a budget a frame: a loop that wrote the stall off would sleep at once.
  std::ostringstream around;  // the frames about the stop, for a failure's message
  for (std::size_t i = stop - 2; i < std::min(flips.size(), stop + 12); ++i) {
    around << "\n  frame " << i << ": " << (flips[i].us - flips[i - 1].us) / 1000.0 << " ms after the one before, "
           << flips[i].sleeps << " sleeps";
  }
  EXPECT_GE(catch_up * kBudgetMs, stopped_ms - 2 * kBudgetMs) << around.str();
  // On schedule: a frame sleeps only when ahead, and never by more than the
  // frame it is in. The margin takes the frame's own drawing, whole
  // milliseconds and the odd late wake-up; it is far from the 120 frames of a
  // stall written off.
  const double margin = 3 + 0.01 * static_cast<double>(flips.size() - stop);
  EXPECT_GE(least, -margin) << "a frame slept while behind the schedule";
  EXPECT_LE(most, 1 + margin) << "a frame ran ahead of the schedule";
}

}  // namespace
