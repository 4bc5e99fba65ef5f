// Ball-to-ball contact and response, and the order of the pair pass within a
// frame.
//
// The reference physics (reference.h) is written from the rules alone, in a
// shape of its own, not from ball.cpp: every quantity is rounded to float only
// where it is stored. The ball code has to agree with it to the bit, because
// any drift in one frame becomes a different scene a hundred frames later.
#include "ball.h"
#include "frame.h"
#include "support/bodies.h"
#include "support/reference.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

namespace {

namespace model = reference;

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

using model::Body;

using scene::Bits;
using support::Read;
using support::SameBits;

// Mid-air or anywhere: a body with an image 30 pixels high.
Body B(float x, float y, float xspeed, float yspeed, float mass = 5.0f) {
  return Body{x, y, xspeed, yspeed, mass, 30};
}

void ExpectSameBits(Ball& ball, const Body& want, const char* which) {
  const Body got = Read(ball);
  EXPECT_TRUE(SameBits(got, want)) << which << ": expected " << want << ", got " << got;
}

bool Finite(const Body& b) {
  return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.xspeed) &&
         std::isfinite(b.yspeed);
}

class BallsTest : public ::testing::Test {
protected:
  void TearDown() override { Ball::Delete(); }

  static Ball& Make(const Body& s) {
    Ball::CreateOnClick(0, 0);
    Ball& ball = *Ball::vBall.back();
    BallProbe::x(ball) = s.x;
    BallProbe::y(ball) = s.y;
    BallProbe::xspeed(ball) = s.xspeed;
    BallProbe::yspeed(ball) = s.yspeed;
    BallProbe::mass(ball) = s.mass;
    if (s.h != BallProbe::image(ball)->h) support::GiveHeight(ball, s.h);
    return ball;
  }
};

// ---------------------------------------------------------------------------
// Contact test
// ---------------------------------------------------------------------------

class BallContact : public BallsTest {};

struct ContactCase {
  const char* name;
  float x1, y1, x2, y2;
  int h;  // both images
  bool touch;
};

const ContactCase kContactCases[] = {
    {"head-on, 25 apart", 100.0f, 200.0f, 125.0f, 200.0f, 30, true},
    {"diagonal (18, 24) is exactly 30", 100.0f, 100.0f, 118.0f, 124.0f, 30, true},
    {"diagonal (21.9, 21.9) truncates to (21, 21)", 100.0f, 100.0f, 121.9f, 121.9f, 30, true},
    {"diagonal (22, 21) is just over 30", 100.0f, 100.0f, 122.0f, 121.0f, 30, false},
    {"30.9 apart truncates to 30", 100.0f, 200.0f, 130.9f, 200.0f, 30, true},
    {"31 apart", 100.0f, 200.0f, 131.0f, 200.0f, 30, false},
    {"30.9 apart vertically", 200.0f, 100.0f, 200.0f, 130.9f, 30, true},
    {"31 apart vertically", 200.0f, 100.0f, 200.0f, 131.0f, 30, false},
    {"identical positions", 300.0f, 300.0f, 300.0f, 300.0f, 30, true},
    {"above the window, 30.5 apart", 100.0f, -10.5f, 100.0f, 20.0f, 30, true},
    // In float 31 - 1e-7 rounds to 31; the offset must be taken in double.
    {"31 minus a sliver, horizontally", 31.0f, 200.0f, 1e-7f, 200.0f, 30, true},
    {"31 minus a sliver, vertically", 200.0f, 31.0f, 200.0f, 1e-7f, 30, true},
    {"31-pixel images reach 15 + 15", 100.0f, 200.0f, 130.0f, 200.0f, 31, true},
    {"31-pixel images, 31 apart", 100.0f, 200.0f, 131.0f, 200.0f, 31, false},
    {"31-pixel images, diagonal (22, 21)", 100.0f, 100.0f, 122.0f, 121.0f, 31, false},
};

