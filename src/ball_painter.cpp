// What draws the balls of a ball pass, and the background under them.
#include "ball_painter.h"

#include "Graphics.h"

#include <system_error>

namespace {

// Balls are handed over this many at a time: waking the painter for every
// ball would cost more than drawing it.
constexpr int kPaintBatch = 256;

}  // namespace

void BallDrawer::DrawBackdrop() {
  if (backdrop == nullptr) return;
  Graphics::DrawImage(backdrop, 0, 0);
  backdrop = nullptr;
}

std::size_t BallPainter::ProgramMinimum() {
  // Asked once: the answer is read from the system on every call.
  static const bool spareCore = std::thread::hardware_concurrency() >= 2;
  return spareCore ? 512 : kNever;
}

BallPainter::BallPainter(std::size_t minimum) : minimum(minimum) {}

BallPainter::~BallPainter() { End(); }

void BallPainter::Begin(const std::vector<Ball*>& list) {
  balls = &list;
  ready = 0;
  closing = false;
  if (list.size() >= minimum) {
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
