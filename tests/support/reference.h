// Reference physics for the tests: the motion, walls, contact and collision
// rules of the balls, written from the rules themselves in a shape of their
// own (vectors, and the collision as an impulse along the unit normal), not
// from ball.cpp. Every quantity the rules name is rounded to float where it
// is stored, as they say, so the program has to agree with it to the bit;
// a formula that the program got wrong shows as a difference.
#ifndef TOLVANE_TEST_REFERENCE_H
#define TOLVANE_TEST_REFERENCE_H

#include <ostream>
#include <vector>

namespace reference {

struct Body {
  float x, y, xspeed, yspeed, mass;
  int h;  // height of the ball's image
};

// Hex floats, so that a failure shows every bit.
std::ostream& operator<<(std::ostream& os, const Body& b);

// A new ball as a click at (mx, my) makes it.
Body NewBody(int mx, int my, int h);

// One frame's motion: gravity and drag, then the step.
void Move(Body& b);
// The floor and the two side walls, on the 30 by 30 box of every ball.
void Walls(Body& b);
// Whether the two balls are in contact.
bool Touch(const Body& b1, const Body& b2);
// The collision response between ball 1 and ball 2.
void Respond(Body& b1, Body& b2);
// One frame of the whole list, every ordered pair tested.
void Frame(std::vector<Body>& balls);

// Where a ball dropped at (mx, my) and left alone is drawn in its frames 1,
// 2, ... `frames`: its position truncated to whole pixels.
struct Pixel {
  int x, y;
};
std::vector<Pixel> DrawnPath(int mx, int my, int frames);

}  // namespace reference

#endif
