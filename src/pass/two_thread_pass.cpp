// The ball pass on two threads.
//
// The pass on one thread alternates two kinds of work: placing a ball (its
// move, its walls, the grid's search for what it then touches) and working
// out its collisions. Placing a ball needs only its own velocity and the
// places of the balls before it, so a second thread can place balls ahead
// of the collisions, as long as
// - every earlier ball that touches it is done with it: its collisions may
//   change the ball's velocity and read its place before it moves. The
//   second thread knows those balls, since it found what each of them
//   touches, and the first reports how far their chains have got;
// - at most kAhead balls' lists of touching balls wait to be used.
// The first thread takes what each ball touches as the second publishes them and
// works out the collisions in list order, as the pass on one thread does.
// Nothing is guessed, so nothing is ever done again, and every step reads
// exactly what it reads on one thread.
//
// Whichever thread waits for the other hands the drawer the balls placed so
// far and lets it draw one, where the drawer may be called from either; the
// second thread, its placing done, draws on while the first ends the
// collisions. A drawer with a thread of its own draws them there.
#include "pass/two_thread_pass.h"

#include "pass/ball_drawer.h"
#include "pass/collision_turns.h"
#include "pass/pass_worker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// How far the placing may run ahead of the collisions, in balls.
constexpr int kAhead = 64;

// A wait on the other thread: short, so spun out, unless the machine is
// busy with other work. Then the thread first lets others run, and at last
// sleeps, so that the thread it waits for gets a core: a thread that only
// yields may keep it from one on a machine with more threads than cores.
void Pause(int& spins) {
  ++spins;
  if (spins < 256) {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
  } else if (spins < 1024) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
}

// Thrown on the colliding thread when the leading thread has failed.
struct PlacingFailed {};

class TwoThreadPass {
public:
  TwoThreadPass() { chains.ReportTo(&progress); }

  bool Run(const std::vector<Ball*>& list, BallDrawer& to, BallPassCounts& counts) {
    balls = &list;
    drawer = &to;
    n = static_cast<int>(list.size());
    pass.Load(list, PassThreads::kTwo);
    lastToucher.assign(list.size(), -1);
    searched.store(0, std::memory_order_relaxed);
    collided.store(0, std::memory_order_relaxed);
    progress.store(0, std::memory_order_relaxed);
    halted.store(false, std::memory_order_relaxed);
    failure = nullptr;
    waited = unhindered = 0;
    handed = 0;
    drawing.store(false, std::memory_order_relaxed);
    drawsOnBoth = to.DrawsFromAnyThread();
    drawer->Begin(list, PassThreads::kTwo);
    if (!worker.Start(&TwoThreadPass::PlaceAll, this)) {
      drawer->End();
      return false;
    }
    try {
      Colliding(counts);
    } catch (const PlacingFailed&) {
      // The leading thread's own failure is thrown below.
    } catch (...) {
      halted.store(true, std::memory_order_release);
      worker.Wait();
      drawer->End();
      throw;
    }
    worker.Wait();
    // Every ball placed is drawn, even in a pass that failed.
    HandOver(searched.load(std::memory_order_acquire));
    drawer->End();
    if (failure) std::rethrow_exception(failure);
    // Velocities changed until the last ball's collisions.
    for (int i = 0; i < n; ++i) list[i]->SetMotion(pass.motions[i]);
    counts.waited += waited;
    counts.unhindered += unhindered;
    return true;
  }

  int ThreadsStarted() const { return worker.ThreadsStarted(); }

private:
  // The first thread: the collisions, in list order.
  void Colliding(BallPassCounts& counts) {
    auto touching = [this](int k) { return Finds(k); };
    for (int i = 0; i < n;) {
      i += CollisionTurn(i, n, touching, chains, counts);
      collided.store(i, std::memory_order_release);
    }
  }

  // What ball k touches, once the second thread has placed it. The wait
  // goes to drawing the balls placed so far.
  BallGrid::Indices Finds(int k) {
    for (int spins = 0; searched.load(std::memory_order_acquire) <= k; Pause(spins)) {
      if (halted.load(std::memory_order_acquire)) throw PlacingFailed{};
      DrawALittle();
    }
    const std::vector<int>& found = touched[k % kAhead];
    return {found.data(), found.data() + found.size()};
  }

  // Hands the drawer balls [0, count), which are in their places.
  void HandOver(int count) {
    while (handed < count) drawer->Ready(handed++);
  }

