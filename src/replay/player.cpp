// Playing a recording back through the frame's own event handling.
#include "replay/player.h"

#include "FPS.h"
#include "frame.h"
#include "pass/ball_drawer.h"
#include "pass/ball_pass.h"
#include "platform/platform.h"
#include "replay/recorder.h"

#include <SDL.h>

#include <cinttypes>
#include <cstdio>

namespace Replay {

namespace {

std::string Describe(const Checkpoint& check) {
  char text[64];
  std::snprintf(text, sizeof text, "%d balls, hash %016" PRIx64, check.count, check.hash);
  return text;
}

// A verification needs the balls' floats, not their pixels.
class DrawNoBalls final : public BallDrawer {
public:
  void Begin(const std::vector<Ball*>&, PassThreads) override {}
  void Ready(int) override {}
  void End() override {}
};

}  // namespace

Player::Player(const Recording& recording) : recording_(recording) {}

void Player::Input(Mouse* cursor, bool& Running) {
  const std::vector<Entry>& entries = recording_.entries;
  for (; next_ < entries.size() && entries[next_].frame == frame_; ++next_) {
    const Entry& entry = entries[next_];
    SDL_Event Event{};
    switch (entry.kind) {
      case Entry::Kind::kMove:
        Event.type = SDL_MOUSEMOTION;
        Event.motion.type = SDL_MOUSEMOTION;
        Event.motion.x = static_cast<Uint16>(entry.x);
        Event.motion.y = static_cast<Uint16>(entry.y);
        break;
      case Entry::Kind::kLeft:
      case Entry::Kind::kRight:
        Event.type = SDL_MOUSEBUTTONDOWN;
        Event.button.type = SDL_MOUSEBUTTONDOWN;
        Event.button.button = entry.kind == Entry::Kind::kLeft ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
        Event.button.state = SDL_PRESSED;
        break;
      case Entry::Kind::kCheck:
      case Entry::Kind::kEnd:
        return;  // after the frame: FrameDone's
    }
    HandleEvent(Event, cursor, Running);
  }
}

void Player::FrameDone() {
  const std::vector<Entry>& entries = recording_.entries;
  for (; next_ < entries.size() && entries[next_].frame == frame_; ++next_) {
    const Entry& entry = entries[next_];
    if (entry.kind != Entry::Kind::kCheck) continue;
    ++checked_;
    const Checkpoint found = CheckpointOfBalls();
    if (found != entry.check && !mismatch_) mismatch_ = Mismatch{frame_, entry.line, entry.check, found};
  }
  ++frame_;
}

std::string Player::Verdict(const std::string& path) const {
  if (mismatch_) {
    return "tolvane: " + path + ", line " + std::to_string(mismatch_->line) + ": the checkpoint after frame " +
           std::to_string(mismatch_->frame) + " differs: recorded " + Describe(mismatch_->expected) +
           ", played " + Describe(mismatch_->found);
  }
  std::string line = "tolvane: " + path + ": every checkpoint matched (" + std::to_string(checked_) +
                     " checkpoints over " + std::to_string(frame_) + " frames)";
  if (!recording_.ended) {
    line += "; the recording was cut short (it has no end line) and was played up to its last checkpoint";
  }
  return line;
}

Player PlayUnpaced(const Recording& recording, Mouse* cursor) {
  Player player(recording);
  DrawNoBalls nothing;
  const FrameInput input = [&player](Mouse* c, bool& r) { player.Input(c, r); };
  bool Running = true;  // the recording's inputs never quit
  // A request to quit (SIGTERM, Ctrl+C) stops it between two frames. Nothing
  // here drains SDL's queue, so a request is looked for there as well: one
  // that came before the quit watch started is queued but was never noted,
  // and the SDL2-based layer turns a signal into one only when events are
  // pumped. That pump costs the layer a third of a millisecond, many frames'
  // worth, so it is done ten times a second.
  int looked = Platform::Milliseconds();
  const auto quitRequested = [&looked] {
    if (Platform::QuitRequested()) return true;
    const int now = Platform::Milliseconds();
    if (now - looked < 100) return false;
    looked = now;
    return SDL_QuitRequested() != 0;
  };
  while (!player.Finished() && !player.mismatch() && !quitRequested()) {
    RunFrame(cursor, Running, input, BallPass, nothing, Pacing::kUnpaced);
    player.FrameDone();
  }
  return player;
}

int Verify(const Recording& recording, const std::string& path, Mouse* cursor) {
  const Player player = PlayUnpaced(recording, cursor);
  if (!player.Finished() && !player.mismatch()) {
    std::fprintf(stderr, "tolvane: %s: stopped after %d of its %d frames, before every checkpoint was compared\n",
                 path.c_str(), player.frame(), recording.frames);
    return 1;
  }
  const std::string verdict = player.Verdict(path) + "\n";
  std::fputs(verdict.c_str(), player.mismatch() ? stderr : stdout);
  std::fflush(stdout);
  return player.mismatch() ? 2 : 0;
}

int PlayBack(const Recording& recording, const std::string& path, Mouse* cursor) {
  Player player(recording);
  const FrameInput input = [&player](Mouse* c, bool& r) { player.Input(c, r); };
  bool Running = true;
  bool paused = false, fast = false;
  while (Running) {
    // Only the keys that steer the replay and the requests to quit count:
    // the real pointer and buttons change nothing, and our pointer follows
    // the recorded one.
    bool step = false;
    SDL_Event Event;
    while (SDL_PollEvent(&Event)) {
      if (Event.type == SDL_QUIT) Running = false;
      if (Event.type != SDL_KEYDOWN) continue;
      switch (Event.key.keysym.sym) {
        case SDLK_ESCAPE:
          Running = false;
          break;
        case SDLK_SPACE:
          paused = !paused;
          break;
        case SDLK_RIGHT:
          step = paused;
          break;
        case SDLK_f:
          fast = true;
          paused = false;
          break;
        default:
          break;
      }
    }
    if (Platform::QuitRequested()) Running = false;
    if (player.Finished() || (paused && !step)) {
      // Nothing to show but the frame on screen: wait for a key, and do
      // not let the pacing count the wait as time to win back.
      Platform::Sleep(16);
      FPS::Restart();
    } else {
      bool recorded = true;  // the recording's inputs never quit
      RunFrame(cursor, recorded, input, fast || step ? Pacing::kUnpaced : Pacing::kPaced);
      player.FrameDone();
      if (player.Finished()) {
        std::printf("%s\n", player.Verdict(path).c_str());
        std::fflush(stdout);
        const std::string title =
            player.mismatch() ? "Tolvane - replay differs after frame " + std::to_string(player.mismatch()->frame)
                              : std::string("Tolvane - replay matched every checkpoint");
        SDL_WM_SetCaption(title.c_str(), nullptr);
      }
    }
    Platform::EndFrame();
  }
  return player.Finished() && player.mismatch() ? 2 : 0;
}

}  // namespace Replay
