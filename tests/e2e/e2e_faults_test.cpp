// End to end: what used to hang the game, spin it or lose a quit request (a
// lost display, no display at all, special files and unreadable files in
// place of assets, a flood of events) and the noise of a plain start. Each
// run ends by itself, says what happened in one line, and burns no CPU while
// it waits; scripts/test.sh runs this on both SDL 1.2 runtimes.
#include "support/command.h"
#include "support/scratch.h"
#include "support/xsession.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using xsession::Program;
using xsession::XServer;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

const std::string kProgramPath = TOLVANE_PROGRAM;
const std::string kRoot = TOLVANE_SOURCE_DIR;
const std::string kTitle = "Tolvane";
// Every wait ends as soon as what it waits for happens; the bound is reached
// only by a hang, never by a machine busy with other builds.
constexpr auto kStartLimit = 60s;
constexpr Millis kEndLimit = 60s;
// The CPU time a run may take while it is waited for: shutting down, or
// starting up and giving up (more under the sanitizers). A program that
// spins while it waits takes the whole wait.
constexpr Millis kShutDownWork = 600ms;
constexpr Millis kStartUpWork = 3500ms;

class XServerEnvironment : public testing::Environment {
 public:
  void TearDown() override { XServer::Shutdown(); }
};
[[maybe_unused]] const testing::Environment* const kServer =
    testing::AddGlobalTestEnvironment(new XServerEnvironment);

