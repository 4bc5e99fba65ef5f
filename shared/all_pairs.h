// The ball pass in its plain form: every ball against every other, every
// frame. The program's grid pass must give exactly its results; the
// benchmark measures both.
#ifndef TOLVANE_TEST_ALL_PAIRS_H
#define TOLVANE_TEST_ALL_PAIRS_H

#include "ball.h"
#include "pass/ball_painter.h"

inline void AllPairsPass(BallDrawer& drawer) {
  drawer.Begin(Ball::vBall, PassThreads::kOne);
  for (int i = 0; i < static_cast<int>(Ball::vBall.size()); ++i) {
    Ball* ball = Ball::vBall[i];
    ball->Update();
    ball->CheckWallCollision();
    drawer.Ready(i);
    for (int j = 0; j < static_cast<int>(Ball::vBall.size()); ++j) {
      if (j == i) continue;
      if (ball->CheckBallCollision(Ball::vBall[j])) ball->BallCollision(Ball::vBall[j]);
    }
  }
  drawer.End();
}

// Each ball drawn in its turn.
inline void AllPairsPass() {
  DrawInTurn inTurn;
  AllPairsPass(inTurn);
}

#endif