TEST_F(BallContact, TableInBothOrders) {
  for (const ContactCase& c : kContactCases) {
    SCOPED_TRACE(c.name);
    const Body s1{c.x1, c.y1, 1.5f, -2.0f, 5.0f, c.h};
    const Body s2{c.x2, c.y2, -3.0f, 0.5f, 5.0f, c.h};
    Ball& b1 = Make(s1);
    Ball& b2 = Make(s2);
    ASSERT_EQ(BallProbe::image(b1)->h, c.h);

    EXPECT_EQ(b1.CheckBallCollision(&b2), c.touch) << "ball 1 against ball 2";
    // Exchanging the roles negates the offsets; truncation is toward zero.
    EXPECT_EQ(b2.CheckBallCollision(&b1), c.touch) << "ball 2 against ball 1";
    EXPECT_EQ(model::Touch(s1, s2), c.touch) << "model";
    EXPECT_EQ(model::Touch(s2, s1), c.touch) << "model, roles exchanged";

    ExpectSameBits(b1, s1, "ball 1 after the test");
    ExpectSameBits(b2, s2, "ball 2 after the test");
    Ball::Delete();
  }
}

TEST_F(BallContact, BallAgainstItselfTouches) {
  const Body s = B(250.0f, 300.0f, 2.0f, -1.0f);
  Ball& ball = Make(s);
  EXPECT_TRUE(ball.CheckBallCollision(&ball));
  ExpectSameBits(ball, s, "ball");
}

// ---------------------------------------------------------------------------
// Collision response
// ---------------------------------------------------------------------------

class BallCollision : public BallsTest {};

struct ResponseCase {
  const char* name;
  Body b1, b2;
  float vx1, vy1, vx2, vy2;  // expected velocities afterwards
};

const ResponseCase kResponseCases[] = {
    {"head-on, equal masses swap", B(100, 200, 3, 0), B(125, 200, -2, 0), -2, 0, 3, 0},
    {"head-on from the right", B(125, 200, -2, 0), B(100, 200, 3, 0), 3, 0, -2, 0},
    {"masses 1 and 3", B(100, 200, 4, 0, 1), B(125, 200, 0, 0, 3), -2, 0, 2, 0},
    {"oblique (2, 0) against rest at (20, 20)", B(0, 0, 2, 0), B(20, 20, 0, 0), 1, -1, 1, 1},
    {"resting contact, deep overlap", B(100, 200, 1.5f, -2), B(110, 205, 1.5f, -2), 1.5f, -2,
     1.5f, -2},
    {"separating head-on", B(100, 200, -1, 0), B(125, 200, 1, 0), -1, 0, 1, 0},
    {"separating on a diagonal", B(100, 200, -1, -1), B(118, 224, 0.5f, 2), -1, -1, 0.5f, 2},
    {"sliding past, across the line", B(100, 200, 0, 0), B(125, 200, 0, 3), 0, 0, 0, 3},
    // The approach sum is exactly 0 but the slope 1/3 is not exact in float.
    {"across a line of slope 1/3", B(100, 200, 0, 0), B(130, 210, 1, -3), 0, 0, 1, -3},
    {"same position", B(300, 300, 1, 1), B(300, 300, -1, -1), 1, 1, -1, -1},
};

TEST_F(BallCollision, TableThenRevisitsChangeNothing) {
  for (const ResponseCase& c : kResponseCases) {
    SCOPED_TRACE(c.name);
    Ball& b1 = Make(c.b1);
    Ball& b2 = Make(c.b2);

    b1.BallCollision(&b2);
    // Equal floats, so a negative zero is as good as a zero here.
    EXPECT_EQ(BallProbe::xspeed(b1), c.vx1);
    EXPECT_EQ(BallProbe::yspeed(b1), c.vy1);
    EXPECT_EQ(BallProbe::xspeed(b2), c.vx2);
    EXPECT_EQ(BallProbe::yspeed(b2), c.vy2);
    EXPECT_EQ(BallProbe::x(b1), c.b1.x);
    EXPECT_EQ(BallProbe::y(b1), c.b1.y);
    EXPECT_EQ(BallProbe::x(b2), c.b2.x);
    EXPECT_EQ(BallProbe::y(b2), c.b2.y);
    EXPECT_EQ(BallProbe::mass(b1), c.b1.mass);
    EXPECT_EQ(BallProbe::mass(b2), c.b2.mass);

    Body m1 = c.b1, m2 = c.b2;
    model::Respond(m1, m2);
    EXPECT_TRUE(SameBits(Read(b1), m1) && SameBits(Read(b2), m2))
        << "model disagrees: " << m1 << " " << m2;

    // A response leaves the pair separating, so neither order acts again.
    const Body after1 = Read(b1), after2 = Read(b2);
    b2.BallCollision(&b1);
    b1.BallCollision(&b2);
    ExpectSameBits(b1, after1, "ball 1 after the revisits");
    ExpectSameBits(b2, after2, "ball 2 after the revisits");
    Ball::Delete();
  }
}

