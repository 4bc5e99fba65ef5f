// The end-to-end suites' harness.
#include "e2e/e2e.h"

#include "support/reference.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>

// In a sanitizer tree: this driver only compares pixels, and its own leak
// stacks need not reach past SDL, so it keeps the fast unwinder (the slow one
// triples its run time). The program it starts keeps its own settings.
extern "C" const char* __asan_default_options() { return "exitcode=23:fast_unwind_on_malloc=1"; }

namespace e2e {

const std::string kProgramPath = TOLVANE_PROGRAM;
const std::string kRoot = TOLVANE_SOURCE_DIR;
const std::string kTitle = "Tolvane";

namespace {

// One X server for the whole run, shut down at its end.
class XServerEnvironment : public testing::Environment {
 public:
  void TearDown() override { XServer::Shutdown(); }
};
// Kept only for its side effect: initialising it registers the environment before main runs the
// tests, and googletest then owns and deletes the object. Nothing reads the pointer, hence
// maybe_unused.
[[maybe_unused]] const testing::Environment* const kServer =
    testing::AddGlobalTestEnvironment(new XServerEnvironment);

}  // namespace

// Loads on first request and caches for the rest of the run. Inserting into a std::map moves no
// existing element, so a reference handed out earlier stays valid when other images are loaded
// later.
const Picture& Asset(const std::string& relative) {
  static std::map<std::string, Picture> loaded;
  auto found = loaded.find(relative);
  if (found == loaded.end()) found = loaded.emplace(relative, xsession::LoadImage(kRoot + "/" + relative)).first;
  return found->second;
}
const Picture& Background() { return Asset("images/background.png"); }
const Picture& BallImage() { return Asset("images/ball.png"); }
const Picture& CursorImage() { return Asset("images/cursor.png"); }

std::ostream& operator<<(std::ostream& out, const Point& p) { return out << "(" << p.x << ", " << p.y << ")"; }

Box PointerBox(Point p) { return {p.x, p.y, CursorImage().width, CursorImage().height}; }

// Packs each pixel as 0xRRGGBB and drops alpha: {255, 0, 0, 255} becomes 0xFF0000. The pixel order
// is kept.
support::Frame AsFrame(const Picture& picture) {
  support::Frame frame{picture.width, picture.height, {}};
  for (const Rgba& p : picture.pixels) frame.rgb.push_back(std::uint32_t{p.r} << 16 | std::uint32_t{p.g} << 8 | p.b);
  return frame;
}

// Starts from a copy of the shot, so wherever `want` returns nothing the two frames agree and a
// comparison shows only the pixels the test has an opinion on.
support::Frame Expected(const Picture& shot, const std::function<std::optional<Rgba>(int x, int y)>& want) {
  Picture expected = shot;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (const std::optional<Rgba> pixel = want(x, y)) expected.pixels[static_cast<std::size_t>(y) * shot.width + x] = *pixel;
  return AsFrame(expected);
}

// Counts every wrong pixel but describes only the first in row order, which keeps the message
// short when a whole frame is off. Shot and background are read at the same coordinates, so the
// shot must be of the window's contents alone, with no border or offset.
testing::AssertionResult BackgroundOutside(const Picture& shot, const std::vector<Box>& skipped,
                                           support::Evidence evidence) {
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
  // Callers that poll pass kNone, since a mismatch is normal until the awaited frame arrives and
  // each round would otherwise save a pair of frames.
  if (evidence == support::Evidence::kSave) {
    const support::Frame expected = Expected(shot, [&](int x, int y) -> std::optional<Rgba> {
      if (std::any_of(skipped.begin(), skipped.end(), [&](const Box& b) { return b.Contains(x, y); })) return {};
      return Background().At(x, y);
    });
    failure << "; " << support::SaveEvidence("background", expected, AsFrame(shot));
  }
  return failure;
}

// Stops at the first mismatch. `p` must not be negative, because clipping is done at the right and
// bottom edges only.
testing::AssertionResult PointerDrawnAt(const Picture& shot, Point p, support::Evidence evidence) {
  const Picture& cursor = CursorImage();
  for (int cy = 0; cy < cursor.height; ++cy) {
    for (int cx = 0; cx < cursor.width; ++cx) {
      const int x = p.x + cx, y = p.y + cy;
      // In a window 800 wide with p.x = 795, only image columns 0 to 4 are compared.
      if (x >= shot.width || y >= shot.height) continue;
      const Rgba pixel = cursor.At(cx, cy);
      // A partly transparent pixel gives nullptr and is not checked, as its colour on screen
      // depends on blending. A fully transparent one must show the background, so a ball beneath
      // that part of the pointer makes the check fail.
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

// Tries every position where the whole image fits and returns the matches from top to bottom, then
// left to right. A ball partly hidden by the pointer, the count or another ball is left out, and
// so is one whose transparent corners show anything but background.
std::vector<Point> BallsIn(const Picture& shot) {
  struct Pixel {
    int dx, dy;
    Rgba colour;
  };
  // Gathered once, as offsets from the image's top-left corner, because the list is walked again
  // for every candidate position. all_of gives up at the first wrong pixel, which keeps the scan
  // affordable.
  static const std::vector<Pixel> opaque = [] {
    std::vector<Pixel> pixels;
    for (int y = 0; y < BallImage().height; ++y)
      for (int x = 0; x < BallImage().width; ++x)
        if (BallImage().At(x, y).a == 255) pixels.push_back({x, y, BallImage().At(x, y)});
    return pixels;
  }();
  std::vector<Point> found;
  // The bound is inclusive so that a ball lying on the floor is found: an image 30 high in a shot
  // of 600 rows is tried down to by = 570.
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

// Scans from (0, 0) using only the box's width and height, so it relies on kCountBox starting at
// the corner. The shot must be at least as large as the box.
std::vector<Point> CountPixels(const Picture& shot) {
  std::vector<Point> red;
  for (int y = 0; y < kCountBox.h; ++y)
    for (int x = 0; x < kCountBox.w; ++x)
      if (xsession::SameColour(shot.At(x, y), kCountRed) && !xsession::SameColour(Background().At(x, y), kCountRed))
        red.push_back({x, y});
  return red;
}

// Element 0 is frame 1, so frame n is found at index n - 1.
std::vector<Point> DrawnPath(int mx, int my, int frames) {
  std::vector<Point> path;
  for (const reference::Pixel& p : reference::DrawnPath(mx, my, frames)) path.push_back({p.x, p.y});
  return path;
}

// `env` is taken by value, so putting the defaults ahead of the caller's entries leaves the
// caller's own list alone.
std::unique_ptr<Program> Start(const std::string& cwd, std::vector<std::string> env,
                               const std::vector<std::string>& args) {
  env.insert(env.begin(), {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER"});
  return std::make_unique<Program>(kProgramPath, cwd, env, Program::Files::AsUser, -1, args);
}

AssetCopy::AssetCopy() : scratch_("tolvane-assets") {
  for (const char* sub : {"images", "Fonts"}) fs::copy(fs::path(kRoot) / sub, dir() / sub, fs::copy_options::recursive);
}

// A failed ASSERT_ returns from this function only, not from the test that called it, so a caller
// that goes on afterwards may have no program or window to work with.
void EndToEnd::Launch(const std::string& cwd, const std::vector<std::string>& env,
                      const std::vector<std::string>& args) {
  // A window of an earlier run in this binary may still be on its way out.
  ASSERT_TRUE(xsession::WaitUntil([&] { return !xsession::FindWindow(display_, kTitle); }, kStartLimit));
  // With the pointer outside the window-to-be, no crossing event moves the
  // program's pointer image before the test does: it starts at the corner.
  ParkPointer();
  program_ = Start(cwd, env, args);
  // Also stops when the program has ended, so a failed start is reported at once with its stderr
  // instead of after the full limit.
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
  // The pointer was parked at the screen's corner and the count is drawn in the same place, so
  // neither area can be held to the background.
  const std::vector<Box> corner{kCountBox, PointerBox({0, 0})};
  // The wait's result is dropped on purpose: the assertion below repeats the check on the last
  // shot taken, this time saving evidence if it fails.
  xsession::WaitUntil([&] { return bool(BackgroundOutside(shot = Shot(), corner, support::Evidence::kNone)); },
                      kStartLimit);
  ASSERT_TRUE(BackgroundOutside(shot, corner)) << "the first frame never showed";
}

// Takes screen coordinates and returns once the X server reports exactly that position. It throws
// because an exception also unwinds the helpers that called it, where a fatal assertion would end
// only this function.
void EndToEnd::MovePointerOnScreen(Point p) {
  xsession::Xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)});
  if (!xsession::WaitUntil([&] { return xsession::PointerPosition(display_) == std::pair<int, int>(p.x, p.y); },
                           kReactLimit)) {
    throw std::runtime_error("the pointer did not move");
  }
}

// Takes window coordinates and reads the window's origin afresh on each call: with the window at
// (100, 50), the point (400, 300) becomes (500, 350) on screen.
void EndToEnd::MovePointer(Point p) {
  const xsession::Geometry g = xsession::WindowGeometry(display_, window_);
  MovePointerOnScreen({g.x + p.x, g.y + p.y});
}

// An empty ending means the program is still running. That is asserted first, since the next line
// dereferences it.
void EndToEnd::EscapeEndsTheGame() {
  Key("Escape");
  const std::optional<xsession::Ending> ending = program_->WaitForExit(kReactLimit);
  ASSERT_TRUE(ending.has_value()) << "still running a minute after Escape";
  ASSERT_TRUE(ending->Exited() && ending->Code() == 0) << ending->Describe() << "\n" << program_->Stderr();
}

// The shot that ended the wait is the one asserted on, so a later frame cannot change the verdict.
void EndToEnd::MovePointerAndWait(Point p) {
  MovePointer(p);
  Picture shot;
  xsession::WaitUntil([&] { return bool(PointerDrawnAt(shot = Shot(), p, support::Evidence::kNone)); }, kReactLimit);
  ASSERT_TRUE(PointerDrawnAt(shot, p));
}

// Running out of time is not a failure here: the last pixels seen come back either way, and the
// caller must check them.
std::vector<Point> EndToEnd::WaitForCount(const std::function<bool(const std::vector<Point>&)>& wanted) {
  std::vector<Point> red;
  xsession::WaitUntil([&] { return wanted(red = CountPixels(Shot())); }, kReactLimit);
  return red;
}

}  // namespace e2e
