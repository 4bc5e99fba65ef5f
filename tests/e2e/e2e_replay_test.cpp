// End to end, recordings: a game recorded under Xvfb verifies without a
// display and replays to the very frame it ended on; a killed recording
// checks up to its last checkpoint; a recording that cannot be made or read
// opens no window.
#include "e2e/e2e.h"
#include "support/command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {
namespace {

const std::string kMatchedTitle = "Tolvane - replay matched every checkpoint";
// The title while a replay plays, and while it is paused.
const std::string kReplayTitle = "Tolvane - replay";
const std::string kPausedTitle = "Tolvane - replay, paused";
constexpr auto kHangLimit = 60s;  // only a real hang reaches this

bool SamePixels(const Picture& a, const Picture& b) { return AsFrame(a).rgb == AsFrame(b).rgb; }

// `tolvane --verify` without a display, from the asset directories; its
// standard error goes beside the recording.
support::Streams Verify(const std::vector<fs::path>& files) {
  const fs::path err = files[0].string() + ".stderr";
  std::string named;
  for (const fs::path& file : files) named += " " + support::Quote(file.string());
  // In a group of its own, so that its stderr goes to `err` and not where
  // Shell sends the rest.
  const support::Outcome run =
      support::Shell("cd " + support::Quote(kRoot) + " && { timeout -k 1 60 env -u DISPLAY -u SDL_VIDEODRIVER " +
                     support::Quote(kProgramPath) + " --verify" + named + " 2>" + support::Quote(err.string()) + "; }");
  return {run.status, run.output, support::Contents(err)};
}
support::Streams Verify(const fs::path& file) { return Verify(std::vector<fs::path>{file}); }

class EndToEndReplay : public EndToEnd {
protected:
  // Drops balls with a right click between.
  void PlayShortGame() {
    for (const Point p : {Point{100, 540}, Point{300, 530}}) {
      MovePointerAndWait(p);
      Click(1);
    }
    WaitForCount([](const std::vector<Point>& red) { return !red.empty(); });
    Click(3);
    for (const Point p : {Point{500, 550}, Point{650, 540}, Point{200, 545}}) {
      MovePointerAndWait(p);
      Click(1);
    }
  }

  // Ends the game on a frame that stays as it is: the balls cleared, the
  // pointer still. (Balls come to rest in pixels long before their floats
  // stop creeping, and the window goes too soon after the quit to be read,
  // so a frame with balls cannot be known to be the last.) Returns that
  // frame, as shown just before the quit.
  Picture ClearAndTakeLastFrame() {
    Click(3);
    Picture last;
    const bool cleared = xsession::WaitUntil([&] { return BallsIn(last = Shot()).empty(); }, kHangLimit);
    EXPECT_TRUE(cleared) << "the right click left balls";
    Key("Escape");
    return last;
  }

  support::ScratchDir dir_{"tolvane-e2e-replay"};
};

TEST_F(EndToEndReplay, RecordedGameVerifiesAndReplaysToItsLastFrame) {
  const fs::path file = dir_.path() / "game.tolvane";
  ASSERT_NO_FATAL_FAILURE(Launch(kRoot, {}, {"--record", file.string()}));
  PlayShortGame();
  const Picture recorded = ClearAndTakeLastFrame();
  const std::optional<xsession::Ending> ending = program_->WaitForExit(kHangLimit);
  ASSERT_TRUE(ending.has_value());
  EXPECT_TRUE(ending->Exited() && ending->Code() == 0) << ending->Describe() << "\n" << program_->Stderr();
  EXPECT_EQ(program_->Stderr(), "");

  const support::Streams verified = Verify(file);
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_NE(verified.out.find("every checkpoint matched"), std::string::npos) << verified.out;
  EXPECT_EQ(verified.out.find("cut short"), std::string::npos) << verified.out;

  // The replay shows the recording's pointer and frames; the real pointer,
  // parked in the corner, changes nothing.
  ParkPointer();
  program_ = Start(kRoot, {}, {"--replay", file.string()});
  ASSERT_TRUE(xsession::WaitUntil(
      [&] { return (window_ = xsession::FindWindow(display_, kMatchedTitle).value_or(0)) != 0 || !program_->Running(); },
      kHangLimit))
      << "the replay never said every checkpoint matched";
  ASSERT_NE(window_, 0u) << "the replay ended: " << program_->Stderr();
  // Keys go to the window under the pointer; moving it there changes nothing.
  MovePointer({700, 50});
  const Picture replayed = Shot();
  const bool same = SamePixels(replayed, recorded);
  EXPECT_TRUE(same) << support::SaveEvidence("replay", AsFrame(recorded), AsFrame(replayed));
  Key("Escape");
  const std::optional<xsession::Ending> replayEnding = program_->WaitForExit(kHangLimit);
  ASSERT_TRUE(replayEnding.has_value());
  EXPECT_TRUE(replayEnding->Exited() && replayEnding->Code() == 0) << replayEnding->Describe();
}

TEST_F(EndToEndReplay, KilledRecordingVerifiesUpToItsLastCheckpoint) {
  const fs::path file = dir_.path() / "killed.tolvane";
  ASSERT_NO_FATAL_FAILURE(Launch(kRoot, {}, {"--record", file.string()}));
  PlayShortGame();
  // The file holds a checkpoint once a second has been flushed.
  ASSERT_TRUE(xsession::WaitUntil(
      [&] { return support::Contents(file).find(" check ") != std::string::npos; }, kHangLimit));
  program_->Signal(SIGKILL);
  ASSERT_TRUE(program_->WaitForExit(kHangLimit).has_value());
  ASSERT_EQ(support::Contents(file).find(" end\n"), std::string::npos) << "the end line came before the kill";

  const support::Streams verified = Verify(file);
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_NE(verified.out.find("every checkpoint matched"), std::string::npos) << verified.out;
  EXPECT_NE(verified.out.find("cut short"), std::string::npos) << verified.out;
}

// The frame number of the first line of `file` that ends in " `what`".
int FrameOf(const fs::path& file, const std::string& what) {
  std::istringstream lines(support::Contents(file));
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > what.size() && line.compare(line.size() - what.size() - 1, std::string::npos, " " + what) == 0) {
      return std::stoi(line);
    }
  }
  ADD_FAILURE() << "no \"" << what << "\" line in " << file;
  return 0;
}

