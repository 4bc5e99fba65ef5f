// Reference physics for the tests, written from the rules in vector form.
//
// The rules fix where a value is rounded to float: wherever it is stored in a
// ball's field or in one of the named quantities of the collision response.
// Between two stores everything is exact or wider than float; here the
// vector sums are taken in double and the unit normal in long double.
#include "support/reference.h"

#include <cmath>
#include <cstdint>

namespace reference {

namespace {

// Rules of the motion, per frame.
constexpr double kGravity = 0.65;
constexpr double kDrag = 0.9948;
const float kFloorRestitution = 0.65f;  // a float in the rules
constexpr float kBox = 30.0f;           // every ball's size for the walls
constexpr float kFloor = 600.0f, kRightWall = 800.0f, kLeftWall = 0.0f;

struct Vec {
  double x, y;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double k, Vec v) { return {k * v.x, k * v.y}; }
Vec operator/(Vec v, double k) { return {v.x / k, v.y / k}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }

float Stored(double v) { return static_cast<float>(v); }
Vec Stored(Vec v) { return {Stored(v.x), Stored(v.y)}; }

Vec Position(const Body& b) { return {b.x, b.y}; }
Vec Velocity(const Body& b) { return {b.xspeed, b.yspeed}; }
void SetVelocity(Body& b, Vec v) {
  b.xspeed = Stored(v.x);
  b.yspeed = Stored(v.y);
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Body& b) {
  return os << std::hexfloat << "{x " << b.x << ", y " << b.y << ", xspeed " << b.xspeed
            << ", yspeed " << b.yspeed << ", mass " << b.mass << "}" << std::defaultfloat;
}

Body NewBody(int mx, int my, int h) {
  return Body{static_cast<float>(mx), static_cast<float>(my), 4.0f, -5.0f, 5.0f, h};
}

// Semi-implicit: the step uses the velocity just stored.
void Move(Body& b) {
  SetVelocity(b, Vec{kDrag * b.xspeed, b.yspeed + kGravity});
  const Vec p = Stored(Position(b) + Velocity(b));
  b.x = static_cast<float>(p.x);
  b.y = static_cast<float>(p.y);
}

// The box's far edge against each wall, in exact terms: a float position plus
// 30 is exact in double, so comparing the position with the wall less 30 is
// the same test. Placing is strict, turning back inclusive.
void Walls(Body& b) {
  const double lowest = kFloor - kBox, rightmost = kRightWall - kBox;
  if (b.y > lowest) b.y = static_cast<float>(lowest);
  if (b.y >= lowest) b.yspeed = Stored(-(double{b.yspeed} * kFloorRestitution));
  if (b.x >= rightmost) {
    if (b.x > rightmost) b.x = static_cast<float>(rightmost);
    b.xspeed = -b.xspeed;
  }
  if (b.x <= kLeftWall) {
    if (b.x < kLeftWall) b.x = kLeftWall;
    b.xspeed = -b.xspeed;
  }
}

// Whole-pixel offsets, and the length compared with the reach in exact
// integers: for reaches up to a few thousand pixels that is the float
// length's answer.
bool Touch(const Body& b1, const Body& b2) {
  const std::int64_t a = static_cast<std::int32_t>(double{b1.x} - double{b2.x});
  const std::int64_t b = static_cast<std::int32_t>(double{b1.y} - double{b2.y});
  const std::int64_t r = b1.h / 2 + b2.h / 2;
  return a * a + b * b <= r * r;
}

// Two smooth discs: with n the unit vector from ball 1 towards ball 2 and w
// the relative velocity's component along n, ball 2 gets -2 m1/(m1+m2) w n
// and ball 1 +2 m2/(m1+m2) w n; the components across n stay.
//
// The rules take the line through its slope a = y21/x21, a stored float, so
// n here is (1, a) normalised; x21 is first kept at least 1e-12 |y21| from
// zero, and when even that is zero the line is vertical and n is (0, 1).
// The impulse along n is stored as ball 2's horizontal change dvx2 (or its
// vertical one on a vertical line); both balls then change by multiples of
// it along (1, a). Last, each velocity is taken relative to the centre of
// mass, scaled by the restitution 1 and put back.
void Respond(Body& b1, Body& b2) {
  const double m1 = b1.mass, m2 = b2.mass;
  const float m21 = Stored(m2 / m1);
  Vec d = Stored(Position(b2) - Position(b1));
  const Vec w = Stored(Velocity(b2) - Velocity(b1));
  const Vec cm = Stored((m1 * Velocity(b1) + m2 * Velocity(b2)) / (m1 + m2));

  if (Dot(w, d) >= 0.0) return;  // parting or keeping their distance

  const float least = Stored(1.0e-12 * std::fabs(d.y));
  if (std::fabs(d.x) < least) d.x = d.x < 0.0 ? -least : least;  // a zero counts as positive

  // How much of the impulse reaches ball 2, per unit of w along n.
  const long double share = -2.0L / (1.0L + m21);
  if (d.x == 0.0) {
    // A vertical line: n = (0, 1), and nothing changes across it.
    const float change = Stored(static_cast<double>(share * w.y));
    b2.yspeed = Stored(b2.yspeed + double{change});
    b1.yspeed = Stored(b1.yspeed - double{m21} * change);
  } else {
    const float a = Stored(d.y / d.x);
    const Vec along{1.0, a};  // the line, as its slope gives it
    const long double length = std::sqrt(1.0L + static_cast<long double>(a) * a);
    const long double nx = 1.0L / length, ny = a / length;
    const long double wn = w.x * nx + w.y * ny;
    // Ball 2's horizontal change; its vertical one is a times that.
    const float change = Stored(static_cast<double>(share * wn * nx));
    SetVelocity(b2, Velocity(b2) + double{change} * along);
    SetVelocity(b1, Velocity(b1) - (double{m21} * change) * along);
  }

  const double restitution = 1.0;
  SetVelocity(b1, restitution * (Velocity(b1) - cm) + cm);
  SetVelocity(b2, restitution * (Velocity(b2) - cm) + cm);
}

void Frame(std::vector<Body>& balls) {
  for (std::size_t i = 0; i < balls.size(); ++i) {
    Move(balls[i]);
    Walls(balls[i]);
    for (std::size_t j = 0; j < balls.size(); ++j) {
      if (j != i && Touch(balls[i], balls[j])) Respond(balls[i], balls[j]);
    }
  }
}

std::vector<Pixel> DrawnPath(int mx, int my, int frames) {
  Body b = NewBody(mx, my, 30);
  std::vector<Pixel> path;
  for (int frame = 1; frame <= frames; ++frame) {
    Move(b);
    Walls(b);
    path.push_back({static_cast<int>(b.x), static_cast<int>(b.y)});
  }
  return path;
}

}  // namespace reference