  // A thread that waits hands the drawer the balls placed so far and lets
  // it draw a little, unless the other thread is at it: one thread at a
  // time, and the second only where the drawer allows. Says whether it
  // drew anything.
  bool DrawALittle() {
    if (drawing.exchange(true, std::memory_order_acquire)) return false;
    HandOver(searched.load(std::memory_order_acquire));
    const bool drew = drawer->Idle();
    drawing.store(false, std::memory_order_release);
    return drew;
  }

  static void PlaceAll(void* self) { static_cast<TwoThreadPass*>(self)->Placing(); }

  // The second thread: every ball placed and searched, in list order.
  void Placing() {
    try {
      for (int j = 0; j < n; ++j) {
        const int toucher = lastToucher[j];
        if (Movable(j, toucher)) {
          ++unhindered;
        } else {
          ++waited;
          if (!AwaitMovable(j, toucher)) break;
        }
        if (!AwaitCollided(j + 1 - kAhead)) break;
        Place(j);
      }
      // Its placing done, this thread shares the rest of the drawing.
      if (drawsOnBoth) {
        while (DrawALittle()) {
        }
      }
    } catch (...) {
      failure = std::current_exception();
      halted.store(true, std::memory_order_release);
    }
  }

  // Whether ball j, whose last earlier toucher is `toucher` (or -1), may
  // move: the toucher and every ball before it are done with it.
  bool Movable(int j, int toucher) const {
    if (collided.load(std::memory_order_acquire) > toucher) return true;
    const std::uint64_t now = progress.load(std::memory_order_acquire);
    const int end = static_cast<int>(now >> 32);
    const int lowest = static_cast<int>(now & 0xffffffffu);
    // Running chains end at `end`, and at most two run, so every ball
    // below end - 2 is done. Otherwise, where the toucher's chain runs or
    // may run, ball j has to be behind all of them.
    if (end > toucher + 2) return true;
    return end > toucher && j < lowest;
  }

  bool AwaitMovable(int j, int toucher) {
    for (int spins = 0; !Movable(j, toucher); Pause(spins)) {
      if (halted.load(std::memory_order_acquire)) return false;
      if (drawsOnBoth) DrawALittle();
    }
    return true;
  }

  // Waits until the collisions of balls [0, count) are done; false if the
  // first thread gave up.
  bool AwaitCollided(int count) {
    for (int spins = 0; collided.load(std::memory_order_acquire) < count; Pause(spins)) {
      if (halted.load(std::memory_order_acquire)) return false;
      if (drawsOnBoth) DrawALittle();
    }
    return true;
  }

  void Place(int j) {
    pass.Place(j, *(*balls)[j]);
    const BallGrid::Indices found = pass.Touching(j);
    touched[j % kAhead].assign(found.begin(), found.end());
    // The later balls ball j touches wait for its collisions before moving.
    for (const int* k = std::upper_bound(found.begin(), found.end(), j); k != found.end(); ++k) {
      lastToucher[*k] = j;
    }
    searched.store(j + 1, std::memory_order_release);
  }

  PassBalls& pass = PassBalls::Shared();
  CollisionChains chains{pass};
  const std::vector<Ball*>* balls = nullptr;
  BallDrawer* drawer = nullptr;
  int n = 0;
  bool drawsOnBoth = false;  // whether the second thread may draw too
  // The members above are read in every response and written only
  // between passes; what either thread writes during one starts a cache
  // line of its own, so that no write invalidates their line (false
  // sharing).
  alignas(64) int handed = 0;  // balls handed to the drawer so far, under `drawing`

  // The second thread's own: for each ball, the last earlier ball found to
  // touch it, or -1; how many balls waited on such a ball, and how many not.
  alignas(64) std::vector<int> lastToucher;
  int waited = 0, unhindered = 0;
  std::exception_ptr failure;

  std::vector<int> touched[kAhead];  // what ball k touches is in touched[k % kAhead]
  // Balls [0, searched) are placed and searched; balls [0, collided) have
  // had their collisions. Apart, so that each thread writes its own line.
  alignas(64) std::atomic<int> searched{0};
  alignas(64) std::atomic<int> collided{0};
  alignas(64) std::atomic<std::uint64_t> progress{0};  // see CollisionChains::ReportTo
  alignas(64) std::atomic<bool> halted{false};
  alignas(64) std::atomic<bool> drawing{false};  // a thread is calling the drawer

  PassWorker worker;
};

// Static only to keep its memory and its thread from frame to frame.
TwoThreadPass& Pass() {
  static TwoThreadPass pass;
  return pass;
}

}  // namespace

bool TwoThreadBallPass(const std::vector<Ball*>& balls, BallDrawer& drawer, BallPassCounts& counts) {
  return Pass().Run(balls, drawer, counts);
}

int TwoThreadPassThreads() { return Pass().ThreadsStarted(); }