TEST_F(BallCollision, BallAsItsOwnPartnerIsUnchanged) {
  const Body s = B(250.0f, 300.0f, 2.0f, -1.0f);
  Ball& ball = Make(s);
  ball.BallCollision(&ball);
  ExpectSameBits(ball, s, "ball");
}

// Vertically aligned: x21 is lifted to about 2.8e-11 with the sign it had,
// so the slope is about 1e12 and the exchange is vertical up to tiny
// horizontal remainders, about 5e-12, pushing ball 2 away from ball 1's side.
struct AlignedCase {
  const char* name;
  Body b1, b2;
  float push;  // +1 when ball 2 is pushed rightwards
};

const AlignedCase kAlignedCases[] = {
    {"falling onto a ball at rest", B(300, 400, 0, 5), B(300, 428, 0, 0), 1},
    {"ball 2 a sliver to the left", B(0, 400, 0, 5), B(-1e-20f, 428, 0, 0), -1},
    // Ball 1's remainder is far below the centre-of-mass speed 1, so going
    // through the centre-of-mass frame rounds it once more.
    {"ball 2 sliding sideways", B(300, 400, 0, 5), B(300, 428, 2, 0), 1},
};

TEST_F(BallCollision, VerticalAlignmentLeavesTinyNonZeroRemainders) {
  for (const AlignedCase& c : kAlignedCases) {
    SCOPED_TRACE(c.name);
    Ball& b1 = Make(c.b1);
    Ball& b2 = Make(c.b2);
    b1.BallCollision(&b2);

    Body m1 = c.b1, m2 = c.b2;
    model::Respond(m1, m2);
    ExpectSameBits(b1, m1, "ball 1");
    ExpectSameBits(b2, m2, "ball 2");

    const Body g1 = Read(b1), g2 = Read(b2);
    EXPECT_EQ(g2.yspeed, 5.0f);
    EXPECT_NE(g1.yspeed, 0.0f);
    EXPECT_LT(std::fabs(g1.yspeed), 1e-6f);
    EXPECT_GT(-c.push * g1.xspeed, 4e-12f);
    EXPECT_LT(-c.push * g1.xspeed, 6e-12f);
    EXPECT_EQ(g2.xspeed, static_cast<float>(double(c.b2.xspeed) - g1.xspeed));
    Ball::Delete();
  }
}

// Vertically aligned with y21 so small (below about 7e-34) that 1e-12 * |y21|
// is zero in float: nothing can lift x21 off zero, and the exchange is that of
// a vertical head-on collision, with no NaN or infinity stored.
struct DegenerateCase {
  const char* name;
  Body b1, b2;
  float vx1, vy1, vx2, vy2;
};

const DegenerateCase kDegenerateCases[] = {
    {"equal masses, ball 2 just below", B(300, 0, 0, 5), B(300, 1e-35f, 0, 0), 0, 0, 0, 5},
    {"masses 1 and 3, sideways speeds kept", B(300, 0, 0.5f, 4, 1), B(300, 1e-35f, -1, 0, 3),
     0.5f, -2, -1, 2},
    {"ball 2 just above, falling", B(300, 1e-35f, 0, 0), B(300, 0, 0, 3), 0, 3, 0, 0},
    {"subnormal offset", B(20, 0, 0, 5), B(20, 1e-40f, 0, -1), 0, -1, 0, 5},
};

