// A game recorded through the frame's own event drain and played back
// through its own event handling: the recording checks out, and faults
// planted in the recording or in the balls are caught at the right checkpoint.
#include "input/event_queue.h"
#include "platform/platform.h"
#include "replay/player.h"
#include "replay/recorder.h"
#include "replay/replay_file.h"
#include "shared/ball_probe.h"
#include "shared/draw_nothing.h"
#include "support/command.h"
#include "support/frames.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using support::Contents;

using frames::Motion;
using frames::Press;
using Replay::Entry;

// The events pushed in each frame, by frame.
using Script = std::map<int, std::vector<SDL_Event>>;

// Clicks at the window's four corners, two clicks at one point in one frame,
// moves with no click, right clicks, and then a few hundred balls dropped
// along the top that heap up on the floor.
Script PlayedGame(int frames) {
  Script script;
  script[0] = {Press(SDL_BUTTON_LEFT)};  // before any move: at (0, 0)
  script[1] = {Motion(799, 599), Press(SDL_BUTTON_LEFT), Motion(799, 0), Press(SDL_BUTTON_LEFT),
               Motion(0, 599), Press(SDL_BUTTON_LEFT)};
  script[2] = {Motion(400, 300), Press(SDL_BUTTON_LEFT), Press(SDL_BUTTON_LEFT)};
  script[5] = {Motion(10, 10), Motion(20, 20), Motion(300, 200)};
  script[90] = {Press(SDL_BUTTON_RIGHT), Motion(401, 301), Press(SDL_BUTTON_LEFT)};
  script[91] = {Press(SDL_BUTTON_RIGHT)};
  for (int frame = 100, i = 0; frame < frames - 600; frame += 6, ++i) {
    script[frame] = {Motion((i * 131) % 780, (i * 37) % 200), Press(SDL_BUTTON_LEFT)};
  }
  return script;
}

// The recorder told that frame `frame` is done at 16 ms a frame, so that
// its flushes fall at the same frames on every run.
class Timed final : public FrameObserver {
public:
  Timed(Replay::Recorder& recorder, const int& frame) : recorder_(recorder), frame_(frame) {}
  void Acting(const Input& input) override { recorder_.Acting(input); }
  void FrameDone() override { recorder_.FrameDoneAt(frame_ * 16); }

private:
  Replay::Recorder& recorder_;
  const int& frame_;
};

class Replays : public frames::FrameTest {
protected:
  // Plays `frames` frames of `script` through the event drain with the
  // recorder watching, as `tolvane --record` does, unpaced and without
  // drawing the balls; returns the recording read back. `after`, when
  // given, is called with the recorder after each frame is done.
  Replay::Recording Record(const Script& script, int frames,
                           const std::function<void(Replay::Recorder&, int)>& after = {}) {
    path_ = (dir_.path() / ("game" + std::to_string(++recordings_) + ".tolvane")).string();
    std::FILE* file = Platform::CreateNewFile(path_);
    EXPECT_NE(file, nullptr);
    Replay::Recorder recorder(file, path_);
    int frame = 0;
    Timed timed(recorder, frame);
    for (; frame < frames; ++frame) {
      const auto events = script.find(frame);
      if (events != script.end()) {
        for (const SDL_Event& e : events->second) EXPECT_TRUE(Push(e));
      }
      Inputs inputs;
      EventQueue::Take(inputs);
      RunFrame(inputs, cursor, Running, BallWork{BallPass, nothing_}, &timed);
      if (after) after(recorder, frame);
    }
    EXPECT_EQ(recorder.Finish(), "");
    recorded_ = Replay::CheckpointOfBalls();
    Ball::Delete();
    Replay::ReadError error;
    auto recording = Replay::Read(path_, error);
    EXPECT_TRUE(recording.has_value()) << Replay::Describe(path_, error);
    return recording.value_or(Replay::Recording{});
  }

  // Plays a recording back from a fresh start, as `tolvane --verify` does.
  Replay::Player Verify(const Replay::Recording& recording) {
    Ball::Delete();
    delete cursor;
    cursor = new Mouse();
    return Replay::PlayUnpaced(recording, cursor);
  }

