// A ball: its motion, its bounces off the floor and side walls, its collisions
// with other balls, and the list of live balls.
//
// Precision: every field is a float, but each formula is evaluated in double
// from its float inputs and rounded to float only where it is stored. C++
// would do float arithmetic on float operands, hence the explicit casts. All
// rates are per frame: there is no time step.
#include "ball.h"

#include "Graphics.h"
#include "system/ball_store.h"
#include "system/exact_hypot.h"

#include <cmath>
#include <cstdint>
#include <memory>

std::vector<Ball*> Ball::vBall;

namespace {

constexpr double kGravity = 0.65;  // added to yspeed every frame
constexpr double kDrag = 0.9948;   // multiplies xspeed every frame

double D(float v) { return static_cast<double>(v); }

// The contact test as it is stated: the float length of the whole-pixel
// offset (a, b) against the reach r. hypotf differs between C libraries;
// this is glibc's, everywhere.
bool WithinLength(int a, int b, int r) {
  const float d = ExactHypot(static_cast<float>(a), static_cast<float>(b));
  return r >= d;
}

BallStore& Store() {
  static BallStore store(sizeof(Ball), alignof(Ball));
  return store;
}

// Whether an offset truncates to an int: a NaN, or a magnitude of 2^31 or
// more, would make the cast undefined. Such an offset is far past any reach,
// so it is a miss, as the wide kernels' saturated lanes already say.
bool TruncatesToInt(double offset) { return std::fabs(offset) < 2147483648.0; }

}  // namespace

// Contact when the offset between the two images' corners, truncated to whole
// pixels, is no longer than the sum of the two half-heights. Both offsets are
// truncated straight from double, never via float.
bool Touch(const BallSpot& one, const BallSpot& other) {
  const double dx = D(one.x) - D(other.x);
  const double dy = D(one.y) - D(other.y);
  if (!TruncatesToInt(dx) || !TruncatesToInt(dy)) return false;
  const int a = static_cast<int>(dx);
  const int b = static_cast<int>(dy);
  const int r = one.half + other.half;
  // Up to this reach the float length test gives exactly the answer of this
  // integer one, which costs no square root.
  if (r <= kSquareTestReach) {
    return std::int64_t{a} * a + std::int64_t{b} * b <= std::int64_t{r} * r;
  }
  return WithinLength(a, b, r);
}

// Nothing derives from Ball, so every request is for one ball.
void* Ball::operator new(std::size_t) { return Store().Take(); }

void Ball::operator delete(void* memory) { Store().Give(memory); }

Ball::Ball(int tx, int ty)
    : x(static_cast<float>(tx)),
      y(static_cast<float>(ty)),
      xspeed(4),
      yspeed(-5),
      mass(5),
      BallIMG(Graphics::LoadOrThrow("images/ball.png")) {}

Ball::~Ball() {
  SDL_FreeSurface(BallIMG);
  BallIMG = nullptr;
}

void Ball::Draw() {
  Graphics::DrawImage(BallIMG, static_cast<int>(x), static_cast<int>(y));
}

// Semi-implicit Euler: each position step uses the speed just stored.
void MoveBall(BallMotion& ball) {
  ball.yspeed = static_cast<float>(D(ball.yspeed) + kGravity);
  ball.y = static_cast<float>(D(ball.y) + D(ball.yspeed));
  ball.xspeed = static_cast<float>(D(ball.xspeed) * kDrag);
  ball.x = static_cast<float>(D(ball.x) + D(ball.xspeed));
}

// The walls act on a 30x30 box whatever the image. Placement is strict and the
// bounce inclusive, so a ball exactly on a boundary is reversed but not moved;
// no test looks at the direction of motion.
void BounceOffWalls(BallMotion& ball) {
  const float e = 0.65f;  // the floor's restitution, as a float
  if (D(ball.y) + 30.0 > 600.0) ball.y = 570;
  if (D(ball.y) + 30.0 >= 600.0) ball.yspeed = static_cast<float>(-(D(ball.yspeed) * D(e)));
  if (D(ball.x) + 30.0 >= 800.0) {
    if (D(ball.x) + 30.0 > 800.0) ball.x = 770;
    ball.xspeed = -ball.xspeed;
  }
  if (ball.x <= 0) {
    if (ball.x < 0) ball.x = 0;
    ball.xspeed = -ball.xspeed;
  }
}

void Ball::Update() {
  BallMotion motion = Motion();
  MoveBall(motion);
  SetMotion(motion);
}

void Ball::CheckWallCollision() {
  BallMotion motion = Motion();
  BounceOffWalls(motion);
  SetMotion(motion);
}

int Ball::Getx() { return static_cast<int>(x); }
int Ball::Gety() { return static_cast<int>(y); }

void Ball::CreateOnClick(int mx, int my) {
  std::unique_ptr<Ball> ball(new Ball(mx, my));
  vBall.push_back(ball.get());
  ball.release();
}

void Ball::Delete() {
  for (Ball* ball : vBall) delete ball;
  vBall.clear();
}

bool Ball::CheckBallCollision(Ball* b2) { return Touch(Spot(), b2->Spot()); }

