// Recording a game as it is played.
#include "replay/recorder.h"

#include "ball.h"
#include "system/ball_hash.h"

#include <cstdio>
#include <utility>

namespace Replay {

Checkpoint CheckpointOfBalls() {
  BallHash hash;
  for (const Ball* ball : Ball::vBall) {
    const BallMotion motion = ball->Motion();
    hash.Add(motion.x, motion.y, motion.xspeed, motion.yspeed);
  }
  return Checkpoint{static_cast<int>(Ball::vBall.size()), hash.Value()};
}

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

void Recorder::Handling(const SDL_Event& Event) {
  if (finished_) return;
  // The events HandleEvent acts on, but for quitting: the end line says when
  // the game ended.
  switch (Event.type) {
    case SDL_MOUSEMOTION:
      movedX_ = Event.motion.x;
      movedY_ = Event.motion.y;
      break;
    case SDL_MOUSEBUTTONDOWN: {
      const bool left = Event.button.button == SDL_BUTTON_LEFT;
      if (!left && Event.button.button != SDL_BUTTON_RIGHT) break;
      // Taken before the frame's first press changes the balls: the end
      // line goes after the frame before, should this one pass a limit.
      if (presses_ == 0) before_ = CheckpointOfBalls();
      if (presses_ == kMostPressesInAFrame) return Stop(Limit::kPressesInAFrame);
      if (left && possibleBalls_ == kMostBalls) return Stop(Limit::kBalls);
      ++presses_;
      possibleBalls_ = left ? possibleBalls_ + 1 : 0;
      // A left click drops its ball where the last move left the pointer.
      KeepMove();
      inputs_.push_back(At(left ? Entry::Kind::kLeft : Entry::Kind::kRight));
      break;
    }
    default:
      break;
  }
}

void Recorder::KeepMove() {
  if (movedX_ == x_ && movedY_ == y_) return;
  Entry move = At(Entry::Kind::kMove);
  move.x = static_cast<std::uint16_t>(x_ = movedX_);
  move.y = static_cast<std::uint16_t>(y_ = movedY_);
  inputs_.push_back(move);
}

void Recorder::FrameDone(int now) {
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
