// The hash of a played scene: FNV-1a, 64 bits, over the bit patterns of
// every ball's x, y, xspeed and yspeed after every frame. The determinism
// test holds it to a stored value, and the other platforms' builds to the
// same value.
#ifndef TOLVANE_SCENE_HASH_H
#define TOLVANE_SCENE_HASH_H

#include <cstdint>
#include <cstring>

namespace scene {

// The bits of a float, as the hash reads them.
inline std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

class Hash {
public:
  void Add(float f) {
    const std::uint32_t u = Bits(f);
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

// What the scripted scene hashes to, played by the program or by the
// reference model, on every platform and at every optimisation level.
constexpr std::uint64_t kGoldenHash = 0x3F696507681DCE59ull;

}  // namespace scene

#endif
