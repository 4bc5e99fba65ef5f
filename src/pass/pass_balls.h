// The balls of a pass as it works on them, and what finds the balls each
// touches: shared by the pass on one thread and the pass on two.
#ifndef TOLVANE_PASS_BALLS_H
#define TOLVANE_PASS_BALLS_H

#include "ball.h"
#include "broad_phase/ball_grid.h"
#include "broad_phase/neighbour_lists.h"
#include "pass/pass_chooser.h"
#include "pass/pass_threads.h"

#include <vector>

// The balls of a pass as it works on them: copies of their motions and
// masses, side by side in list order, and the grid or the lists that find
// what each touches. Each ball is handed back its motion once no later step
// can change it. The rules applied are those of the Ball members the
// all-pairs loop calls, step for step. There is one, shared by the pass on
// one thread and the pass on two, so that the lists outlive a change of
// threads; no two passes run at once.
struct PassBalls {
  std::vector<BallSpot> spots;
  std::vector<BallMotion> motions;
  std::vector<float> masses;

  static PassBalls& Shared();

  // Copies the balls' motions, and chooses where this pass, run on
  // `threads` (kOne or kTwo), finds what each ball touches: the grid, which
  // files them where they are, or the lists, which follow them there.
  void Load(const std::vector<Ball*>& balls, PassThreads threads);
  // Ball i moves and meets the walls, and is then in its place for the
  // frame: its own Ball has its place, and the grid or the lists follow it.
  void Place(int i, Ball& ball);
  // Every other ball that ball i touches where the balls are now, by
  // increasing index; good until the next call.
  BallGrid::Indices Touching(int i) { return listed ? lists.Touching(i) : grid.Touching(i); }

  // How the lists went in the last pass.
  BallPassLists Lists() const { return BallPassLists{listed, built, listed ? lists.Relisted() : 0}; }

  // What the pass last loaded took, with its drawing: for the choice
  // between the lists and the grid on one thread.
  void Took(double seconds) {
    if (!twoThreads) chooser.Took(seconds, listed, built);
  }

  // Which to use, and the lists' skin; for tests.
  static void Use(PassLists use, double skin);

private:
  void Copy(const std::vector<Ball*>& balls);
  void ChooseFinder(PassThreads threads);
  bool ListsPay(int n);

  BallGrid grid;
  NeighbourLists lists;
  bool listed = false;  // this pass uses the lists
  bool built = false;   // and rebuilt them all
  // Times the lists against the grid on one thread.
  ListsChooser chooser;
  bool twoThreads = false;  // this pass runs on two
  // Passes on one thread in a row, up to kRetryPasses of the pass chooser.
  int oneThreadRun = 0;
  // Where the balls were when the last pass on the grid began.
  std::vector<BallSpot> before;
};

#endif
