// What the ball pass hands each ball to once it is in its place, and the
// plainest such drawer, which draws each ball in its turn.
#ifndef TOLVANE_BALL_DRAWER_H
#define TOLVANE_BALL_DRAWER_H

#include "ball.h"
#include "pass/pass_threads.h"

#include <vector>

// What the ball pass does with each ball once it is in its place for the
// frame. A ball's place is final once it has moved and met the walls, since
// collisions change only speeds, so it can be drawn from then on.
class BallDrawer {
public:
  virtual ~BallDrawer() = default;
  // A pass over `balls` starts, on the threads `pass` says; the list does not change
  // until End. The backdrop, if one was given, is drawn before any ball.
  virtual void Begin(const std::vector<Ball*>& balls, PassThreads pass) = 0;
  // Ball `index` is in its place; indices come in list order. It may be
  // drawn now or later, but before any ball after it.
  virtual void Ready(int index) = 0;
  // The calling thread has to wait a moment: time to draw a little; says
  // whether it drew anything.
  virtual bool Idle() { return false; }
  // Whether the calls above may come from more than one thread, one at a
  // time, each call ordered after the last.
  virtual bool DrawsFromAnyThread() const { return false; }
  // The pass is over: every ball handed over has been drawn on return.
  virtual void End() = 0;

  // An image to draw at the window's corner under the balls of the next
  // pass: whatever draws them draws it first, so that a drawing thread
  // takes it off the thread that works out the collisions.
  void Backdrop(SDL_Surface* image) { backdrop = image; }

protected:
  // Draws the backdrop, once, if one was given; whether it drew it.
  bool DrawBackdrop();

private:
  SDL_Surface* backdrop = nullptr;
};

// Draws each ball the moment it is ready.
class DrawInTurn final : public BallDrawer {
public:
  void Begin(const std::vector<Ball*>& list, PassThreads) override {
    balls = &list;
    DrawBackdrop();
  }
  void Ready(int index) override { (*balls)[index]->Draw(); }
  void End() override {}

private:
  const std::vector<Ball*>* balls = nullptr;
};

#endif
