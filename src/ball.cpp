// A ball: its motion, its bounces off the floor and side walls, its collisions
// with other balls, and the list of live balls.
//
// Precision: every field is a float, but each formula is evaluated in double
// from its float inputs and rounded to float only where it is stored. C++
// would do float arithmetic on float operands, hence the explicit casts. All
// rates are per frame: there is no time step.
#include "ball.h"

#include "Graphics.h"

#include <cmath>
#include <memory>

std::vector<Ball*> Ball::vBall;

namespace {

constexpr double kGravity = 0.65;  // added to yspeed every frame
constexpr double kDrag = 0.9948;   // multiplies xspeed every frame

double D(float v) { return static_cast<double>(v); }

}  // namespace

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
void Ball::Update() {
  yspeed = static_cast<float>(D(yspeed) + kGravity);
  y = static_cast<float>(D(y) + D(yspeed));
  xspeed = static_cast<float>(D(xspeed) * kDrag);
  x = static_cast<float>(D(x) + D(xspeed));
}

// The walls act on a 30x30 box whatever the image. Placement is strict and the
// bounce inclusive, so a ball exactly on a boundary is reversed but not moved;
// no test looks at the direction of motion.
void Ball::CheckWallCollision() {
  const float e = 0.65f;  // the floor's restitution, as a float
  if (D(y) + 30.0 > 600.0) y = 570;
  if (D(y) + 30.0 >= 600.0) yspeed = static_cast<float>(-(D(yspeed) * D(e)));
  if (D(x) + 30.0 >= 800.0) {
    if (D(x) + 30.0 > 800.0) x = 770;
    xspeed = -xspeed;
  }
  if (x <= 0) {
    if (x < 0) x = 0;
    xspeed = -xspeed;
  }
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

// Contact when the offset between the two images' corners, truncated to whole
// pixels, is no longer than the sum of the two half-heights. Both offsets are
// truncated straight from double, never via float.
bool Ball::CheckBallCollision(Ball* b2) {
  const int a = static_cast<int>(D(x) - D(b2->x));
  const int b = static_cast<int>(D(y) - D(b2->y));
  const int r = (BallIMG->h / 2) + (b2->BallIMG->h / 2);
  const float d = hypotf(static_cast<float>(a), static_cast<float>(b));
  return r >= d;
}

// Elastic collision of two smooth discs. In exact arithmetic ball 2's velocity
// changes by -(2 m1 / (m1 + m2)) w n and ball 1's by +(2 m2 / (m1 + m2)) w n,
// where n is the unit vector from ball 1 to ball 2 and w the relative speed
// along it: momentum and energy are kept and the pair leaves separating.
// The line is handled through its slope a = y21 / x21 instead of n.
void Ball::BallCollision(Ball* b2) {
  const float R = 1;  // restitution: perfectly elastic
  const float m21 = static_cast<float>(D(b2->mass) / D(mass));
  const float y21 = static_cast<float>(D(b2->y) - D(y));
  float x21 = static_cast<float>(D(b2->x) - D(x));
  const float vx21 = static_cast<float>(D(b2->xspeed) - D(xspeed));
  const float vy21 = static_cast<float>(D(b2->yspeed) - D(yspeed));
  const float vx_cm = static_cast<float>((D(mass) * D(xspeed) + D(b2->mass) * D(b2->xspeed)) /
                                         (D(mass) + D(b2->mass)));
  const float vy_cm = static_cast<float>((D(mass) * D(yspeed) + D(b2->mass) * D(b2->yspeed)) /
                                         (D(mass) + D(b2->mass)));

  // Only an approaching pair responds. This also returns for two balls at one
  // position (the sum is 0), so nothing below divides by a zero offset then.
  if (D(vx21) * D(x21) + D(vy21) * D(y21) >= 0) return;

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
    // vertical velocities as a head-on collision, leave the horizontal ones.
    const float dvy2 = static_cast<float>(-2.0 * D(vy21) / (1.0 + D(m21)));
    b2->yspeed = static_cast<float>(D(b2->yspeed) + D(dvy2));
    yspeed = static_cast<float>(D(yspeed) - D(m21) * D(dvy2));
    return;
  }

  const float a = static_cast<float>(D(y21) / D(x21));
  const float dvx2 = static_cast<float>(-2.0 * (D(vx21) + D(a) * D(vy21)) /
                                        ((1.0 + D(a) * D(a)) * (1.0 + D(m21))));
  b2->xspeed = static_cast<float>(D(b2->xspeed) + D(dvx2));
  b2->yspeed = static_cast<float>(D(b2->yspeed) + D(a) * D(dvx2));
  xspeed = static_cast<float>(D(xspeed) - D(m21) * D(dvx2));
  yspeed = static_cast<float>(D(yspeed) - D(a) * D(m21) * D(dvx2));

  // Velocities relative to the centre of mass, scaled by R. With R = 1 this
  // leaves them as they are; it is where an inelastic R would act.
  xspeed = static_cast<float>((D(xspeed) - D(vx_cm)) * D(R) + D(vx_cm));
  yspeed = static_cast<float>((D(yspeed) - D(vy_cm)) * D(R) + D(vy_cm));
  b2->xspeed = static_cast<float>((D(b2->xspeed) - D(vx_cm)) * D(R) + D(vx_cm));
  b2->yspeed = static_cast<float>((D(b2->yspeed) - D(vy_cm)) * D(R) + D(vy_cm));
}