  support::ScratchDir dir_{"tolvane-replay"};
  std::string path_;
  DrawNothing nothing_;
  Replay::Checkpoint recorded_;
  int recordings_ = 0;
};

TEST_F(Replays, RecordedGameVerifies) {
  constexpr int kFrames = 3000;
  const Replay::Recording recording = Record(PlayedGame(kFrames), kFrames);
  ASSERT_TRUE(recording.ended);
  ASSERT_EQ(recording.frames, kFrames);
  EXPECT_GE(recorded_.count, 300) << "the game was to end with a few hundred balls";

  const Replay::Player player = Verify(recording);
  EXPECT_FALSE(player.mismatch().has_value()) << Replay::VerdictLine(player.verdict(), path_);
  EXPECT_TRUE(player.Finished());
  EXPECT_EQ(player.frame(), kFrames);
  EXPECT_EQ(Replay::CheckpointOfBalls(), recorded_);
  EXPECT_EQ(Replay::VerdictLine(player.verdict(), path_), "tolvane: " + path_ + ": every checkpoint matched (50 checkpoints over 3000 frames)");
}

// The game so far, taken between two frames while the recording goes on (the
// page's Save replay): the file written so far and the lines SoFar returns
// make a whole recording that ends with that frame and verifies, whether or
// not the frame had a checkpoint of its own; and taking it changes nothing of
// the recording.
TEST_F(Replays, GameSoFarIsAWholeRecording) {
  constexpr int kFrames = 1500;
  struct Taken {
    int frame;
    std::string text;
    Replay::Checkpoint balls;
  };
  std::vector<Taken> taken;
  const std::string& path = path_;
  const auto take = [&taken, &path](Replay::Recorder& recorder, int frame) {
    if (frame == 59 || frame == 91 || frame == 1000) {
      const std::string ending = recorder.SoFar();
      taken.push_back({frame, Contents(path) + ending, Replay::CheckpointOfBalls()});
    }
  };
  const Replay::Recording whole = Record(PlayedGame(kFrames), kFrames, take);
  const std::string wholeText = Contents(path_);
  delete cursor;  // from the start again: the pointer at (0, 0)
  cursor = new Mouse();
  Record(PlayedGame(kFrames), kFrames);
  EXPECT_EQ(wholeText, Contents(path_)) << "taking the game so far changed the recording";
  ASSERT_EQ(taken.size(), 3u);
  for (const Taken& t : taken) {
    SCOPED_TRACE("taken after frame " + std::to_string(t.frame));
    Replay::ReadError error;
    const auto recording = Replay::Parse(t.text, error);
    ASSERT_TRUE(recording.has_value()) << Replay::Describe("so far", error);
    EXPECT_TRUE(recording->ended);
    EXPECT_EQ(recording->frames, t.frame + 1);
    const Entry& last = recording->entries[recording->entries.size() - 2];
    ASSERT_EQ(last.kind, Entry::Kind::kCheck);
    EXPECT_EQ(last.frame, t.frame);
    EXPECT_EQ(last.check, t.balls);
    const Replay::Player player = Verify(*recording);
    EXPECT_FALSE(player.mismatch().has_value()) << Replay::VerdictLine(player.verdict(), "so far");
    EXPECT_EQ(player.frame(), t.frame + 1);
  }
  EXPECT_TRUE(whole.ended);
}

