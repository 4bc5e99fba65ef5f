// What draws the balls of a ball pass, and the background under them: each
// in its turn, or on a second thread while the pass goes on with the
// collisions.
#ifndef TOLVANE_BALL_PAINTER_H
#define TOLVANE_BALL_PAINTER_H

#include "ball.h"

#include <condition_variable>
#include <cstddef>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

// What the ball pass does with each ball once it is in its place for the
// frame. A ball's place is final once it has moved and met the walls, since
// collisions change only speeds, so it can be drawn from then on.
class BallDrawer {
public:
  virtual ~BallDrawer() = default;
  // A pass over `balls` starts; the list does not change until End. The
  // backdrop, if one was given, is drawn before any ball.
  virtual void Begin(const std::vector<Ball*>& balls) = 0;
  // Ball `index` is in its place; indices come in list order.
  virtual void Ready(int index) = 0;
  // The pass is over: every ball handed over has been drawn on return.
  virtual void End() = 0;

  // An image to draw at the window's corner under the balls of the next
  // pass: whatever draws them draws it first, so that a drawing thread
  // takes it off the thread that works out the collisions.
  void Backdrop(SDL_Surface* image) { backdrop = image; }

protected:
  // Draws the backdrop, once, if one was given.
  void DrawBackdrop();

private:
  SDL_Surface* backdrop = nullptr;
};

// Draws each ball the moment it is ready.
class DrawInTurn final : public BallDrawer {
public:
  void Begin(const std::vector<Ball*>& list) override {
    balls = &list;
    DrawBackdrop();
  }
  void Ready(int index) override { (*balls)[index]->Draw(); }
  void End() override {}

private:
  const std::vector<Ball*>* balls = nullptr;
};

// Draws the balls of a pass of at least `minimum` balls on a second thread,
// in list order, while the first works out collisions; a smaller pass, or
// one for which no thread can be had, is drawn in turn. The blits are the
// very blits, in the very order, of drawing each ball in its own turn.
// Blitting onto the display surface touches only memory; the caller makes no
// other SDL call and draws nothing else between Begin and End.
class BallPainter final : public BallDrawer {
public:
  static constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
  // What the program uses: from 512 balls on, below which drawing costs less
  // than starting a thread, and never on a machine with one core.
  static std::size_t ProgramMinimum();

  explicit BallPainter(std::size_t minimum);
  // Ends a pass still open.
  ~BallPainter() override;
  BallPainter(const BallPainter&) = delete;
  BallPainter& operator=(const BallPainter&) = delete;

  void Begin(const std::vector<Ball*>& list) override;
  void Ready(int index) override;
  void End() override;

  // How many passes so far had their balls drawn by the second thread.
  int PassesApart() const { return passesApart; }

private:
  void Paint();
  void Publish(int count, bool last);

  const std::size_t minimum;
  const std::vector<Ball*>* balls = nullptr;
  std::mutex lock;
  std::condition_variable moved;
  int ready = 0;  // balls [0, ready) may be drawn
  bool closing = false;
  std::thread painter;  // runs only during a pass drawn apart
  int passesApart = 0;
};

#endif
