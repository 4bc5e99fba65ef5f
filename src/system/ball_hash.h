// The hash of a scene's balls: FNV-1a, 64 bits, over the bit patterns of
// every ball's x, y, xspeed and yspeed, in list order. Bits, not values, so
// that -0.0 and 0.0, or two NaNs, are told apart: the same clicks must give
// the same floats, bit for bit.
#ifndef TOLVANE_BALL_HASH_H
#define TOLVANE_BALL_HASH_H

#include <cstdint>
#include <cstring>

// The bits of a float, as the hash reads them.
inline std::uint32_t FloatBits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

class BallHash {
public:
  void Add(float f) {
    const std::uint32_t u = FloatBits(f);
    for (int shift = 0; shift < 32; shift += 8) {
      value_ ^= (u >> shift) & 0xFFu;
      value_ *= 0x100000001B3ull;
    }
  }
  void Add(float x, float y, float xspeed, float yspeed) {
    Add(x);
    Add(y);
    Add(xspeed);
    Add(yspeed);
  }
  std::uint64_t Value() const { return value_; }

private:
  std::uint64_t value_ = 0xCBF29CE484222325ull;
};

#endif
