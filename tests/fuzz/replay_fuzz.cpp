// Fuzz target: a recording read as `tolvane --verify` and `--replay` read it, through Replay::Read.
//
// The input is written to a scratch file and read the whole way: the
// non-blocking open, the size limit, and every line checked. A refusal must
// be one line naming the file, with a line number within the file where one
// is given; a recording must write back, line for line, as what was read,
// and hold what the player relies on: frames in order, at most 60 between
// checkpoints, pointers inside the window.
#include "fuzz_support.h"
#include "replay/replay_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// A number written with a zero before its other digits, which reads as the
// number and writes back without it.
bool HasLeadingZero(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const bool starts = i == 0 || text[i - 1] == ' ' || text[i - 1] == '\n';
    if (starts && text[i] == '0' && text[i + 1] >= '0' && text[i + 1] <= '9') return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteScratchFile("game.tolvane", data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);
  Replay::ReadError error;
  const auto recording = Replay::Read(path, error);
  if (!recording) {
    const std::string message = Replay::Describe(path, error);
    fuzz::Require(message.rfind("tolvane: " + path, 0) == 0, "message does not name the file: " + message);
    fuzz::Require(fuzz::IsOneLine(message), "message is not one line: " + message);
    const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
    fuzz::Require(error.line >= 0 && error.line <= lines, "line number past the file's end: " + message);
    return 0;
  }
  int frame = 0, lastCheck = -1;
  for (const Replay::Entry& entry : recording->entries) {
    fuzz::Require(entry.frame >= frame, "frames go back in an accepted recording");
    fuzz::Require(entry.frame <= lastCheck + Replay::kCheckpointEvery, "a gap past 60 frames was accepted");
    fuzz::Require(entry.x >= 0 && entry.x < Replay::kWindowWidth && entry.y >= 0 && entry.y < Replay::kWindowHeight,
                  "a pointer outside the window was accepted");
    frame = entry.frame;
    if (entry.kind == Replay::Entry::Kind::kCheck) lastCheck = entry.frame;
  }
  fuzz::Require(lastCheck >= 0 && recording->frames == lastCheck + 1, "frames to play do not end at the last checkpoint");
  // Written back, the entries are the lines read, but for carriage returns
  // (accepted and dropped) and numbers with leading zeros.
  if (text.find('\r') == std::string::npos && recording->ended) {
    std::string written = Replay::HeaderLine();
    for (const Replay::Entry& entry : recording->entries) written += Replay::Line(entry);
    fuzz::Require(written == text || HasLeadingZero(text), "an accepted recording does not write back as it was read");
  }
  return 0;
}
