// The end-to-end suites' harness: the built program started in the private
// Xvfb, driven with xdotool, and its frames read back pixel by pixel against
// the image files it draws.
#ifndef TOLVANE_TEST_E2E_H
#define TOLVANE_TEST_E2E_H

#include "support/evidence.h"
#include "support/scratch.h"
#include "support/xsession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using xsession::Display;
using xsession::Picture;
using xsession::Program;
using xsession::Rgba;
using xsession::Window;
using xsession::XServer;

extern const std::string kProgramPath;
extern const std::string kRoot;
extern const std::string kTitle;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Bounds for the program to come up and to react. Every wait polls and ends
// as soon as its condition holds, so these only matter when something is
// wrong: a minute, which a machine busy with other builds does not reach and
// only a hang does.
constexpr auto kStartLimit = 60s;
constexpr auto kReactLimit = 60s;

// The asset files as the program reads them, each read once.
const Picture& Asset(const std::string& relative);
const Picture& Background();
const Picture& BallImage();
const Picture& CursorImage();

struct Point {
  Point(int px, int py) : x(px), y(py) {}
  int x, y;
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Point& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& out, const Point& p);

struct Box {
  int x, y, w, h;
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Where the ball count may draw: ample for two digits at size 24.
constexpr Box kCountBox{0, 0, 64, 48};
constexpr Rgba kCountRed{255, 0, 0, 255};

Box PointerBox(Point p);

support::Frame AsFrame(const Picture& picture);

// `shot` where it shows what it should, and `want` where it does not: the
// frame the test expected.
support::Frame Expected(const Picture& shot, const std::function<std::optional<Rgba>(int x, int y)>& want);

// Every pixel outside `skipped` shows the background image's pixel. A
// failure saves the frames (unless the caller is polling).
testing::AssertionResult BackgroundOutside(const Picture& shot, const std::vector<Box>& skipped,
                                           support::Evidence evidence = support::Evidence::kSave);

// The pointer image with its top-left pixel at `p`: its opaque pixels as in
// the file, its transparent ones showing the background, clipped to the window.
// A failure saves the frames (unless the caller is polling).
testing::AssertionResult PointerDrawnAt(const Picture& shot, Point p,
                                        support::Evidence evidence = support::Evidence::kSave);

// Top-left corners of every whole ball image on show: its opaque pixels as in
// the file and its transparent ones showing the background.
std::vector<Point> BallsIn(const Picture& shot);

// The pure red pixels of the top-left corner that the background does not have there.
std::vector<Point> CountPixels(const Picture& shot);

// Where a ball dropped at (mx, my) is drawn in its frames 1, 2, ... when
// nothing else touches it, by the reference physics. A ball seen anywhere off
// this path was not dropped from the pointer's spot or does not move as it
// should.
std::vector<Point> DrawnPath(int mx, int my, int frames);

// The program's own display, silent sound (the machine may have no sound card,
// and a failing sound driver writes to stderr), and no inherited headless video.
// `args` follow the program's path on its command line.
std::unique_ptr<Program> Start(const std::string& cwd, std::vector<std::string> env = {},
                               const std::vector<std::string>& args = {});

// A private copy of the asset directories, for runs that spoil one of them.
class AssetCopy {
 public:
  AssetCopy();
  const fs::path& dir() const { return scratch_.path(); }

 private:
  support::ScratchDir scratch_;
};

// A test with the program started in the private X server.
class EndToEnd : public testing::Test {
 protected:
  void SetUp() override { display_ = XServer::Get().display(); }

  // Starts the program and waits for its first frame.
  void Launch(const std::string& cwd = kRoot, const std::vector<std::string>& env = {},
              const std::vector<std::string>& args = {});

  Picture Shot() { return xsession::Capture(display_, window_); }

  // xdotool's own --sync waits forever when the pointer is already there.
  void MovePointerOnScreen(Point p);
  void ParkPointer() { MovePointerOnScreen({0, 0}); }
  void MovePointer(Point p);
  void Click(int button) { xsession::Xdotool({"click", std::to_string(button)}); }
  void Key(const std::string& name) { xsession::Xdotool({"key", name}); }

  // Moves the pointer and waits until a frame shows the pointer image there.
  void MovePointerAndWait(Point p);

  // Presses Escape: the game ends, by itself and with status 0.
  void EscapeEndsTheGame();

  // Waits until the corner's red pixels satisfy `wanted`; returns the last seen.
  std::vector<Point> WaitForCount(const std::function<bool(const std::vector<Point>&)>& wanted);

  Display* display_ = nullptr;
  Window window_ = 0;
  std::unique_ptr<Program> program_;
};

}  // namespace e2e

#endif
