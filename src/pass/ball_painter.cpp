// What draws the balls of a ball pass, and the background under them.
#include "pass/ball_painter.h"

#include "Graphics.h"
#include "system/hardware_threads.h"

#include <system_error>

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
    way = Way::kApart;
    return;
  }
  way = pass == PassThreads::kTwo ? Way::kWhenIdle : Way::kInTurn;
  // In turn, the backdrop goes first; when idle, at the first pause.
  if (way == Way::kInTurn) DrawBackdrop();
}

bool BallPainter::StartPainter() {
  try {
    painter = std::thread(&BallPainter::Paint, this);
    ++passesApart;
    return true;
  } catch (const std::system_error&) {
    // No thread to be had: the balls are drawn by the pass's own threads.
    return false;
  }
}

void BallPainter::Ready(int index) {
  switch (way) {
    case Way::kInTurn:
      (*balls)[index]->Draw();
      break;
    case Way::kWhenIdle:
      kept = index + 1;
      break;
    case Way::kApart:
      if ((index + 1) % kPaintBatch == 0) Publish(index + 1, false);
      break;
  }
}

bool BallPainter::Idle() {
  if (way != Way::kWhenIdle) return false;
  // One blit at a time, so that the wait it fills ends soon after.
  if (DrawBackdrop()) return true;
  if (drawn == kept) return false;
  (*balls)[drawn++]->Draw();
  return true;
}

void BallPainter::End() {
  if (way == Way::kWhenIdle) {
    DrawBackdrop();
    while (drawn < kept) (*balls)[drawn++]->Draw();
  }
  if (painter.joinable()) {
    Publish(static_cast<int>(balls->size()), true);
    painter.join();
  }
  way = Way::kInTurn;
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