// One ball dropped from the top, replayed: Space holds the frame on screen,
// the right arrow then moves the ball on by exactly one frame of its path,
// and F plays on to the end, whose frame stays: the ball where the recorded
// game's last frame had it, the pointer and the count, and nothing else. The
// title says it is a replay, and when it is paused.
TEST_F(EndToEndReplay, SpacePausesRightArrowStepsOneFrameAndFPlaysOn) {
  const fs::path file = dir_.path() / "drop.tolvane";
  const Point drop{400, 20}, aside{700, 40};
  // The ball flies right, bounces off the wall after some 125 frames and
  // rolls back along the floor for hundreds more.
  const std::vector<Point> path = DrawnPath(drop.x, drop.y, 1200);
  ASSERT_NO_FATAL_FAILURE(Launch(kRoot, {}, {"--record", file.string()}));
  ASSERT_NO_FATAL_FAILURE(MovePointerAndWait(drop));
  Click(1);
  ASSERT_NO_FATAL_FAILURE(MovePointerAndWait(aside));
  // Recorded until the ball, back from the wall, rolls past x = 600: some
  // four seconds.
  bool nearWall = false;
  ASSERT_TRUE(xsession::WaitUntil(
      [&] {
        const std::vector<Point> balls = BallsIn(Shot());
        if (balls.size() != 1) return false;
        nearWall |= balls[0].x >= 700;
        return nearWall && balls[0].y == 570 && balls[0].x < 600;
      },
      kHangLimit))
      << "the ball never rolled back";
  ASSERT_NO_FATAL_FAILURE(EscapeEndsTheGame());
  const int dropped = FrameOf(file, "left"), last = FrameOf(file, "end");
  ASSERT_LT(last - dropped, static_cast<int>(path.size()));

  ParkPointer();
  program_ = Start(kRoot, {}, {"--replay", file.string()});
  ASSERT_TRUE(xsession::WaitUntil(
      [&] { return (window_ = xsession::FindWindow(display_, kReplayTitle).value_or(0)) != 0 || !program_->Running(); },
      kHangLimit));
  ASSERT_NE(window_, 0u) << "no window titled \"" << kReplayTitle << "\": " << program_->Stderr();
  MovePointer(aside);  // keys go to the window under the pointer
  // Paused in the air, with a second or more of the recording ahead.
  ASSERT_TRUE(xsession::WaitUntil(
      [&] {
        const std::vector<Point> balls = BallsIn(Shot());
        return balls.size() == 1 && balls[0].y < 570;
      },
      kHangLimit));
  Key("space");
  ASSERT_TRUE(xsession::WaitUntil([&] { return xsession::FindWindow(display_, kPausedTitle).has_value(); }, kHangLimit))
      << "the title never said the replay was paused";
  Picture paused = Shot(), shot;
  ASSERT_TRUE(xsession::WaitUntil([&] { return SamePixels(paused, shot = Shot()) || !(paused = shot, false); },
                                  kHangLimit));
  for (int i = 0; i < 5; ++i) {
    shot = Shot();
    ASSERT_TRUE(SamePixels(paused, shot)) << "a new frame while paused, " << i << " shots after"
                                          << support::SaveEvidence("paused", AsFrame(paused), AsFrame(shot));
  }
  const std::vector<Point> before = BallsIn(paused);
  ASSERT_EQ(before.size(), 1u);

  Key("Right");
  ASSERT_TRUE(xsession::WaitUntil([&] { return !SamePixels(paused, shot = Shot()); }, kHangLimit))
      << "the right arrow showed no new frame";
  const std::vector<Point> after = BallsIn(shot);
  ASSERT_EQ(after.size(), 1u);
  bool oneFrameOn = false;
  for (int i = 0; i < last - dropped; ++i) oneFrameOn |= path[i] == before[0] && path[i + 1] == after[0];
  EXPECT_TRUE(oneFrameOn) << "a step from " << before[0] << " to " << after[0] << " is not one frame of the path";
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(SamePixels(shot, Shot())) << "the step went on playing";
  EXPECT_TRUE(xsession::FindWindow(display_, kPausedTitle).has_value()) << "a step ended the pause in the title";

  Key("f");
  ASSERT_TRUE(xsession::WaitUntil(
      [&] { return xsession::FindWindow(display_, kMatchedTitle).has_value() || !program_->Running(); }, kHangLimit))
      << "F did not play the replay to its end: " << program_->Stderr();
  // The ball took its first step in the frame of the click.
  const Picture end = Shot();
  const Point ball = path[last - dropped];
  EXPECT_EQ(BallsIn(end), std::vector<Point>{ball});
  EXPECT_TRUE(PointerDrawnAt(end, aside));
  EXPECT_TRUE(BackgroundOutside(end, {kCountBox, PointerBox(aside), Box{ball.x, ball.y, 30, 30}}));
  EscapeEndsTheGame();
}

