// ExactHypot against this machine's glibc hypotf, bit for bit, over a large
// table of random and boundary pairs far beyond the lengths balls ever reach.
#include "system/exact_hypot.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

float FromBits(std::uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// Counts the pairs on which the two disagree and reports the first few.
class Agreement {
public:
  void Check(float x, float y) {
    ++checked_;
    const float want = hypotf(x, y), got = ExactHypot(x, y);
    const bool same = std::isnan(want) ? std::isnan(got) : Bits(want) == Bits(got);
    if (same) return;
    if (++mismatches_ <= 5) {
      ADD_FAILURE() << std::hexfloat << "hypotf(" << x << ", " << y << "): expected " << want << ", got " << got;
    }
  }
  long checked() const { return checked_; }
  long mismatches() const { return mismatches_; }

private:
  long checked_ = 0;
  long mismatches_ = 0;
};

// Integer offsets, as the contact test takes them: lengths from 2048 to far
// beyond any window, where float spacing is coarser than one and C libraries
// part ways.
TEST(ExactHypot, IntegerPairsPast2048MatchGlibc) {
  Agreement agreement;
  std::mt19937_64 random(2048);
  const int limits[] = {4096, 1 << 16, 1 << 24, 1 << 30};
  for (int limit : limits) {
    std::uniform_int_distribution<int> coordinate(-limit, limit);
    for (int i = 0; i < 1000000; ++i) {
      agreement.Check(static_cast<float>(coordinate(random)), static_cast<float>(coordinate(random)));
    }
  }
  // Every pair on and next to the circles r = 2049 ... 6000, where a last-bit
  // difference decides whether two balls touch.
  for (int r = 2049; r <= 6000; r += 7) {
    for (int a = 0; a <= r; a += 3) {
      const int b = static_cast<int>(std::sqrt(static_cast<double>(r) * r - static_cast<double>(a) * a));
      for (int db = -1; db <= 1; ++db) agreement.Check(static_cast<float>(a), static_cast<float>(b + db));
    }
  }
  EXPECT_EQ(agreement.mismatches(), 0) << "of " << agreement.checked() << " pairs";
}

// Any two finite floats: random bit patterns cover every exponent, so the
// squares overflow float (not double) and underflow into subnormals.
TEST(ExactHypot, RandomFloatsMatchGlibc) {
  Agreement agreement;
  std::mt19937 random(15);
  for (int i = 0; i < 4000000; ++i) {
    const float x = FromBits(random()), y = FromBits(random());
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    agreement.Check(x, y);
  }
  // Nearby magnitudes, where neither square is negligible next to the other.
  std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
  std::uniform_int_distribution<int> exponent(-149, 127);
  for (int i = 0; i < 2000000; ++i) {
    const int e = exponent(random);
    agreement.Check(std::ldexp(mantissa(random), e), std::ldexp(mantissa(random), e + (i % 5) - 2));
  }
  EXPECT_EQ(agreement.mismatches(), 0) << "of " << agreement.checked() << " pairs";
}

// Zeros of both signs, subnormals, the largest float, powers of two,
// infinities and NaN, against each other and against ordinary values.
TEST(ExactHypot, BoundaryValuesMatchGlibc) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> values = {0.0f,   -0.0f,   FLT_TRUE_MIN, FLT_MIN, FLT_MAX, -FLT_MAX, 1.0f,
                               2048.0f, 2049.0f, 4095.0f,     4096.0f, 4097.0f, 16777215.0f,
                               16777216.0f, 16777218.0f, 3.0e19f, 1.8e19f, 1.0e-20f, 5.0e-23f,
                               inf, -inf, nan, -nan};
  for (int e = -149; e <= 127; e += 4) {
    values.push_back(std::ldexp(1.0f, e));
    values.push_back(std::nextafter(std::ldexp(1.0f, e), 0.0f));
  }
  Agreement agreement;
  for (float x : values) {
    for (float y : values) agreement.Check(x, y);
  }
  EXPECT_EQ(agreement.mismatches(), 0) << "of " << agreement.checked() << " pairs";
  // Infinity wins over NaN in either order.
  EXPECT_EQ(ExactHypot(inf, nan), inf);
  EXPECT_EQ(ExactHypot(nan, -inf), inf);
}

}  // namespace
