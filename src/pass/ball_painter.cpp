// What draws the balls of a ball pass, and the background under them.
#include "pass/ball_painter.h"

#include "Graphics.h"
#include "system/hardware_threads.h"


namespace {

// Balls are handed over this many at a time: waking the painter for every
// ball would cost more than drawing it.
constexpr int kPaintBatch = 256;

}  // namespace

BallPainter::BallPainter(std::size_t minimum) : minimum(minimum) {}

BallPainter::~BallPainter() { End(); }

bool BallPainter::MayDrawApart(const SDL_Surface* target) {
  // A surface that must be locked (a hardware screen, as on a framebuffer
  // console) would be locked by SDL inside each blit, from whichever thread
  // blits; such a screen is drawn on this thread only.
  return target != nullptr && !SDL_MUSTLOCK(target);
}

void BallPainter::Begin(const std::vector<Ball*>& list, PassThreads pass) {
  balls = &list;
  ready = 0;
  closing = false;
  kept = drawn = 0;
  const unsigned passThreads = pass == PassThreads::kTwo ? 2 : 1;
  if (list.size() >= minimum && HardwareThreads() > passThreads && MayDrawApart(Graphics::screen) &&
      StartPainter()) {
    schedule = Schedule::kOnItsThread;
    return;
  }
  schedule = pass == PassThreads::kTwo ? Schedule::kInWaits : Schedule::kInTurn;
  // In turn, the backdrop goes first; when idle, at the first pause.
  if (schedule == Schedule::kInTurn) DrawBackdrop();
}

bool BallPainter::StartPainter() {
  // Where no thread can be had, the balls are drawn by the pass's own
  // threads.
  if (!painter.Start(&BallPainter::PaintJob, this)) return false;
  ++passesApart;
  return true;
}

void BallPainter::PaintJob(void* painter) { static_cast<BallPainter*>(painter)->Paint(); }

void BallPainter::Ready(int index) {
  switch (schedule) {
    case Schedule::kInTurn:
      (*balls)[index]->Draw();
      break;
    case Schedule::kInWaits:
      kept = index + 1;
      break;
    case Schedule::kOnItsThread:
      if ((index + 1) % kPaintBatch == 0) Publish(index + 1, false);
      break;
  }
}

bool BallPainter::Idle() {
  if (schedule != Schedule::kInWaits) return false;
  // One blit at a time, so that the wait it fills ends soon after.
  if (DrawBackdrop()) return true;
  if (drawn == kept) return false;
  (*balls)[drawn++]->Draw();
  return true;
}

void BallPainter::End() {
  if (schedule == Schedule::kInWaits) {
    DrawBackdrop();
    while (drawn < kept) (*balls)[drawn++]->Draw();
  }
  if (schedule == Schedule::kOnItsThread) {
    Publish(static_cast<int>(balls->size()), true);
    painter.Wait();
  }
  schedule = Schedule::kInTurn;
}

void BallPainter::Publish(int count, bool last) {
  {
    std::lock_guard<std::mutex> guard(lock);
    ready = count;
    closing = last;
  }
  moved.notify_one();
}

void BallPainter::Paint() {
  DrawBackdrop();
  int painted = 0;
  for (;;) {
    std::unique_lock<std::mutex> guard(lock);
    moved.wait(guard, [&] { return ready > painted || closing; });
    const int upto = ready;
    const bool last = closing;
    guard.unlock();
    while (painted < upto) (*balls)[painted++]->Draw();
    if (last) return;
  }
}