// Only the last of a run of moves is kept, a move is written only where a
// press or the frame's end needs it, and presses keep their order.
TEST_F(Replays, RecordsTheInputsThatChangeAFrame) {
  Script script;
  script[0] = {Motion(10, 10), Motion(20, 20), Motion(30, 30), Press(SDL_BUTTON_LEFT), Motion(40, 40),
               Motion(50, 50), frames::Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT), Press(SDL_BUTTON_MIDDLE),
               frames::Key(SDL_KEYDOWN, SDLK_a)};
  script[1] = {Motion(50, 50), Press(SDL_BUTTON_RIGHT), Press(SDL_BUTTON_LEFT)};
  script[2] = {Motion(0, 0), Press(SDL_BUTTON_LEFT)};
  Replay::Checkpoint at59;
  const Replay::Recording recording = Record(script, 61, [&at59](Replay::Recorder&, int frame) {
    if (frame == 59) at59 = Replay::CheckpointOfBalls();
  });
  ASSERT_EQ(at59.count, 2);
  EXPECT_EQ(recorded_.count, 2);
  // The checkpoints as the balls were after frames 59 and 60, in the
  // format's words.
  const auto check = [](int frame, const Replay::Checkpoint& balls) {
    char line[64];
    std::snprintf(line, sizeof line, "%d check %d %016llx\n", frame, balls.count,
                  static_cast<unsigned long long>(balls.hash));
    return std::string(line);
  };
  EXPECT_EQ(Contents(path_),
            "tolvane-replay 1\n"
            "0 move 30 30\n0 left\n0 move 50 50\n"
            "1 right\n1 left\n"
            "2 move 0 0\n2 left\n" +
                check(59, at59) + check(60, recorded_) + "60 end\n");
  EXPECT_EQ(recording.entries.size(), 10u);
}

// `count` left clicks at one point, or along the top, each a ball apart.
std::vector<SDL_Event> Clicks(int count, bool spread = false) {
  std::vector<SDL_Event> events{Motion(400, 100)};
  for (int i = 0; i < count; ++i) {
    if (spread) events.push_back(Motion((i * 31) % 780, 20 + (i * 31) / 780 * 31));
    events.push_back(Press(SDL_BUTTON_LEFT));
  }
  return events;
}

