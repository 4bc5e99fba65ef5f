// Recording a game as it is played: the frame tells the recorder of each
// input it acts on, and the recorder writes the inputs that change what a
// frame does, a checkpoint every 60 frames, and the end.
#ifndef TOLVANE_RECORDER_H
#define TOLVANE_RECORDER_H

#include "frame.h"
#include "replay/replay_file.h"

#include <cstdio>
#include <string>
#include <vector>

namespace Replay {

class Recorder final : public FrameObserver {
public:
  // Takes `file`, new and empty (Platform::CreateNewFile), named `path` in
  // what the recorder says; `location` is where it is, for Discard, when
  // `path` will not find it once the working directory has changed.
  Recorder(std::FILE* file, std::string path, std::string location = "");

  void Acting(const Input& input) override;
  // After each frame: FrameDoneAt the clock's reading.
  void FrameDone() override;
  // After each frame, at the clock's reading `now` in milliseconds: the
  // frame's last pointer move, its checkpoint when one is due, and a flush
  // when a second has passed since the last.
  void FrameDoneAt(int now);
  // After the last frame: its checkpoint and the end line. Returns the line
  // to show when the file could not be written, or nothing.
  std::string Finish();
  // The game so far, between two frames: writes every line kept to the file
  // and returns the lines Finish would add now (the last frame's checkpoint
  // when it has none yet, and the end line), so that the file's text and
  // these make a whole recording; the recording itself goes on unchanged.
  // Empty before the first frame and once finished.
  std::string SoFar();
  // Closes the file and removes it: a game that failed to start leaves no
  // recording behind to stand in the way of the next.
  void Discard();
  // The recording has ended before the game, at a limit of the format
  // (Limit): the game plays on, unrecorded.
  bool stopped() const { return stopped_; }

private:
  // The pointer's last move, kept when a press needs it or the frame ends:
  // only the last of a run of moves changes what a frame does.
  void KeepMove();
  Entry At(Entry::Kind kind) const;
  // An input's line in this frame.
  Entry Recorded(const Input& input) const;
  // The lines that end the recording after the last frame done, whose
  // balls were `balls`: its checkpoint, if it lacks one, and the end line.
  std::vector<Entry> Closing(const Checkpoint& balls) const;
  // Ends the recording after the frame before this one, whose balls were
  // `before_`, as this frame passes `limit`, and says so on stderr.
  void Stop(Limit limit);

  Writer writer_;
  std::string path_;
  std::string location_;
  // This frame's inputs, written once it is done: a frame that passes a
  // limit is left out whole.
  std::vector<Entry> inputs_;
  int frame_ = 0;
  int x_ = 0, y_ = 0;            // where the recording has the pointer
  int movedX_ = 0, movedY_ = 0;  // where the last move took it
  int presses_ = 0;              // in this frame
  int possibleBalls_ = 0;        // left clicks since the last right click
  Checkpoint before_;            // the balls before this frame's first press
  bool checked_ = false;         // the last frame done has its checkpoint
  bool finished_ = false;
  bool stopped_ = false;
  std::string failure_;          // why the file could not be written, once closed
};

}  // namespace Replay

#endif
