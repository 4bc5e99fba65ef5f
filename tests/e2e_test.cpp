// End to end: the built program in a private Xvfb, driven with xdotool and
// read back pixel by pixel against the image files it draws.
#include "xsession.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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

// Every pixel outside `skipped` shows the background image's pixel.
testing::AssertionResult BackgroundOutside(const Picture& shot, const std::vector<Box>& skipped) {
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
  return testing::AssertionFailure() << wrong << " pixels differ from the background; " << first.str();
}

// The pointer image with its top-left pixel at `p`: its opaque pixels as in
// the file, its transparent ones showing the background, clipped to the window.
testing::AssertionResult PointerDrawnAt(const Picture& shot, Point p) {
  const Picture& cursor = CursorImage();
  for (int cy = 0; cy < cursor.height; ++cy) {
    for (int cx = 0; cx < cursor.width; ++cx) {
      const int x = p.x + cx, y = p.y + cy;
      if (x >= shot.width || y >= shot.height) continue;
      const Rgba pixel = cursor.At(cx, cy);
      const Rgba* want = pixel.a == 255 ? &pixel : pixel.a == 0 ? &Background().At(x, y) : nullptr;
      if (want != nullptr && !xsession::SameColour(shot.At(x, y), *want)) {
        return testing::AssertionFailure() << "pointer image at " << p << " differs at " << Point{x, y}
                                           << ": expected " << xsession::Describe(*want) << ", got "
                                           << xsession::Describe(shot.At(x, y));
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
// nothing else touches it: 0.65 of gravity and a 0.9948 drag factor per frame,
// the floor at 570 keeping 0.65 of the speed, side walls at 0 and 770. Every
// value is held as a float, as the program keeps it. A ball seen anywhere off
// this path was not dropped from the pointer's spot or does not move as it should.
std::vector<Point> DrawnPath(int mx, int my, int frames) {
  float x = static_cast<float>(mx), y = static_cast<float>(my), xspeed = 4.0f, yspeed = -5.0f;
  std::vector<Point> path;
  for (int frame = 1; frame <= frames; ++frame) {
    yspeed = static_cast<float>(double{yspeed} + 0.65);
    y = y + yspeed;
    xspeed = static_cast<float>(double{xspeed} * 0.9948);
    x = x + xspeed;
    if (y > 570.0f) y = 570.0f;
    if (y >= 570.0f) yspeed = static_cast<float>(-(double{yspeed} * double{0.65f}));
    if (x >= 770.0f) {
      if (x > 770.0f) x = 770.0f;
      xspeed = -xspeed;
    }
    if (x <= 0.0f) {
      if (x < 0.0f) x = 0.0f;
      xspeed = -xspeed;
    }
    path.push_back({static_cast<int>(x), static_cast<int>(y)});
  }
  return path;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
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
  AssetCopy() {
    std::string pattern = (fs::temp_directory_path() / "tolvane-assets-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = fs::canonical(pattern);  // the program reports its working directory resolved
    for (const char* sub : {"images", "Fonts"}) fs::copy(fs::path(kRoot) / sub, dir_ / sub, fs::copy_options::recursive);
  }
  ~AssetCopy() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override { display_ = XServer::Get().display(); }

  // Starts the program and waits for its first frame.
  void Launch(const std::string& cwd = kRoot) {
    // A window of an earlier run in this binary may still be on its way out.
    ASSERT_TRUE(xsession::WaitUntil([&] { return !xsession::FindWindow(display_, kTitle); }, kStartLimit));
    // With the pointer outside the window-to-be, no crossing event moves the
    // program's pointer image before the test does: it starts at the corner.
    ParkPointer();
    program_ = Start(cwd);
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
    xsession::WaitUntil([&] { return bool(BackgroundOutside(shot = Shot(), corner)); }, kStartLimit);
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
    xsession::WaitUntil([&] { return bool(PointerDrawnAt(shot = Shot(), p)); }, kReactLimit);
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
        return BallsIn(shot).empty() && BackgroundOutside(shot, {kCountBox, PointerBox(rest)});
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
  fs::rename(ball, ball.string() + ".away");
  for (const Point drop : {Point{100, 300}, Point{300, 300}}) {
    MovePointer(drop);
    Click(1);
  }
  // Events are handled in order: once a frame shows the pointer moved on,
  // both clicks have been dealt with.
  ASSERT_NO_FATAL_FAILURE(MovePointerAndWait(rest));
  EXPECT_TRUE(BallsIn(Shot()).empty());
  EXPECT_TRUE(program_->Running());
  const std::vector<std::string> lines = Lines(program_->Stderr());
  ASSERT_EQ(lines.size(), 1u) << program_->Stderr();
  EXPECT_NE(lines[0].find("images/ball.png"), std::string::npos) << lines[0];

  fs::rename(ball.string() + ".away", ball);
  MovePointer({500, 300});
  Click(1);
  MovePointer(rest);
  std::vector<Point> balls;
  xsession::WaitUntil([&] { return !(balls = BallsIn(Shot())).empty(); }, kReactLimit);
  ASSERT_EQ(balls.size(), 1u) << "the image is back: a click makes a ball again";
  EXPECT_GT(balls[0].x, 500);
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
// starts with `prefix`, and no signal.
void ExpectOneLineFailure(Program& program, const std::string& prefix) {
  const std::optional<xsession::Ending> ending = program.WaitForExit(kStartLimit);
  ASSERT_TRUE(ending.has_value()) << "still running";
  EXPECT_FALSE(ending->Signalled()) << ending->Describe();
  EXPECT_EQ(ending->Code(), 1) << ending->Describe();
  const std::string errors = program.Stderr();
  const std::vector<std::string> lines = Lines(errors);
  ASSERT_EQ(lines.size(), 1u) << errors;
  EXPECT_EQ(errors.back(), '\n');
  EXPECT_EQ(lines[0].compare(0, prefix.size(), prefix), 0) << "expected a line starting " << prefix << "\ngot " << lines[0];
  EXPECT_GT(lines[0].size(), prefix.size()) << "no reason given";
}

struct BadAsset {
  const char* file;
  bool present;  // present but not an image or font, rather than missing
};

void PrintTo(const BadAsset& bad, std::ostream* out) { *out << (bad.present ? "unreadable " : "missing ") << bad.file; }

class EndToEndStartup : public EndToEnd, public testing::WithParamInterface<BadAsset> {};

TEST_P(EndToEndStartup, BadAssetIsNamedOnOneLineAndEndsTheRunWithStatusOne) {
  AssetCopy assets;
  const fs::path spoiled = assets.dir() / GetParam().file;
  fs::remove(spoiled);
  if (GetParam().present) std::ofstream(spoiled) << "not what the name says\n";

  const auto program = Start(assets.dir().string());
  ExpectOneLineFailure(*program, std::string("tolvane: cannot load ") + GetParam().file + " (working directory " +
                                     assets.dir().string() + "): ");
}

INSTANTIATE_TEST_SUITE_P(Assets, EndToEndStartup,
                         testing::Values(BadAsset{"images/background.png", false},
                                         BadAsset{"images/ball.png", false},
                                         BadAsset{"images/cursor.png", false},
                                         BadAsset{"Fonts/IMPACT.TTF", false},
                                         BadAsset{"images/background.png", true},
                                         BadAsset{"images/ball.png", true},
                                         BadAsset{"images/cursor.png", true},
                                         BadAsset{"Fonts/IMPACT.TTF", true}),
                         [](const testing::TestParamInfo<BadAsset>& info) {
                           std::string name = info.param.present ? "Unreadable_" : "Missing_";
                           for (const char* c = info.param.file; *c != '\0'; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

TEST_F(EndToEndStartup, VideoThatCannotStartIsReportedWithStatusOne) {
  const auto program = Start(kRoot, {"SDL_VIDEODRIVER=no-such-driver"});
  ExpectOneLineFailure(*program, "tolvane: cannot start SDL: ");
}

}  // namespace
