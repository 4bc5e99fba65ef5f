// A checkpoint: the balls as a recording sees them after a frame, to be
// found the same when the recording is played back.
#ifndef TOLVANE_CHECKPOINT_H
#define TOLVANE_CHECKPOINT_H

#include <cstdint>

namespace Replay {

// How many balls there are, and the hash of every ball's position and
// velocity bits, in list order (system/ball_hash.h).
struct Checkpoint {
  int count = 0;
  std::uint64_t hash = 0;
  bool operator==(const Checkpoint& other) const { return count == other.count && hash == other.hash; }
  bool operator!=(const Checkpoint& other) const { return !(*this == other); }
};

// The live balls' checkpoint.
Checkpoint CheckpointOfBalls();

}  // namespace Replay

#endif
