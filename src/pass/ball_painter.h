// What draws the balls of a ball pass, and the background under them: in
// turn, in the pass's waits, or on a thread of its own while the pass goes
// on with the collisions.
#ifndef TOLVANE_BALL_PAINTER_H
#define TOLVANE_BALL_PAINTER_H

#include "Graphics.h"
#include "pass/ball_drawer.h"
#include "pass/pass_worker.h"

#include <condition_variable>
#include <cstddef>
#include <limits>
#include <mutex>
#include <vector>

// Draws the balls of a pass of at least `minimum` balls on a thread of its
// own, in list order, while the pass goes on, where the machine has a
// hardware thread beside those of the pass. Otherwise it draws them on the
// thread that hands them over: each in its turn in a pass on one thread; in
// a pass on two, whenever the leading thread has to wait, and the rest at
// the end. A pass onto a screen that must be locked is never drawn apart.
// The drawing thread is kept from pass to pass, asleep between them, as the
// pass keeps its second thread. Whichever the schedule, the blits are the
// same blits, in the same order, as drawing each ball in its own turn.
// Blitting onto a display surface that needs no lock touches only memory;
// the caller makes no other SDL call and draws nothing else between Begin
// and End.
class BallPainter final : public BallDrawer {
public:
  static constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
  // Whether a thread of its own may blit onto `target`: only where SDL need
  // not lock it.
  static bool MayDrawApart(const SDL_Surface* target);

  explicit BallPainter(std::size_t minimum);
  // Ends a pass still open.
  ~BallPainter() override;
  BallPainter(const BallPainter&) = delete;
  BallPainter& operator=(const BallPainter&) = delete;

  void Begin(const std::vector<Ball*>& list, PassThreads pass) override;
  void Ready(int index) override;
  bool Idle() override;
  bool DrawsFromAnyThread() const override { return MayDrawApart(Graphics::screen); }
  void End() override;

  // How many passes so far had their balls drawn by a thread of its own.
  int PassesApart() const { return passesApart; }

private:
  // Where the balls of the pass going on are drawn: each in its turn, by the
  // thread that hands it over; in the waits of the pass on two threads, and
  // the rest at the end; or on the drawing thread.
  enum class Schedule { kInTurn, kInWaits, kOnItsThread };

  bool StartPainter();
  static void PaintJob(void* painter);
  void Paint();
  void Publish(int count, bool last);

  const std::size_t minimum;
  const std::vector<Ball*>* balls = nullptr;
  Schedule schedule = Schedule::kInTurn;
  int kept = 0;  // when idle: balls [drawn, kept) are in place, not yet drawn
  int drawn = 0;
  std::mutex lock;
  std::condition_variable moved;
  int ready = 0;  // balls [0, ready) may be drawn
  bool closing = false;
  PassWorker painter;  // draws the passes drawn on a thread of their own
  int passesApart = 0;
};

#endif