TEST_F(BallCollision, DegenerateVerticalAlignmentExchangesVerticalSpeeds) {
  for (const DegenerateCase& c : kDegenerateCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(static_cast<float>(1.0e-12 * std::fabs(double(c.b2.y) - double(c.b1.y))), 0.0f);
    Ball& b1 = Make(c.b1);
    Ball& b2 = Make(c.b2);
    b1.BallCollision(&b2);

    const Body g1 = Read(b1), g2 = Read(b2);
    EXPECT_TRUE(Finite(g1) && Finite(g2)) << g1 << " " << g2;
    EXPECT_EQ(g1.xspeed, c.vx1);
    EXPECT_EQ(g1.yspeed, c.vy1);
    EXPECT_EQ(g2.xspeed, c.vx2);
    EXPECT_EQ(g2.yspeed, c.vy2);

    Body m1 = c.b1, m2 = c.b2;
    model::Respond(m1, m2);
    EXPECT_TRUE(SameBits(g1, m1) && SameBits(g2, m2)) << "model: " << m1 << " " << m2;

    b2.BallCollision(&b1);
    ExpectSameBits(b1, g1, "ball 1 after the revisit");
    ExpectSameBits(b2, g2, "ball 2 after the revisit");
    Ball::Delete();
  }
}

// x21 is a subnormal but not zero, so the slope is large and finite.
TEST_F(BallCollision, SubnormalHorizontalOffsetKeepsTheSlopeFinite) {
  const Body s1 = B(0, 0, 0, 5), s2 = B(1e-45f, 1e-35f, 0, 0);
  Ball& b1 = Make(s1);
  Ball& b2 = Make(s2);
  b1.BallCollision(&b2);
  Body m1 = s1, m2 = s2;
  model::Respond(m1, m2);
  EXPECT_TRUE(Finite(m1) && Finite(m2));
  ExpectSameBits(b1, m1, "ball 1");
  ExpectSameBits(b2, m2, "ball 2");
}

// ---------------------------------------------------------------------------
// Conservation over random approaching pairs
// ---------------------------------------------------------------------------

class BallCollisionProperties : public BallsTest {};

// Raw generator output only, so the pairs are the same with any library.
class Draws {
public:
  explicit Draws(std::uint32_t seed) : gen_(seed) {}
  float Uniform(float lo, float hi) {
    const double u = double(gen_() >> 8) * 0x1p-24;
    return static_cast<float>(lo + (double(hi) - lo) * u);
  }
  std::uint32_t Pick(std::uint32_t n) { return gen_() % n; }

private:
  std::mt19937 gen_;
};

struct Pair {
  Body b1, b2;
};

Pair DrawPair(Draws& d) {
  Pair p;
  p.b1 = B(d.Uniform(0, 770), d.Uniform(0, 570), d.Uniform(-12, 12), d.Uniform(-12, 12));
  p.b2 = B(p.b1.x + d.Uniform(-31, 31), p.b1.y + d.Uniform(-31, 31), d.Uniform(-12, 12),
           d.Uniform(-12, 12));
  switch (d.Pick(4)) {
    case 0: p.b2.x = p.b1.x; break;  // vertically aligned
    case 1: p.b2.y = p.b1.y; break;  // horizontally aligned
    case 2:
      p.b1.x = std::trunc(p.b1.x), p.b1.y = std::trunc(p.b1.y);
      p.b2.x = std::trunc(p.b2.x), p.b2.y = std::trunc(p.b2.y);
      break;
    default: break;
  }
  if (d.Pick(2) == 0) {
    p.b1.mass = d.Uniform(0.5f, 10);
    p.b2.mass = d.Uniform(0.5f, 10);
  }
  return p;
}

double Approach(const Body& b1, const Body& b2) {
  const double x21 = static_cast<float>(double(b2.x) - b1.x);
  const double y21 = static_cast<float>(double(b2.y) - b1.y);
  return (double(b2.xspeed) - b1.xspeed) * x21 + (double(b2.yspeed) - b1.yspeed) * y21;
}

