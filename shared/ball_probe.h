// The one way in to a ball's fields, for the tests, the benchmark and the
// page's golden build.
#ifndef TOLVANE_BALL_PROBE_H
#define TOLVANE_BALL_PROBE_H

#include "ball.h"

#include <SDL.h>

// The one place outside the ball code that reaches into a ball: the physics
// is checked, set up and hashed field by field.
struct BallProbe {
  static float& x(Ball& b) { return b.x; }
  static float& y(Ball& b) { return b.y; }
  static float& xspeed(Ball& b) { return b.xspeed; }
  static float& yspeed(Ball& b) { return b.yspeed; }
  static float& mass(Ball& b) { return b.mass; }
  static SDL_Surface*& image(Ball& b) { return b.BallIMG; }
};

#endif
