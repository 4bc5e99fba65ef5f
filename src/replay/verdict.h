// How playing a recording went, as a value: every checkpoint matched, the
// same but the recording was cut short, or which checkpoint first differed.
// `--verify` words it in one line; a replay in the window hands it to the
// platform, which words and shows it (Platform::ShowReplayVerdict).
#ifndef TOLVANE_VERDICT_H
#define TOLVANE_VERDICT_H

#include "platform/platform.h"
#include "replay/checkpoint.h"

#include <string>

namespace Replay {

// The first checkpoint that the balls did not match.
struct Mismatch {
  int frame = 0;
  int line = 0;
  Checkpoint expected;
  Checkpoint found;
};

struct Verdict {
  Platform::ReplayOutcome outcome = Platform::ReplayOutcome::kMatched;
  int checkpoints = 0;  // compared
  int frames = 0;       // played
  Mismatch mismatch;    // kDiverged
};

// "1 frame", "2 frames": a count and the thing counted, in the right number.
std::string Counted(int count, const std::string& thing);

// The one line that says it, naming the recording's `path`.
std::string VerdictLine(const Verdict& verdict, const std::string& path);

}  // namespace Replay

#endif
