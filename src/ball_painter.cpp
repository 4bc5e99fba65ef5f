// What draws the balls of a ball pass, and the background under them.
#include "ball_painter.h"

#include "Graphics.h"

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

void BallPainter::Begin(const std::vector<Ball*>& list) {
  balls = &list;
  ready = 0;
  closing = false;
  if (list.size() >= minimum && MayDrawApart(Graphics::screen)) {
    try {
      painter = std::thread(&BallPainter::Paint, this);
      ++passesApart;
      return;
    } catch (const std::system_error&) {
      // No thread to be had: every ball is drawn in its turn instead.
    }
  }
  DrawBackdrop();
}

void BallPainter::Ready(int index) {
  if (!painter.joinable()) {
    (*balls)[index]->Draw();
  } else if ((index + 1) % kPaintBatch == 0) {
    Publish(index + 1, false);
  }
}

void BallPainter::End() {
  if (painter.joinable()) {
    Publish(static_cast<int>(balls->size()), true);
    painter.join();
  }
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
  int drawn = 0;
  for (;;) {
    std::unique_lock<std::mutex> guard(lock);
    moved.wait(guard, [&] { return ready > drawn || closing; });
    const int upto = ready;
    const bool last = closing;
    guard.unlock();
    while (drawn < upto) (*balls)[drawn++]->Draw();
    if (last) return;
  }
}