// The program with silent sound and no inherited video driver, unless `env`
// says otherwise; `closed` is a standard descriptor it starts without.
std::unique_ptr<Program> Start(const std::string& cwd, std::vector<std::string> env = {},
                               Program::Files files = Program::Files::AsUser, int closed = -1) {
  env.insert(env.begin(), {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER"});
  return std::make_unique<Program>(kProgramPath, cwd, env, files, closed);
}

// Waits until the program's window is on `display` and shows its first frame
// (the background's pixels at two spots far enough apart that the pointer
// image cannot cover both); 0 when it never does.
xsession::Window AwaitWindow(Program& program, xsession::Display* display) {
  static const xsession::Picture background = xsession::LoadImage(kRoot + "/images/background.png");
  xsession::Window window = 0;
  xsession::WaitUntil(
      [&] {
        if (!program.Running()) return true;
        if (window == 0) window = xsession::FindWindow(display, kTitle).value_or(0);
        if (window == 0) return false;
        try {
          const xsession::Picture shot = xsession::Capture(display, window);
          return xsession::SameColour(shot.At(200, 150), background.At(200, 150)) &&
                 xsession::SameColour(shot.At(600, 450), background.At(600, 450));
        } catch (const std::exception&) {
          return false;
        }
      },
      kStartLimit);
  return program.Running() ? window : 0;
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

void MakeFifo(const fs::path& path) {
  fs::remove(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

// How a wait for the program's end went.
struct Wait {
  std::optional<xsession::Ending> ending;
  Millis took{0};
  Millis cpu{0};  // the program's CPU time over the wait
  std::string errors;
};

Wait WaitForEnd(Program& program, Millis limit) {
  Wait wait;
  const auto cpu_before = program.CpuTime();
  const auto start = Clock::now();
  wait.ending = program.WaitForExit(limit);
  wait.took = std::chrono::duration_cast<Millis>(Clock::now() - start);
  wait.cpu = std::chrono::duration_cast<Millis>(program.CpuTime() - cpu_before);
  wait.errors = program.Stderr();
  return wait;
}

// The run ended with `code` (any non-zero one for -1), by itself rather than
// by a signal; stderr holds exactly one line, starting with `line` (nothing
// at all when `line` is empty); and the program used less CPU time over the
// wait than `work`, what it has to do (shut down, or start up and give up).
// The end may be busy, as a sanitized program's exit is with its leak check.
void ExpectEndWithoutSpinning(const Wait& wait, int code, const std::string& line, Millis work = kShutDownWork) {
  SCOPED_TRACE(testing::Message() << "stderr: " << wait.errors);
  EXPECT_LT(wait.cpu.count(), work.count()) << "ms of CPU time over " << wait.took.count() << " ms of waiting";
  ASSERT_TRUE(wait.ending.has_value()) << "still running after " << kEndLimit.count() << " ms";
  ASSERT_TRUE(wait.ending->Exited()) << wait.ending->Describe();
  if (code < 0) {
    EXPECT_NE(wait.ending->Code(), 0);
  } else {
    EXPECT_EQ(wait.ending->Code(), code);
  }
  if (line.empty()) {
    EXPECT_EQ(wait.errors, "");
    return;
  }
  const std::vector<std::string> lines = xsession::Lines(wait.errors);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(wait.errors.back(), '\n');
  EXPECT_EQ(lines[0].compare(0, line.size(), line), 0) << "expected a line starting " << line;
}

// ---------------------------------------------------------------------------
// The display goes away while the game runs

enum class Loss { WindowKilled, ServerDied };
void PrintTo(Loss loss, std::ostream* out) { *out << (loss == Loss::WindowKilled ? "WindowKilled" : "ServerDied"); }

class EndToEndLostDisplay : public testing::TestWithParam<Loss> {};

TEST_P(EndToEndLostDisplay, SaysSoOnOneLineAndEndsWithAnErrorWithoutSpinning) {
  // A server of its own, for the run that kills it.
  std::optional<XServer> own;
  if (GetParam() == Loss::ServerDied) own.emplace();
  XServer& server = own ? *own : XServer::Get();
  const auto program = Start(kRoot, {"DISPLAY=" + server.name()});
  const xsession::Window window = AwaitWindow(*program, server.display());
  ASSERT_NE(window, 0u) << "no first frame; stderr: " << program->Stderr();

  if (GetParam() == Loss::WindowKilled) {
    // What xkill does: the server closes the program's connection.
    xsession::Xdotool({"windowkill", std::to_string(window)});
  } else {
    own->Kill();
  }
  ExpectEndWithoutSpinning(WaitForEnd(*program, kEndLimit), -1, "tolvane: lost the connection to the display");
}

INSTANTIATE_TEST_SUITE_P(Losses, EndToEndLostDisplay, testing::Values(Loss::WindowKilled, Loss::ServerDied),
                         [](const testing::TestParamInfo<Loss>& info) { return testing::PrintToString(info.param); });

// ---------------------------------------------------------------------------
// No display to open the window on

// A display number with no server behind it.
std::string UnservedDisplay() {
  for (int number = 4000;; ++number) {
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) &&
        !fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) {
      return ":" + std::to_string(number);
    }
  }
}

enum class Absent { Unset, Unserved };
void PrintTo(Absent absent, std::ostream* out) { *out << (absent == Absent::Unset ? "DisplayUnset" : "NoServer"); }

class EndToEndNoDisplay : public testing::TestWithParam<Absent> {
 protected:
  // A login session has one; without it the SDL2 layer's look for a Wayland
  // compositor writes a line of its own.
  support::ScratchDir runtime_dir_{"tolvane-runtime"};
};

TEST_P(EndToEndNoDisplay, IsReportedOnOneLineWithStatusOne) {
  const std::string display = GetParam() == Absent::Unset ? "DISPLAY" : "DISPLAY=" + UnservedDisplay();
  const auto program = Start(kRoot, {display, "XDG_RUNTIME_DIR=" + runtime_dir_.path().string(), "WAYLAND_DISPLAY"});
  ExpectEndWithoutSpinning(WaitForEnd(*program, kEndLimit), 1, "tolvane: no display to open the window on",
                           kStartUpWork);
}

INSTANTIATE_TEST_SUITE_P(Causes, EndToEndNoDisplay, testing::Values(Absent::Unset, Absent::Unserved),
                         [](const testing::TestParamInfo<Absent>& info) {
                           return testing::PrintToString(info.param);
                         });

// A driver the user names is used, even one that shows nothing.
TEST_F(EndToEndNoDisplay, ChosenDriverIsObeyed) {
  const auto program = Start(kRoot, {"DISPLAY", "SDL_VIDEODRIVER=dummy"});
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(program->Running()) << program->WaitForExit(0ms)->Describe() << "\n" << program->Stderr();
  program->Signal(SIGTERM);  // SDL makes it a quit request
  ExpectEndWithoutSpinning(WaitForEnd(*program, kEndLimit), 0, "");
}

// In a terminal, as a user starts it where there is no desktop: classic SDL
// falls back on a text-art driver, which would switch the terminal to its
// alternate screen and set its title, then wipe both at exit, the one line
// with them. The line must stay on the screen, the screen be the one the
// user had, and the title the one the terminal had.
TEST_F(EndToEndNoDisplay, MessageStaysOnTheTerminalLeftAsItWas) {
  using support::Quote;
  using support::Shell;
  const fs::path dir = runtime_dir_.path();
  const std::string tmux = "tmux -S " + Quote((dir / "tmux").string()) + " -f /dev/null";
  const std::string kTerminalTitle = "tolvane-terminal-title";
  std::ofstream(dir / "run.sh") << "printf '\\033]2;%s\\033\\\\' " << Quote(kTerminalTitle) << "\n"
                                << "echo 'before the game'\n"
                                << "cd " << Quote(kRoot) << "\n"
                                << "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="
                                << Quote(dir.string()) << " SDL_AUDIODRIVER=dummy " << Quote(kProgramPath) << "\n"
                                << "echo \"game status $?\"\n"
                                << "exec sleep 60\n";
  struct Server {
    std::string tmux;
    ~Server() { Shell(tmux + " kill-server"); }
  } server{tmux};
  // Wide enough for the line not to wrap.
  const support::Outcome started =
      Shell(tmux + " new-session -d -x 300 -y 30 " + Quote("sh " + Quote((dir / "run.sh").string())));
  ASSERT_EQ(started.status, 0) << started.output;
  std::string screen;
  xsession::WaitUntil(
      [&] {
        screen = Shell(tmux + " capture-pane -p -J").output;
        return screen.find("game status") != std::string::npos;
      },
      kEndLimit);
  SCOPED_TRACE("the screen after the game:\n" + screen);
  ASSERT_NE(screen.find("game status"), std::string::npos) << "the game did not end";
  const std::vector<std::string> lines = xsession::Lines(screen);
  const auto on_screen = [&](const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  EXPECT_TRUE(on_screen("before the game")) << "the screen the user had is gone";
  EXPECT_TRUE(on_screen("tolvane: no display to open the window on (DISPLAY is not set, and SDL found only its "))
      << "the line is not on the screen";
  EXPECT_TRUE(on_screen("game status 1"));
  EXPECT_EQ(Shell(tmux + " display-message -p '#{alternate_on}'").output, "0\n") << "left on the alternate screen";
  EXPECT_EQ(Shell(tmux + " display-message -p '#{pane_title}'").output, kTerminalTitle + "\n");
}

// ---------------------------------------------------------------------------
// Assets that are not regular files, or cannot be read

struct AssetCase {
  const char* name;
  const char* file;
  enum { Fifo, Unreadable, Missing, Crafted } how;
  const char* reason;  // the end of the one line
  const char* crafted = nullptr;  // Crafted: the file of tests/fuzz/corpus/ put in its place
};
void PrintTo(const AssetCase& c, std::ostream* out) { *out << c.name; }

void Spoil(const fs::path& dir, const AssetCase& c) {
  const fs::path target = dir / c.file;
  switch (c.how) {
    case AssetCase::Fifo: MakeFifo(target); break;
    case AssetCase::Unreadable: fs::permissions(target, fs::perms::none); break;
    case AssetCase::Missing: fs::remove(target); break;
    case AssetCase::Crafted:
      fs::copy_file(fs::path(kRoot) / "tests/fuzz/corpus" / c.crafted, target, fs::copy_options::overwrite_existing);
      break;
  }
}

class EndToEndAssetFile : public testing::TestWithParam<AssetCase> {};

TEST_P(EndToEndAssetFile, IsRefusedWithTheSystemsReasonOnOneLineAndStatusOne) {
  AssetCopy assets;
  ASSERT_NO_FATAL_FAILURE(Spoil(assets.dir(), GetParam()));
  // As root too, the mode bits must count for the unreadable files.
  const auto program = Start(assets.dir().string(), {}, Program::Files::ByModeBits);
  const std::string line = std::string("tolvane: cannot load ") + GetParam().file + " (working directory " +
                           assets.dir().string() + "): " + GetParam().reason;
  const Wait wait = WaitForEnd(*program, kEndLimit);
  ExpectEndWithoutSpinning(wait, 1, line, kStartUpWork);
  EXPECT_EQ(wait.errors, line + "\n");
}

// One row per way of loading: the images share one, the font has its own.
const AssetCase kSpecialFiles[] = {
    {"PipeAsImage", "images/background.png", AssetCase::Fifo, "a named pipe, not a regular file"},
    {"PipeAsFont", "Fonts/IMPACT.TTF", AssetCase::Fifo, "a named pipe, not a regular file"},
};
const AssetCase kUnreadableFiles[] = {
    {"UnreadableImage", "images/cursor.png", AssetCase::Unreadable, "Permission denied"},
    {"UnreadableFont", "Fonts/IMPACT.TTF", AssetCase::Unreadable, "Permission denied"},
    {"MissingImage", "images/background.png", AssetCase::Missing, "No such file or directory"},
};
// A font that would have the count written outside its surface, by a 6 far
// left of its pen or kerned back past the text's start after a 1: refused
// with the pair of glyphs and the largest size, before the first frame.
const AssetCase kCraftedFonts[] = {
    {"FontWithASixFarLeft", "Fonts/IMPACT.TTF", AssetCase::Crafted,
     "'6' after '0' would be drawn 13 pixels left of its text at size 36", "font/digits-six-far-left.ttf"},
    {"FontWithASixKernedBack", "Fonts/IMPACT.TTF", AssetCase::Crafted,
     "'6' after '1' would be drawn 13 pixels left of its text at size 36", "font/digits-kerned-back.ttf"},
};
const auto kCaseName = [](const testing::TestParamInfo<AssetCase>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(SpecialFiles, EndToEndAssetFile, testing::ValuesIn(kSpecialFiles), kCaseName);
INSTANTIATE_TEST_SUITE_P(Reasons, EndToEndAssetFile, testing::ValuesIn(kUnreadableFiles), kCaseName);
INSTANTIATE_TEST_SUITE_P(CraftedFonts, EndToEndAssetFile, testing::ValuesIn(kCraftedFonts), kCaseName);

// While the game runs, a pipe in place of the ball image costs the click only.
TEST_F(EndToEndAssetFile, PipeAsBallImageWhileRunningCostsOnlyTheClick) {
  AssetCopy assets;
  const auto program = Start(assets.dir().string());
  const xsession::Window window = AwaitWindow(*program, XServer::Get().display());
  ASSERT_NE(window, 0u) << "no first frame; stderr: " << program->Stderr();
  ASSERT_NO_FATAL_FAILURE(MakeFifo(assets.dir() / "images/ball.png"));
  xsession::Xdotool({"mousemove", "--window", std::to_string(window), "400", "300", "click", "1"});
  xsession::Xdotool({"key", "Escape"});
  const Wait wait = WaitForEnd(*program, kEndLimit);
  ExpectEndWithoutSpinning(wait, 0, "tolvane: cannot load images/ball.png");
  EXPECT_NE(wait.errors.find("a named pipe, not a regular file"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Started with a standard descriptor closed

// A launcher may start the game with stdin, stdout or stderr closed. The
// first file the game opens would then take that descriptor: with stderr
// closed, the X connection would, and a message meant for stderr would go
// into the X stream and freeze the window. A click that finds the ball image
// gone is such a message; the game must still answer Escape.
struct ClosedCase {
  const char* name;
  int descriptor;
};
void PrintTo(const ClosedCase& c, std::ostream* out) { *out << c.name; }

class EndToEndClosedDescriptor : public testing::TestWithParam<ClosedCase> {};

TEST_P(EndToEndClosedDescriptor, MissingBallImageStillLetsEscapeEndTheGame) {
  AssetCopy assets;
  const auto program = Start(assets.dir().string(), {}, Program::Files::AsUser, GetParam().descriptor);
  const xsession::Window window = AwaitWindow(*program, XServer::Get().display());
  ASSERT_NE(window, 0u) << "no first frame; stderr: " << program->Stderr();
  fs::remove(assets.dir() / "images/ball.png");
  xsession::Xdotool({"mousemove", "--window", std::to_string(window), "400", "300", "click", "1"});
  xsession::Xdotool({"key", "Escape"});
  const Wait wait = WaitForEnd(*program, kEndLimit);
  // With stderr closed the line goes nowhere; otherwise it is on stderr.
  ExpectEndWithoutSpinning(wait, 0, GetParam().descriptor == 2 ? "" : "tolvane: cannot load images/ball.png");
}

const ClosedCase kClosedDescriptors[] = {{"Stdin", 0}, {"Stdout", 1}, {"Stderr", 2}};
INSTANTIATE_TEST_SUITE_P(Descriptors, EndToEndClosedDescriptor, testing::ValuesIn(kClosedDescriptors),
                         [](const testing::TestParamInfo<ClosedCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A quit request behind a flood of events

enum class Request { Escape, CloseRequest };
void PrintTo(Request r, std::ostream* out) { *out << (r == Request::Escape ? "Escape" : "WindowCloseRequest"); }

class EndToEndQuitInAFlood : public testing::TestWithParam<Request> {};

TEST_P(EndToEndQuitInAFlood, IsNeverLost) {
  xsession::Display* display = XServer::Get().display();
  const auto program = Start(kRoot);
  const xsession::Window window = AwaitWindow(*program, display);
  ASSERT_NE(window, 0u) << "no first frame; stderr: " << program->Stderr();
  xsession::Xdotool({"mousemove", "--window", std::to_string(window), "400", "300"});  // keys go under the pointer
  ASSERT_TRUE(xsession::AcceptsCloseRequest(display, window));

  // Stopped, the program reads nothing: everything below reaches it at once,
  // far more than SDL's queue of about 128 events holds. The middle button
  // does nothing in the game, so only the queue is filled.
  program->Signal(SIGSTOP);
  xsession::Xdotool({"click", "--repeat", "300", "--delay", "0", "2"});
  if (GetParam() == Request::Escape) {
    xsession::Xdotool({"key", "Escape"});
  } else {
    xsession::SendCloseRequest(display, window);
  }
  program->Signal(SIGCONT);
  ExpectEndWithoutSpinning(WaitForEnd(*program, kEndLimit), 0, "");
}

INSTANTIATE_TEST_SUITE_P(Requests, EndToEndQuitInAFlood, testing::Values(Request::Escape, Request::CloseRequest),
                         [](const testing::TestParamInfo<Request>& info) {
                           return testing::PrintToString(info.param);
                         });

// ---------------------------------------------------------------------------
// A sound driver that cannot start

// The game plays no sound, so a sound driver the user named that cannot
// start (no sound server, no such device, a misspelt name) must not stop
// it: on either runtime it starts, says once which driver it could not use
// and why, and quits with 0 as ever.
struct SoundCase {
  const char* name;
  const char* driver;
};
void PrintTo(const SoundCase& c, std::ostream* out) { *out << "SDL_AUDIODRIVER=" << c.driver; }

class EndToEndSoundDriver : public testing::TestWithParam<SoundCase> {
 protected:
  // Nowhere for a PulseAudio client to find a server.
  support::ScratchDir runtime_dir_{"tolvane-runtime"};
};

TEST_P(EndToEndSoundDriver, ThatCannotStartIsNamedOnceAndTheGamePlaysOn) {
  const std::string driver = GetParam().driver;
  const auto program = Start(kRoot, {"SDL_AUDIODRIVER=" + driver, "XDG_RUNTIME_DIR=" + runtime_dir_.path().string(),
                                     "PULSE_SERVER=unix:" + (runtime_dir_.path() / "no-server").string()});
  const xsession::Window window = AwaitWindow(*program, XServer::Get().display());
  ASSERT_NE(window, 0u) << "no first frame; "
                        << (program->Running() ? std::string("running") : program->WaitForExit(0ms)->Describe())
                        << "; stderr: " << program->Stderr();
  xsession::Xdotool({"mousemove", "--window", std::to_string(window), "400", "300", "key", "Escape"});
  const Wait wait = WaitForEnd(*program, kEndLimit);
  const std::string line = "tolvane: cannot start the sound driver \"" + driver + "\", so the game plays silently: ";
  ExpectEndWithoutSpinning(wait, 0, line);
  EXPECT_GT(wait.errors.size(), line.size() + 1) << "no reason given: " << wait.errors;
}

const SoundCase kSoundDrivers[] = {{"PulseWithoutServer", "pulse"}, {"Dsp", "dsp"}, {"MadeUpName", "nosuchdriver"}};
INSTANTIATE_TEST_SUITE_P(Drivers, EndToEndSoundDriver, testing::ValuesIn(kSoundDrivers),
                         [](const testing::TestParamInfo<SoundCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A quiet start

// With no sound driver chosen (and on a machine without a sound card), the
// game starts, runs and quits without a word on stderr.
TEST(EndToEndQuietStart, NothingOnStderrWithoutAChosenSoundDriver) {
  const auto program = Start(kRoot, {"SDL_AUDIODRIVER"});
  const xsession::Window window = AwaitWindow(*program, XServer::Get().display());
  ASSERT_NE(window, 0u) << "no first frame; stderr: " << program->Stderr();
  xsession::Xdotool({"mousemove", "--window", std::to_string(window), "400", "300", "key", "Escape"});
  ExpectEndWithoutSpinning(WaitForEnd(*program, kEndLimit), 0, "");
}

}  // namespace
