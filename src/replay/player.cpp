// Playing a recording back through the frame.
#include "replay/player.h"

#include "frame.h"
#include "input/event_queue.h"
#include "pass/ball_drawer.h"
#include "pass/ball_pass.h"
#include "platform/platform.h"
#include "replay/checkpoint.h"

#include <cstdio>
#include <string>
#include <vector>

namespace Replay {

namespace {

// A verification needs the balls' floats, not their pixels.
class DrawNoBalls final : public BallDrawer {
public:
  void Begin(const std::vector<Ball*>&, PassThreads) override {}
  void Ready(int) override {}
  void End() override {}
};

}  // namespace

// Keeps a reference, not a copy: the recording must outlive the player, and also a player that
// PlayUnpaced returns.
Player::Player(const Recording& recording) : recording_(recording) {}

void Player::Take(Inputs& inputs) {
  const std::vector<Entry>& entries = recording_.entries;
  for (; next_ < entries.size() && entries[next_].frame == frame_; ++next_) {
    if (entries[next_].kind != Entry::Kind::kInput) return;  // after the frame: FrameDone's
    inputs.push_back(entries[next_].input);
  }
}

// Call it once for each frame, after Input has run for that frame: it takes up next_ where Input
// stopped, and moving frame_ on is what lets the next frame's entries match.
void Player::FrameDone() {
  const std::vector<Entry>& entries = recording_.entries;
  for (; next_ < entries.size() && entries[next_].frame == frame_; ++next_) {
    const Entry& entry = entries[next_];
    // The end entry is stepped over: it has nothing to compare.
    if (entry.kind != Entry::Kind::kCheck) continue;
    ++checked_;
    const Checkpoint found = CheckpointOfBalls();
    // Only the first mismatch is kept. PlayBack plays on after one, and later checkpoints must not
    // replace the frame and line where the game first went astray.
    if (found != entry.check && !mismatch_) mismatch_ = Mismatch{frame_, entry.line, entry.check, found};
  }
  ++frame_;
}

Verdict Player::verdict() const {
  Verdict verdict;
  verdict.checkpoints = checked_;
  verdict.frames = frame_;
  if (mismatch_) {
    verdict.outcome = Platform::ReplayOutcome::kDiverged;
    verdict.mismatch = *mismatch_;
  } else if (!recording_.ended) {
    verdict.outcome = Platform::ReplayOutcome::kCutShort;
  }
  return verdict;
}

namespace {

// A recording played as fast as it goes, to its last frame or its first
// checkpoint that differs, or until a quit is requested.
class UnpacedPlay final : public InputSource {
public:
  explicit UnpacedPlay(Player& player) : player_(player), looked_(Platform::Milliseconds()) {}

  Turn Next(Inputs& inputs) override {
    if (player_.Finished() || player_.mismatch() || QuitRequested()) return Turn::kStop;
    player_.Take(inputs);
    return Turn::kUnpaced;
  }

private:
  // A request to quit (SIGTERM, Ctrl+C) stops it between two frames. Nothing
  // here takes from SDL's queue, so a request is looked for there as well:
  // one that came before the quit watch started is queued but was never
  // noted, and the SDL2-based layer turns a signal into one only when events
  // are pumped. That pump costs the layer a third of a millisecond, many
  // frames' worth, so it is done ten times a second.
  bool QuitRequested() {
    if (Platform::QuitRequested()) return true;
    const int now = Platform::Milliseconds();
    if (now - looked_ < 100) return false;
    looked_ = now;
    return EventQueue::QuitWaiting();
  }

  Player& player_;
  int looked_;
};

// A recording played in the window, at the game's pace, under the viewer's
// keys: Space pauses and resumes, the right arrow steps a frame while
// paused, F plays on unpaced to the end; Escape or closing the window ends.
// The real pointer and buttons change nothing: our pointer follows the
// recorded one. Once played, the verdict is shown and the last frame stays.
class Viewing final : public InputSource, public FrameObserver {
public:
  Viewing(Player& player, const std::string& path) : player_(player), path_(path) {}

  Turn Next(Inputs& inputs) override {
    queued_.clear();
    EventQueue::Take(queued_);
    bool step = false;
    const bool wasPaused = paused_;
    for (const Input& input : queued_) {
      switch (input.kind) {
        case Input::Kind::kEnd:
          return Turn::kStop;
        case Input::Kind::kPause:
          paused_ = !paused_;
          break;
        case Input::Kind::kStep:
          step = paused_;
          break;
        case Input::Kind::kFast:
          fast_ = true;
          paused_ = false;
          break;
        default:
          break;
      }
    }
    // Said at the start, and whenever it changes, until the verdict.
    if ((!shown_ || paused_ != wasPaused) && !player_.Finished()) {
      Platform::ShowReplayState(paused_ ? Platform::ReplayState::kPaused : Platform::ReplayState::kPlaying);
      shown_ = true;
    }
    if (player_.Finished() || (paused_ && !step)) return Turn::kWait;
    player_.Take(inputs);
    return fast_ || step ? Turn::kUnpaced : Turn::kPaced;
  }

  void Acting(const Input&) override {}

  void FrameDone() override {
    player_.FrameDone();
    if (!player_.Finished()) return;
    const Verdict verdict = player_.verdict();
    Platform::ShowReplayVerdict(verdict.outcome, verdict.mismatch.frame, VerdictLine(verdict, path_));
  }

private:
  Player& player_;
  const std::string& path_;
  Inputs queued_;
  bool paused_ = false;
  bool fast_ = false;
  bool shown_ = false;  // the state has been shown once
};

}  // namespace

Player PlayUnpaced(const Recording& recording, Mouse* cursor) {
  Player player(recording);
  UnpacedPlay play(player);
  DrawNoBalls nothing;
  MainLoop(play, cursor, BallWork{BallPass, nothing}, &player);
  return player;
}

int Verify(const Recording& recording, const std::string& path, Mouse* cursor) {
  const Player player = PlayUnpaced(recording, cursor);
  if (!player.Finished() && !player.mismatch()) {
    std::fprintf(stderr, "tolvane: %s: stopped after %d of its %s, before every checkpoint was compared\n",
                 path.c_str(), player.frame(), Counted(recording.frames, "frame").c_str());
    return 1;
  }
  const std::string verdict = VerdictLine(player.verdict(), path) + "\n";
  std::fputs(verdict.c_str(), player.mismatch() ? stderr : stdout);
  std::fflush(stdout);
  return player.mismatch() ? 2 : 0;
}

int PlayBack(const Recording& recording, const std::string& path, Mouse* cursor) {
  Player player(recording);
  Viewing viewing(player, path);
  MainLoop(viewing, cursor, ProgramBallWork(), &viewing);
  return player.Finished() && player.mismatch() ? 2 : 0;
}

}  // namespace Replay