double Energy(const Body& a, const Body& b) {
  return 0.5 * (double(a.mass) * (double(a.xspeed) * a.xspeed + double(a.yspeed) * a.yspeed) +
                double(b.mass) * (double(b.xspeed) * b.xspeed + double(b.yspeed) * b.yspeed));
}

TEST_F(BallCollisionProperties, RandomApproachingPairs) {
  constexpr int kPairs = 20000;
  constexpr double kUlp = 0x1p-24;
  Draws draws(20240611u);
  Ball& b1 = Make(B(0, 0, 0, 0));
  Ball& b2 = Make(B(0, 0, 0, 0));
  auto set = [](Ball& ball, const Body& s) {
    BallProbe::x(ball) = s.x, BallProbe::y(ball) = s.y;
    BallProbe::xspeed(ball) = s.xspeed, BallProbe::yspeed(ball) = s.yspeed;
    BallProbe::mass(ball) = s.mass;
  };

  // Only the first few failures are spelled out.
  int failures = 0;
  auto report = [&failures] { return ++failures <= 5; };

  for (int n = 0; n < kPairs;) {
    const Pair p = DrawPair(draws);
    if (!(Approach(p.b1, p.b2) < 0.0)) continue;
    ++n;
    set(b1, p.b1);
    set(b2, p.b2);
    b1.BallCollision(&b2);
    const Body g1 = Read(b1), g2 = Read(b2);
    SCOPED_TRACE(::testing::Message() << "pair " << p.b1 << " " << p.b2);

    Body m1 = p.b1, m2 = p.b2;
    model::Respond(m1, m2);
    if (!SameBits(g1, m1) || !SameBits(g2, m2)) {
      if (report()) ADD_FAILURE() << "got " << g1 << " " << g2 << ", model " << m1 << " " << m2;
      continue;
    }
    if (!Finite(g1) || !Finite(g2)) {
      if (report()) ADD_FAILURE() << "not finite: " << g1 << " " << g2;
      continue;
    }

    const double ma = p.b1.mass, mb = p.b2.mass;
    const double px = ma * p.b1.xspeed + mb * p.b2.xspeed;
    const double py = ma * p.b1.yspeed + mb * p.b2.yspeed;
    const double qx = ma * g1.xspeed + mb * g2.xspeed;
    const double qy = ma * g1.yspeed + mb * g2.yspeed;
    // Each stored speed and the stored mass ratio carry half an ulp each.
    const double sx = ma * (std::fabs(p.b1.xspeed) + std::fabs(g1.xspeed)) +
                      mb * (std::fabs(p.b2.xspeed) + std::fabs(g2.xspeed));
    const double sy = ma * (std::fabs(p.b1.yspeed) + std::fabs(g1.yspeed)) +
                      mb * (std::fabs(p.b2.yspeed) + std::fabs(g2.yspeed));
    if ((std::fabs(qx - px) > 4 * kUlp * sx || std::fabs(qy - py) > 4 * kUlp * sy) && report())
      ADD_FAILURE() << "momentum (" << px << ", " << py << ") became (" << qx << ", " << qy << ")";

    const double e0 = Energy(p.b1, p.b2), e1 = Energy(g1, g2);
    if (std::fabs(e1 - e0) > 16 * kUlp * (e0 + e1) && report())
      ADD_FAILURE() << "kinetic energy " << e0 << " became " << e1;

    // Grazing approaches are left out: there the rounding of the stored
    // speeds can outweigh the reversed normal speed.
    const double length = std::hypot(double(p.b2.x) - p.b1.x, double(p.b2.y) - p.b1.y);
    const double speeds =
        std::hypot(p.b1.xspeed, p.b1.yspeed) + std::hypot(p.b2.xspeed, p.b2.yspeed);
    const bool grazing = length == 0.0 || -Approach(p.b1, p.b2) / length < 1e-4 * speeds;
    if (!grazing && !(Approach(g1, g2) > 0.0) && report())
      ADD_FAILURE() << "not separating afterwards: " << Approach(g1, g2);
  }
  EXPECT_EQ(failures, 0) << "pairs failing, of " << kPairs;
}

