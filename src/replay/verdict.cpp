// How playing a recording went, in words.
#include "replay/verdict.h"

#include <cinttypes>
#include <cstdio>

namespace Replay {

namespace {

// Pads the hash with zeros to 16 lower-case digits, as a checkpoint line of the file has it, so
// that the text can be searched for there. The longest result is 40 characters, within the buffer.
std::string Describe(const Checkpoint& check) {
  char text[64];
  std::snprintf(text, sizeof text, "%d balls, hash %016" PRIx64, check.count, check.hash);
  return text;
}

}  // namespace

// Zero takes the plural too: "0 frames".
std::string Counted(int count, const std::string& thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

std::string VerdictLine(const Verdict& verdict, const std::string& path) {
  const Mismatch& mismatch = verdict.mismatch;
  // The mismatch is read in this branch alone; the other outcomes leave it unused.
  if (verdict.outcome == Platform::ReplayOutcome::kDiverged) {
    return "tolvane: " + path + ", line " + std::to_string(mismatch.line) + ": the checkpoint after frame " +
           std::to_string(mismatch.frame) + " differs: recorded " + Describe(mismatch.expected) + ", played " +
           Describe(mismatch.found);
  }
  std::string line = "tolvane: " + path + ": every checkpoint matched (" + Counted(verdict.checkpoints, "checkpoint") +
                     " over " + Counted(verdict.frames, "frame") + ")";
  // A recording cut short still counts as matched, so its note follows the same sentence.
  if (verdict.outcome == Platform::ReplayOutcome::kCutShort) {
    line += "; the recording was cut short (it has no end line) and was played up to its last checkpoint";
  }
  return line;
}

}  // namespace Replay