BallSpot Ball::Spot() const { return BallSpot{x, y, BallIMG->h / 2}; }

BallMotion Ball::Motion() const { return BallMotion{x, y, xspeed, yspeed}; }

void Ball::SetMotion(const BallMotion& motion) {
  x = motion.x;
  y = motion.y;
  xspeed = motion.xspeed;
  yspeed = motion.yspeed;
}

float Ball::Mass() const { return mass; }

// Elastic collision of two smooth discs. In exact arithmetic ball 2's velocity
// changes by -(2 m1 / (m1 + m2)) w n and ball 1's by +(2 m2 / (m1 + m2)) w n,
// where n is the unit vector from ball 1 to ball 2 and w the relative speed
// along it: momentum and energy are kept and the pair leaves separating.
// The line is handled through its slope a = y21 / x21 instead of n.
void Ball::BallCollision(Ball* b2) {
  BallMotion one = Motion();
  BallMotion other = b2->Motion();
  // Most touching pairs are resting or parting, so this test comes before
  // anything else is computed.
  if (!Approaching(one, other)) return;
  Collide(one, mass, other, b2->mass);
  SetMotion(one);
  b2->SetMotion(other);
}

// The relative velocity against the offset between the corners. This is
// also false for two balls at one position (the sum is 0), so Collide never
// divides by a zero offset.
bool Approaching(const BallMotion& one, const BallMotion& other) {
  const float y21 = static_cast<float>(D(other.y) - D(one.y));
  const float x21 = static_cast<float>(D(other.x) - D(one.x));
  const float vx21 = static_cast<float>(D(other.xspeed) - D(one.xspeed));
  const float vy21 = static_cast<float>(D(other.yspeed) - D(one.yspeed));
  return !(D(vx21) * D(x21) + D(vy21) * D(y21) >= 0);
}

void Collide(BallMotion& one, float mass, BallMotion& other, float otherMass) {
  const float y21 = static_cast<float>(D(other.y) - D(one.y));
  float x21 = static_cast<float>(D(other.x) - D(one.x));
  const float vx21 = static_cast<float>(D(other.xspeed) - D(one.xspeed));
  const float vy21 = static_cast<float>(D(other.yspeed) - D(one.yspeed));

  const float R = 1;  // restitution: perfectly elastic
  const float m21 = static_cast<float>(D(otherMass) / D(mass));
  const float vx_cm = static_cast<float>((D(mass) * D(one.xspeed) + D(otherMass) * D(other.xspeed)) /
                                         (D(mass) + D(otherMass)));
  const float vy_cm = static_cast<float>((D(mass) * D(one.yspeed) + D(otherMass) * D(other.yspeed)) /
                                         (D(mass) + D(otherMass)));

  // Keep |x21| at least 1e-12 |y21| so the slope stays finite when the balls
  // are aligned vertically; the horizontal change is then negligible.
  const float fy21 = static_cast<float>(1.0E-12 * std::fabs(D(y21)));
  if (std::fabs(x21) < fy21) {
    const float sign = x21 < 0 ? -1.0f : 1.0f;
    x21 = static_cast<float>(D(fy21) * D(sign));
  }
  if (x21 == 0) {
    // y21 is so tiny that 1e-12 |y21| is 0 in float and the slope would be
    // infinite. This is the vertical alignment in its limit: exchange the
    // vertical velocities as in a head-on collision, keep the horizontal ones.
    const float dvy2 = static_cast<float>(-2.0 * D(vy21) / (1.0 + D(m21)));
    other.yspeed = static_cast<float>(D(other.yspeed) + D(dvy2));
    one.yspeed = static_cast<float>(D(one.yspeed) - D(m21) * D(dvy2));
  } else {
    const float a = static_cast<float>(D(y21) / D(x21));
    const float dvx2 = static_cast<float>(-2.0 * (D(vx21) + D(a) * D(vy21)) /
                                          ((1.0 + D(a) * D(a)) * (1.0 + D(m21))));
    other.xspeed = static_cast<float>(D(other.xspeed) + D(dvx2));
    other.yspeed = static_cast<float>(D(other.yspeed) + D(a) * D(dvx2));
    one.xspeed = static_cast<float>(D(one.xspeed) - D(m21) * D(dvx2));
    one.yspeed = static_cast<float>(D(one.yspeed) - D(a) * D(m21) * D(dvx2));
  }

  // Velocities relative to the centre of mass, scaled by R: where an
  // inelastic R would act. With R = 1 this is the identity up to a last-bit
  // rounding of components far smaller than the centre-of-mass speed.
  one.xspeed = static_cast<float>((D(one.xspeed) - D(vx_cm)) * D(R) + D(vx_cm));
  one.yspeed = static_cast<float>((D(one.yspeed) - D(vy_cm)) * D(R) + D(vy_cm));
  other.xspeed = static_cast<float>((D(other.xspeed) - D(vx_cm)) * D(R) + D(vx_cm));
  other.yspeed = static_cast<float>((D(other.yspeed) - D(vy_cm)) * D(R) + D(vy_cm));
}