// ---------------------------------------------------------------------------
// Order of the pair pass within a frame
// ---------------------------------------------------------------------------

// Balls lying on the floor stay at y = 570, so every offset between them is
// horizontal and every exchange is of horizontal speeds alone.
class PairPass : public BallsTest {
protected:
  static Ball& OnFloor(float x, float xspeed) { return Make(B(x, 570.0f, xspeed, 0.0f)); }
  static float Drag(float xspeed) { return static_cast<float>(double(xspeed) * 0.9948); }
  static void ExpectRow(const std::vector<float>& x, const std::vector<float>& xspeed) {
    ASSERT_EQ(Ball::vBall.size(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "ball " << i);
      EXPECT_EQ(BallProbe::x(*Ball::vBall[i]), x[i]);
      EXPECT_EQ(BallProbe::xspeed(*Ball::vBall[i]), xspeed[i]);
      EXPECT_EQ(BallProbe::y(*Ball::vBall[i]), 570.0f);
    }
  }
};

// Ball 1 runs ahead of ball 0 and is out of reach once it has moved, so ball 0
// can only catch it because the first visit comes before ball 1's update; the
// swapped speed then moves ball 1 in the same frame, and ball 0 next frame.
TEST_F(PairPass, TwoBallsFirstVisitComesBeforeTheLaterBallMoves) {
  OnFloor(100.0f, 3.0f);
  OnFloor(132.5f, 2.0f);
  const float a = Drag(3.0f);   // ball 0's speed when it catches ball 1
  const float a2 = Drag(a);     // ball 1 moves with it at once
  const float x0 = 100.0f + a;

  ProgramBallPass();
  ExpectRow({x0, 132.5f + a2}, {2.0f, a2});

  ProgramBallPass();
  ExpectRow({x0 + Drag(2.0f), 132.5f + a2 + Drag(a2)}, {Drag(2.0f), Drag(a2)});
}

// Ball 1 comes into reach only by its own update, so only the second visit
// finds the contact; ball 0 has already moved this frame and starts next frame.
TEST_F(PairPass, TwoBallsSecondVisitReachesTheEarlierBallNextFrame) {
  OnFloor(100.0f, 0.0f);
  OnFloor(131.5f, -2.0f);
  const float d = Drag(-2.0f);

  ProgramBallPass();
  ExpectRow({100.0f, 131.5f + d}, {d, 0.0f});

  ProgramBallPass();
  ExpectRow({100.0f + Drag(d), 131.5f + d}, {Drag(d), 0.0f});
}

// A push down the list crosses the whole row in one frame...
TEST_F(PairPass, ThreeBallsPushTowardsLaterBallsCrossesTheRowInOneFrame) {
  OnFloor(100.0f, 3.0f);
  OnFloor(125.0f, 0.0f);
  OnFloor(150.0f, 0.0f);
  const float a = Drag(3.0f), a2 = Drag(a), a3 = Drag(a2);

  ProgramBallPass();
  ExpectRow({100.0f + a, 125.0f + a2, 150.0f + a3}, {0.0f, 0.0f, a3});
}

// ...while a push up the list reaches one earlier ball per frame.
TEST_F(PairPass, ThreeBallsPushTowardsEarlierBallsTakesAFramePerBall) {
  OnFloor(100.0f, 0.0f);
  OnFloor(125.0f, 0.0f);
  OnFloor(150.0f, -3.0f);

  ProgramBallPass();
  ExpectRow({100.0f, 125.0f, 150.0f}, {0.0f, -3.0f, 0.0f});

  ProgramBallPass();
  ExpectRow({100.0f, 125.0f, 150.0f}, {-3.0f, 0.0f, 0.0f});

  ProgramBallPass();
  ExpectRow({100.0f + Drag(-3.0f), 125.0f, 150.0f}, {Drag(-3.0f), 0.0f, 0.0f});
}

}  // namespace
