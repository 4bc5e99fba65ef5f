// A drawer that draws nothing: ball passes handed to it are physics alone,
// for the benchmark and the instruction counts.
#ifndef TOLVANE_SHARED_DRAW_NOTHING_H
#define TOLVANE_SHARED_DRAW_NOTHING_H

#include "pass/ball_drawer.h"

#include <vector>

class DrawNothing final : public BallDrawer {
public:
  void Begin(const std::vector<Ball*>&, PassThreads) override {}
  void Ready(int) override {}
  void End() override {}
};

#endif
