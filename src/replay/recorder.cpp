// Recording a game as it is played.
#include "replay/recorder.h"

#include "platform/platform.h"
#include "replay/checkpoint.h"

#include <cstdio>
#include <utility>

namespace Replay {

Recorder::Recorder(std::FILE* file, std::string path, std::string location)
    : writer_(file, path), path_(std::move(path)), location_(std::move(location)) {
  if (location_.empty()) location_ = path_;
}

Entry Recorder::At(Entry::Kind kind) const {
  Entry entry{};
  entry.kind = kind;
  entry.frame = frame_;
  return entry;
}

void Recorder::Acting(const Input& input) {
  if (finished_) return;
  switch (input.kind) {
    case Input::Kind::kMove:
      movedX_ = input.x;
      movedY_ = input.y;
      break;
    case Input::Kind::kLeft:
    case Input::Kind::kRight: {
      const bool left = input.kind == Input::Kind::kLeft;
      // Taken before the frame's first press changes the balls: the end
      // line goes after the frame before, should this one pass a limit.
      if (presses_ == 0) before_ = CheckpointOfBalls();
      if (presses_ == kMostPressesInAFrame) return Stop(Limit::kPressesInAFrame);
      if (left && possibleBalls_ == kMostBalls) return Stop(Limit::kBalls);
      ++presses_;
      possibleBalls_ = left ? possibleBalls_ + 1 : 0;
      // A left click drops its ball where the last move left the pointer.
      KeepMove();
      inputs_.push_back(Recorded(input));
      break;
    }
    default:
      // Any other input the file has a line for, after the move that came
      // before it. The end line says when the game ended, and a replay's
      // keys change no frame: neither has a line.
      if (!Records(input.kind)) break;
      KeepMove();
      inputs_.push_back(Recorded(input));
      break;
  }
}

Entry Recorder::Recorded(const Input& input) const {
  Entry entry = At(Entry::Kind::kInput);
  entry.input = input;
  return entry;
}

void Recorder::KeepMove() {
  if (movedX_ == x_ && movedY_ == y_) return;
  Input move{};
  move.kind = Input::Kind::kMove;
  move.x = static_cast<std::uint16_t>(x_ = movedX_);
  move.y = static_cast<std::uint16_t>(y_ = movedY_);
  inputs_.push_back(Recorded(move));
}

void Recorder::FrameDone() { FrameDoneAt(Platform::Milliseconds()); }

void Recorder::FrameDoneAt(int now) {
  if (finished_) return;
  // The pointer is drawn where the frame's last move left it.
  KeepMove();
  for (const Entry& input : inputs_) writer_.Add(input);
  inputs_.clear();
  presses_ = 0;
  checked_ = (frame_ + 1) % kCheckpointEvery == 0;
  if (checked_) {
    Entry check = At(Entry::Kind::kCheck);
    check.check = CheckpointOfBalls();
    writer_.Add(check);
  }
  ++frame_;
  writer_.FlushIfDue(now);
}

void Recorder::Stop(Limit limit) {
  const std::string why = PastTheLimit(limit, frame_);
  inputs_.clear();
  finished_ = stopped_ = true;
  if (frame_ == 0) {
    // Not a frame to keep: a file of no frame is no recording.
    Discard();
    std::fprintf(stderr, "tolvane: %s: nothing is recorded, as %s; the game plays on unrecorded\n", path_.c_str(),
                 why.c_str());
    return;
  }
  for (const Entry& entry : Closing(before_)) writer_.Add(entry);
  failure_ = writer_.Close();
  std::fprintf(stderr, "tolvane: %s: the recording ends after frame %d, as %s; the game plays on unrecorded\n",
               path_.c_str(), frame_ - 1, why.c_str());
}

std::vector<Entry> Recorder::Closing(const Checkpoint& balls) const {
  Entry last = At(Entry::Kind::kCheck);
  last.frame = frame_ - 1;  // the entries below belong to the last frame played
  last.check = balls;
  std::vector<Entry> entries;
  if (!checked_) entries.push_back(last);
  last.kind = Entry::Kind::kEnd;
  entries.push_back(last);
  return entries;
}

std::string Recorder::Finish() {
  if (frame_ > 0 && !finished_) {
    for (const Entry& entry : Closing(CheckpointOfBalls())) writer_.Add(entry);
  }
  finished_ = true;
  if (failure_.empty()) failure_ = writer_.Close();
  return failure_;
}

std::string Recorder::SoFar() {
  if (frame_ == 0 || finished_) return "";
  writer_.Flush();
  std::string lines;
  for (const Entry& entry : Closing(CheckpointOfBalls())) lines += Line(entry);
  return lines;
}

void Recorder::Discard() {
  finished_ = true;
  writer_.Close();
  std::remove(location_.c_str());
}

}  // namespace Replay
