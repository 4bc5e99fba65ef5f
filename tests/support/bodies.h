// Balls read as the reference model's bodies, and compared bit for bit.
#ifndef TOLVANE_TEST_BODIES_H
#define TOLVANE_TEST_BODIES_H

#include "ball.h"
#include "shared/ball_probe.h"
#include "shared/scene_hash.h"
#include "support/reference.h"

namespace support {

// The last field is the height of the ball's image, read through its surface pointer, so the ball
// must still hold its image.
inline reference::Body Read(Ball& ball) {
  return reference::Body{BallProbe::x(ball),      BallProbe::y(ball),    BallProbe::xspeed(ball),
                         BallProbe::yspeed(ball), BallProbe::mass(ball), BallProbe::image(ball)->h};
}

// Stricter than == on floats: 0.0 and -0.0 count as different. The image height that Read also
// fills in is not compared.
inline bool SameBits(const reference::Body& a, const reference::Body& b) {
  using scene::Bits;
  return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && Bits(a.xspeed) == Bits(b.xspeed) &&
         Bits(a.yspeed) == Bits(b.yspeed) && Bits(a.mass) == Bits(b.mass);
}

}  // namespace support

#endif