// A game past a limit of the format (a click macro, say): its recording ends
// after the frame before, and verifies; the game plays on, with every ball
// it was given. Nothing is left of a recording that would end before its
// first frame.
TEST_F(Replays, RecordingEndsBeforeTheFrameThatPassesALimit) {
  Script presses{{0, Clicks(3)}, {4, Clicks(Replay::kMostPressesInAFrame + 1)}};
  // 20,000 balls after the 32nd click of frame 312: the checkpoint of frame
  // 311 was never written, so the balls as they were before frame 312's
  // first click stand for it.
  Script balls;
  for (int frame = 0; frame <= 312; ++frame) balls[frame] = Clicks(Replay::kMostPressesInAFrame, true);
  const struct {
    const char* name;
    Script script;
    int recordedFrames;  // 0: nothing is recorded
    int balls;           // in the game after its last frame
    const char* says;
  } cases[] = {
      {"presses", presses, 4, 3 + 65, "the recording ends after frame 3, as frame 4 has more than 64 presses"},
      {"balls", balls, 312, 313 * 64, "the recording ends after frame 311, as a left click in frame 312 would make "
                                      "more than 20000 balls at once"},
      {"presses in the first frame", Script{{0, Clicks(300)}}, 0, 300, "nothing is recorded, as frame 0 has more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ball::Delete();
    delete cursor;
    cursor = new Mouse();
    path_ = (dir_.path() / (std::string(c.name) + ".tolvane")).string();
    std::FILE* file = Platform::CreateNewFile(path_);
    ASSERT_NE(file, nullptr);
    Replay::Recorder recorder(file, path_);
    // SDL's queue holds 128 events: a frame's are handed over in batches,
    // each drained as they would be when they come in while it drains.
    const Script& script = c.script;
    int frame = 0;
    Timed timed(recorder, frame);
    testing::internal::CaptureStderr();
    // On a few frames past the limit.
    for (; frame < c.recordedFrames + 3; ++frame) {
      Inputs inputs;
      const auto events = script.find(frame);
      for (std::size_t i = 0; events != script.end() && i < events->second.size(); i += 100) {
        for (std::size_t j = i; j < std::min(i + 100, events->second.size()); ++j) ASSERT_TRUE(Push(events->second[j]));
        EventQueue::Take(inputs);
      }
      RunFrame(inputs, cursor, Running, BallWork{BallPass, nothing_}, &timed);
    }
    EXPECT_EQ(recorder.Finish(), "");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(recorder.stopped());
    EXPECT_EQ(static_cast<int>(Ball::vBall.size()), c.balls) << "the game did not play on with every click";
    EXPECT_EQ(said.rfind("tolvane: " + path_ + ": " + c.says, 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    if (c.recordedFrames == 0) {
      EXPECT_FALSE(std::ifstream(path_).good()) << "a recording of no frame was left behind";
      continue;
    }
    Replay::ReadError error;
    const auto recording = Replay::Read(path_, error);
    ASSERT_TRUE(recording.has_value()) << Replay::Describe(path_, error);
    EXPECT_TRUE(recording->ended);
    EXPECT_EQ(recording->frames, c.recordedFrames);
    const Replay::Player player = Verify(*recording);
    EXPECT_TRUE(player.Finished() && !player.mismatch()) << Replay::VerdictLine(player.verdict(), path_);
  }
}

// A click moved by one pixel: the first checkpoint after it differs.
TEST_F(Replays, ClickMovedByAPixelDivergesAtTheNextCheckpoint) {
  constexpr int kFrames = 1200;
  Replay::Recording recording = Record(PlayedGame(kFrames), kFrames);
  // The move before the first click after frame 400.
  std::size_t moved = 0;
  for (std::size_t i = 1; i < recording.entries.size() && moved == 0; ++i) {
    const Entry& entry = recording.entries[i];
    if (entry.kind == Entry::Kind::kInput && entry.input.kind == Input::Kind::kLeft && entry.frame > 400) moved = i - 1;
  }
  ASSERT_EQ(recording.entries[moved].input.kind, Input::Kind::kMove);
  Entry& move = recording.entries[moved];
  move.input.x += move.input.x < 799 ? 1 : -1;
  const int expected = (move.frame / 60 + 1) * 60 - 1;

  const Replay::Player player = Verify(recording);
  ASSERT_TRUE(player.mismatch().has_value()) << "a ball one pixel off went unnoticed";
  EXPECT_EQ(player.mismatch()->frame, expected);
  EXPECT_EQ(player.mismatch()->expected.count, player.mismatch()->found.count);
  EXPECT_EQ(player.frame(), expected + 1) << "played on past the first difference";
  const std::string verdict = Replay::VerdictLine(player.verdict(), path_);
  EXPECT_NE(verdict.find("line " + std::to_string(player.mismatch()->line) + ": the checkpoint after frame " +
                         std::to_string(expected) + " differs"),
            std::string::npos)
      << verdict;
}

// One field of one ball nudged by the least a float can change, just before
// a checkpoint: every field counts, the velocities as much as the positions.
TEST_F(Replays, EveryFieldOfEveryBallIsChecked) {
  constexpr int kFrames = 240;
  Script script = PlayedGame(kFrames);
  script[150] = {Motion(200, 100), Press(SDL_BUTTON_LEFT)};
  const Replay::Recording recording = Record(script, kFrames);
  const struct {
    const char* field;
    float& (*of)(Ball&);
  } fields[] = {{"x", BallProbe::x}, {"y", BallProbe::y}, {"xspeed", BallProbe::xspeed}, {"yspeed", BallProbe::yspeed}};
  for (const auto& field : fields) {
    SCOPED_TRACE(field.field);
    Ball::Delete();
    delete cursor;
    cursor = new Mouse();
    Replay::Player player(recording);
    while (!player.Finished() && !player.mismatch()) {
      Inputs inputs;
      player.Take(inputs);
      RunFrame(inputs, cursor, Running, BallWork{BallPass, nothing_});
      if (player.frame() == 179) {
        ASSERT_FALSE(Ball::vBall.empty());
        float& value = field.of(*Ball::vBall.back());
        value = std::nextafter(value, 1000.0f);
      }
      player.FrameDone();
    }
    ASSERT_TRUE(player.mismatch().has_value()) << "the checkpoint did not see " << field.field;
    EXPECT_EQ(player.mismatch()->frame, 179);
  }
}

}  // namespace
