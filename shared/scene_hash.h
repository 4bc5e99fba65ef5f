// The hash of a played scene: the balls' hash (system/ball_hash.h) taken
// over every ball after every frame. The determinism
// test holds it to a stored value, and the other platforms' builds to the
// same value.
#ifndef TOLVANE_SCENE_HASH_H
#define TOLVANE_SCENE_HASH_H

#include "system/ball_hash.h"

#include <cstdint>

namespace scene {

// The program's own hash of the balls (recordings check against it too).
inline std::uint32_t Bits(float f) { return FloatBits(f); }
using Hash = BallHash;

// What the scripted scene hashes to, played by the program or by the
// reference model, on every platform and at every optimisation level.
constexpr std::uint64_t kGoldenHash = 0x3F696507681DCE59ull;

}  // namespace scene

#endif
