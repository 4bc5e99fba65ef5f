// Playing a recording back: its inputs handed to the frame as they are,
// frame by frame, and its checkpoints compared with the balls.
#ifndef TOLVANE_PLAYER_H
#define TOLVANE_PLAYER_H

#include "frame.h"
#include "replay/replay_file.h"
#include "replay/verdict.h"

#include <cstddef>
#include <optional>
#include <string>

class Mouse;

namespace Replay {

// Reads a recording's inputs out frame by frame, and checks the balls
// against its checkpoints after each frame (a FrameObserver).
class Player final : public FrameObserver {
public:
  explicit Player(const Recording& recording);

  // Appends the current frame's recorded inputs to `inputs`.
  void Take(Inputs& inputs);
  void Acting(const Input&) override {}
  // After the frame: compares its checkpoint, if it has one, with the balls.
  void FrameDone() override;

  // Every frame the recording holds has been played.
  bool Finished() const { return frame_ >= recording_.frames; }
  // The frame to play next, counted from 0.
  int frame() const { return frame_; }
  const std::optional<Mismatch>& mismatch() const { return mismatch_; }

  // How it went so far: every checkpoint matched (and whether the recording
  // was cut short), or which first differed.
  Replay::Verdict verdict() const;

private:
  const Recording& recording_;
  std::size_t next_ = 0;  // the next entry to act on
  int frame_ = 0;
  int checked_ = 0;       // checkpoints compared so far
  std::optional<Mismatch> mismatch_;
};

// Plays the recording unpaced with the cursor `cursor`, without drawing a
// ball, to its last frame or its first checkpoint that differs, or until a
// quit is requested; the player then says how it went.
Player PlayUnpaced(const Recording& recording, Mouse* cursor);

// `tolvane --verify`: PlayUnpaced, and how it went in one line. Returns the
// exit status: 0 when every checkpoint matched, 2 when one differed, 1 when
// it was stopped before either.
int Verify(const Recording& recording, const std::string& path, Mouse* cursor);

// `tolvane --replay`: plays the recording in the window at the game's pace;
// Space pauses and resumes, the right arrow steps a frame while paused, F
// plays on unpaced to the end. The last frame stays on show, with the
// verdict in the title and on stdout, until Escape or the window is closed.
// Returns the exit status as Verify does, 0 or 2, or 0 when left before the end.
int PlayBack(const Recording& recording, const std::string& path, Mouse* cursor);

}  // namespace Replay

#endif
