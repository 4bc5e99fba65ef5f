// What the ball pass hands each ball to: the backdrop drawn under the balls.
#include "pass/ball_drawer.h"

#include "Graphics.h"

bool BallDrawer::DrawBackdrop() {
  if (backdrop == nullptr) return false;
  Graphics::DrawImage(backdrop, 0, 0);
  backdrop = nullptr;
  return true;
}