// Refused before SDL starts: one line naming the file, status 1, no window.
TEST_F(EndToEndReplay, FilesThatCannotBeUsedOpenNoWindow) {
  const fs::path existing = dir_.path() / "existing.tolvane";
  const fs::path garbage = dir_.path() / "garbage.tolvane";
  std::ofstream(existing) << "keep me\n";
  std::ofstream(garbage) << "tolvane-replay 1\n0 move 900 10\n";
  // Files a stranger could send: 100,000 balls on one spot in frame 0 (which
  // never part), 20,001 balls over 313 frames, and 64 MiB, mostly a hole.
  const fs::path flood = dir_.path() / "flood.tolvane";
  const fs::path balls = dir_.path() / "balls.tolvane";
  const fs::path huge = dir_.path() / "huge.tolvane";
  {
    std::ofstream out(flood);
    out << "tolvane-replay 1\n";
    for (int i = 0; i < 100000; ++i) out << "0 left\n";
    out << "59 check 100000 0000000000000000\n59 end\n";
  }
  {
    std::ofstream out(balls);
    out << "tolvane-replay 1\n";
    for (int click = 0; click <= 20000; ++click) {
      const int frame = click / 64;
      out << frame << " left\n";
      if (click % 64 == 63 && frame % 60 == 59) out << frame << " check " << click + 1 << " 0000000000000000\n";
    }
  }
  {
    std::ofstream out(huge);
    out << "tolvane-replay 1\n";
    out.seekp(64L * 1024 * 1024);
    out << "59 end\n";
  }
  const struct {
    const char* option;
    fs::path file;
    const char* says;
  } cases[] = {
      {"--record", existing, "it already exists"},
      {"--replay", garbage, "line 2: the pointer at (900, 10) lies outside"},
      {"--replay", dir_.path(), "a directory, not a regular file"},
      {"--verify", garbage, "line 2:"},
      {"--verify", flood, "line 66: frame 0 has more than 64 presses of a button"},
      {"--replay", flood, "line 66: frame 0 has more than 64 presses of a button"},
      {"--replay", balls, "line 20007: a left click in frame 312 would make more than 20000 balls at once"},
      {"--verify", huge, "larger than 16 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.file.string());
    const std::unique_ptr<Program> program = Start(kRoot, {}, {c.option, c.file.string()});
    const std::optional<xsession::Ending> ending = program->WaitForExit(kHangLimit);
    ASSERT_TRUE(ending.has_value());
    EXPECT_TRUE(ending->Exited() && ending->Code() == 1) << ending->Describe();
    const std::string said = program->Stderr();
    EXPECT_NE(said.find(c.file.string()), std::string::npos) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_FALSE(xsession::FindWindow(display_, kTitle).has_value());
  }
  EXPECT_EQ(support::Contents(existing), "keep me\n");
}

// Whether process `pid` has a handler of its own for `signal`, by the mask
// of caught signals in /proc/PID/status.
bool CatchesSignal(pid_t pid, int signal) {
  std::istringstream status(support::Contents("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
  }
  return false;
}

// A --verify that would take long (ten million frames without a ball: a
// moment to read, half a minute or more to play) stops between two frames
// when asked to quit, and says how far it got.
TEST_F(EndToEndReplay, VerifyStopsWhenAskedToQuit) {
  const fs::path file = dir_.path() / "long.tolvane";
  {
    std::ofstream out(file);
    out << "tolvane-replay 1\n";
    for (int frame = 59; frame < 10000000; frame += 60) out << frame << " check 0 cbf29ce484222325\n";
    out << "9999959 end\n";
  }
  const std::unique_ptr<Program> program = Start(kRoot, {}, {"--verify", file.string()});
  // Once SDL has started it catches SIGTERM; before, the signal would end
  // the program outright. Reading the file takes a moment, playing it far
  // longer.
  ASSERT_TRUE(xsession::WaitUntil([&] { return CatchesSignal(program->Pid(), SIGTERM); }, kHangLimit));
  program->Signal(SIGTERM);
  const std::optional<xsession::Ending> ending = program->WaitForExit(kHangLimit);
  ASSERT_TRUE(ending.has_value()) << "SIGTERM did not stop the verification";
  EXPECT_TRUE(ending->Exited() && ending->Code() == 1) << ending->Describe();
  const std::string said = program->Stderr();
  EXPECT_EQ(said.rfind("tolvane: " + file.string() + ": stopped after ", 0), 0u) << said;
  EXPECT_NE(said.find(" of its 9999960 frames, before every checkpoint was compared\n"), std::string::npos) << said;
}

// --verify checks every file named after it, from a fresh start each, a
// line for each, and ends with the worst status: 1 when one could not be
// checked, else 2 when one differed. Blank lines at a file's end, as an
// editor leaves them, are no part of it.
TEST_F(EndToEndReplay, VerifyChecksEveryFileNamed) {
  // A minute of no balls, whose checkpoint is the empty hash.
  const std::string empty = "tolvane-replay 1\n59 check 0 cbf29ce484222325\n59 end\n";
  const fs::path good = dir_.path() / "good.tolvane", blank = dir_.path() / "blank.tolvane",
                 differs = dir_.path() / "differs.tolvane", missing = dir_.path() / "missing.tolvane";
  std::ofstream(good) << empty;
  std::ofstream(blank) << empty << "\n\r\n\n";
  std::ofstream(differs) << "tolvane-replay 1\n59 check 0 cbf29ce484222326\n59 end\n";
  const struct {
    std::vector<fs::path> files;
    int status;
  } cases[] = {
      {{good, blank}, 0},
      {{good, differs, blank}, 2},
      {{differs, missing, good}, 1},
  };
  for (const auto& c : cases) {
    const support::Streams run = Verify(c.files);
    SCOPED_TRACE(run.out + run.err);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n') + std::count(run.err.begin(), run.err.end(), '\n'),
              static_cast<long>(c.files.size()))
        << "a line for each file";
    for (const fs::path& file : c.files) {
      const std::string said = "tolvane: " + file.string();
      if (file == good || file == blank) {
        EXPECT_NE(run.out.find(said + ": every checkpoint matched (1 checkpoint over 60 frames)\n"), std::string::npos);
      } else if (file == differs) {
        EXPECT_NE(run.err.find(said + ", line 2: the checkpoint after frame 59 differs"), std::string::npos);
      } else {
        EXPECT_NE(run.err.find(said + ": cannot read it: "), std::string::npos);
      }
    }
  }
}

// A --record whose start fails, after the file was made, takes the file
// away again: the next --record to that name starts afresh, and fails only
// for the same reason.
TEST_F(EndToEndReplay, RecordingWhoseStartFailsLeavesNoFile) {
  const fs::path elsewhere = dir_.path() / "no-assets";
  fs::create_directory(elsewhere);
  const struct {
    const char* name;
    fs::path dir;
    std::string settings;
    const char* says;
  } cases[] = {
      {"no-display", dir_.path(), "-u WAYLAND_DISPLAY XDG_RUNTIME_DIR=" + support::Quote(elsewhere.string()),
       "tolvane: no display to open the window on"},
      {"no-font", elsewhere, "SDL_VIDEODRIVER=dummy", "tolvane: cannot load Fonts/IMPACT.TTF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_.path() / (std::string(c.name) + ".tolvane");
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE("attempt " + std::to_string(attempt));
      const support::Streams run = support::WithoutDisplay(
          support::Quote(kProgramPath) + " --record " + support::Quote(file.string()), c.dir, c.settings);
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_EQ(run.err.rfind(c.says, 0), 0u) << run.err;
      EXPECT_FALSE(fs::exists(file)) << "the failed start left " << file;
    }
  }
}

}  // namespace
}  // namespace e2e
