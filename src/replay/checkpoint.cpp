// The live balls' checkpoint.
#include "replay/checkpoint.h"

#include "ball.h"
#include "system/ball_hash.h"

namespace Replay {

// Recorder and Player both take their checkpoints here, so changing what is hashed, or its order,
// can make recordings already written diverge.
Checkpoint CheckpointOfBalls() {
  BallHash hash;
  for (const Ball* ball : Ball::vBall) {
    const BallMotion motion = ball->Motion();
    hash.Add(motion.x, motion.y, motion.xspeed, motion.yspeed);
  }
  return Checkpoint{static_cast<int>(Ball::vBall.size()), hash.Value()};
}

}  // namespace Replay
