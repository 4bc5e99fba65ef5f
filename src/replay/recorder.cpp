// Recording a game as it is played.
#include "replay/recorder.h"

#include "ball.h"
#include "system/ball_hash.h"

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

Recorder::Recorder(std::FILE* file, std::string path) : writer_(file, std::move(path)) {}

Entry Recorder::At(Entry::Kind kind) const {
  Entry entry{};
  entry.kind = kind;
  entry.frame = frame_;
  return entry;
}

void Recorder::Handled(const SDL_Event& Event) {
  // The events HandleEvent acts on, but for quitting: the end line says when
  // the game ended.
  switch (Event.type) {
    case SDL_MOUSEMOTION:
      movedX_ = Event.motion.x;
      movedY_ = Event.motion.y;
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (Event.button.button != SDL_BUTTON_LEFT && Event.button.button != SDL_BUTTON_RIGHT) break;
      // A left click drops its ball where the last move left the pointer.
      WriteMove();
      writer_.Add(At(Event.button.button == SDL_BUTTON_LEFT ? Entry::Kind::kLeft : Entry::Kind::kRight));
      break;
    default:
      break;
  }
}

void Recorder::WriteMove() {
  if (movedX_ == x_ && movedY_ == y_) return;
  Entry move = At(Entry::Kind::kMove);
  move.x = x_ = movedX_;
  move.y = y_ = movedY_;
  writer_.Add(move);
}

void Recorder::FrameDone(int now) {
  // The pointer is drawn where the frame's last move left it.
  WriteMove();
  checked_ = (frame_ + 1) % kCheckpointEvery == 0;
  if (checked_) {
    Entry check = At(Entry::Kind::kCheck);
    check.check = CheckpointOfBalls();
    writer_.Add(check);
  }
  ++frame_;
  writer_.FlushIfDue(now);
}

std::string Recorder::Ending() const {
  Entry last = At(Entry::Kind::kCheck);
  last.frame = frame_ - 1;  // the entries below belong to the last frame played
  std::string lines;
  if (!checked_) {
    last.check = CheckpointOfBalls();
    lines += Line(last);
  }
  last.kind = Entry::Kind::kEnd;
  return lines + Line(last);
}

std::string Recorder::Finish() {
  if (frame_ > 0 && !finished_) {
    --frame_;  // the entries below belong to the last frame played
    if (!checked_) {
      Entry check = At(Entry::Kind::kCheck);
      check.check = CheckpointOfBalls();
      writer_.Add(check);
    }
    writer_.Add(At(Entry::Kind::kEnd));
    ++frame_;
  }
  finished_ = true;
  return writer_.Close();
}

std::string Recorder::SoFar() {
  if (frame_ == 0 || finished_) return "";
  writer_.Flush();
  return Ending();
}

}  // namespace Replay
