// End-to-end support: a private Xvfb, the program run as a child process,
// input through xdotool, and the window's pixels read back over Xlib.
#ifndef TOLVANE_XSESSION_H
#define TOLVANE_XSESSION_H

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Xlib's own header stays out of here: its macros (None, Bool, Status) break
// GoogleTest's headers.
struct _XDisplay;

namespace xsession {

// What a program wrote, split into lines without their line ends.
std::vector<std::string> Lines(const std::string& text);

using Display = ::_XDisplay;
using Window = unsigned long;  // an X resource id, as Xlib's Window

struct Rgba {
  std::uint8_t r, g, b, a;
};

// Colour only: a window has no alpha to compare.
inline bool SameColour(Rgba p, Rgba q) { return p.r == q.r && p.g == q.g && p.b == q.b; }

std::string Describe(Rgba p);

// A reference image read from a file, or a piece of the screen (alpha 255).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;

  const Rgba& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Reads an image the way the program does (SDL_image); throws if it cannot.
Picture LoadImage(const std::string& path);

// Xvfb on a display of its own choosing. The shared one is started on first
// use (Get) and stopped by Shutdown (the test binary's global tear-down); a
// test may also run one of its own, to kill it. A server that outlives the
// test binary would hold a display number forever, so it is also told to die
// with its parent.
class XServer {
 public:
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 768;

  static XServer& Get();
  static void Shutdown();

  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  Display* display() const { return display_; }
  const std::string& name() const { return name_; }
  // Closes this process's connection, then kills the server at once, as a
  // crash would end it.
  void Kill();

  pid_t pid_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

// How a child process ended.
struct Ending {
  int raw = 0;  // as waitpid gives it
  std::chrono::microseconds cpu{0};  // user and system time over its whole run
  bool Exited() const;
  int Code() const;
  bool Signalled() const;
  std::string Describe() const;
};

// The program under test, run as a child on the private display. Its stderr
// is kept in a file so that nothing it writes can block it.
//
// Now and then the X server refuses a connection (EAGAIN or a reset, a few
// in a hundred on a busy two-core machine). A child that ends at once saying
// it could not connect to the private server is started again, up to a few
// times, as nothing of the run under test has happened yet.
class Program {
 public:
  enum class Files {
    AsUser,      // file permissions as this process has them
    ByModeBits,  // as root too: without the capabilities that override them
  };
  // `env` adds or replaces "NAME=value" entries of this process's environment;
  // a bare "NAME" removes that variable. `closed` names a standard
  // descriptor (0, 1 or 2) that the child starts with closed, as some
  // launchers start programs; -1 for none. With 2 closed, Stderr() is empty.
  // `args` follow the program's path on its command line.
  Program(const std::string& path, const std::string& cwd, const std::vector<std::string>& env,
          Files files = Files::AsUser, int closed = -1, const std::vector<std::string>& args = {});
  ~Program();  // a child still running is killed and reaped
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Running();
  pid_t Pid() const { return pid_; }
  // Sends the child a signal, e.g. SIGSTOP and SIGCONT to stall it.
  void Signal(int signal);
  // Nothing when the child is still running after `limit`.
  std::optional<Ending> WaitForExit(std::chrono::milliseconds limit);
  std::string Stderr() const;
  // User and system time used so far, or over the whole run once it ended.
  std::chrono::microseconds CpuTime();

 private:
  void Launch();

  pid_t pid_ = -1;
  std::optional<Ending> ending_;
  std::string stderr_path_;
  std::vector<std::string> argv_, env_;
  std::string cwd_;
  Files files_ = Files::AsUser;
  int closed_ = -1;
  int restarts_ = 0;
};

// Polls `condition` every few milliseconds until it holds or `limit` passes;
// returns its last answer.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// The viewable top-level window whose WM_NAME is `title`, if there is one.
std::optional<Window> FindWindow(Display* display, const std::string& title);

struct Geometry {
  int x, y;  // of the top-left corner, relative to the root window
  int width, height;
};
Geometry WindowGeometry(Display* display, Window window);

// The window's contents as the X server holds them.
Picture Capture(Display* display, Window window);

// Whether the window asks to be told of a close request rather than killed.
bool AcceptsCloseRequest(Display* display, Window window);

// The window's first _NET_WM_ICON image, the icon that task bars show;
// nothing when the property is unset or malformed.
std::optional<Picture> WindowIcon(Display* display, Window window);
// What a window manager sends when the user closes the window: a
// WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. Unlike
// `xdotool windowclose`, it leaves the window in place for the client to act on.
void SendCloseRequest(Display* display, Window window);

// Where the pointer is, relative to the root window.
std::pair<int, int> PointerPosition(Display* display);

// The image of the pointer the server shows now (XFixes).
Picture PointerImage(Display* display);

// Runs xdotool on the private display; throws unless it succeeds.
void Xdotool(const std::vector<std::string>& args);

}  // namespace xsession

#endif
