// Recording a game as it is played: the frame's event drain tells the
// recorder of each event it handled, and the recorder writes the inputs that
// change what a frame does, a checkpoint every 60 frames, and the end.
#ifndef TOLVANE_RECORDER_H
#define TOLVANE_RECORDER_H

#include "frame.h"
#include "replay/replay_file.h"

#include <SDL.h>

#include <cstdio>
#include <string>

namespace Replay {

// The live balls as a checkpoint sees them: their count and the hash of
// every ball's position and velocity, in list order.
Checkpoint CheckpointOfBalls();

class Recorder final : public EventObserver {
public:
  // Takes `file`, new and empty (Platform::CreateNewFile), named `path`.
  Recorder(std::FILE* file, std::string path);

  void Handled(const SDL_Event& Event) override;
  // After each frame, at the clock's reading `now` in milliseconds: the
  // frame's last pointer move, its checkpoint when one is due, and a flush
  // when a second has passed since the last.
  void FrameDone(int now);
  // After the last frame: its checkpoint and the end line. Returns the line
  // to show when the file could not be written, or nothing.
  std::string Finish();
  // The game so far, between two frames: writes every line kept to the file
  // and returns the lines Finish would add now (the last frame's checkpoint
  // when it has none yet, and the end line), so that the file's text and
  // these make a whole recording; the recording itself goes on unchanged.
  // Empty before the first frame and once finished.
  std::string SoFar();

private:
  // The pointer's last move, written when a press needs it or the frame
  // ends: only the last of a run of moves changes what a frame does.
  void WriteMove();
  Entry At(Entry::Kind kind) const;
  // The checkpoint the last frame lacks, if it lacks one, and the end line.
  std::string Ending() const;

  Writer writer_;
  int frame_ = 0;
  int x_ = 0, y_ = 0;          // where the recording has the pointer
  int movedX_ = 0, movedY_ = 0;  // where the last move took it
  bool checked_ = false;       // the last frame done has its checkpoint
  bool finished_ = false;
};

}  // namespace Replay

#endif
