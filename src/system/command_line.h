// The command line: `--help` and `--version` are answered before SDL starts;
// `--record`, `--verify` and `--replay` say what to do with a recording.
#ifndef TOLVANE_COMMAND_LINE_H
#define TOLVANE_COMMAND_LINE_H

#include <cstdio>
#include <optional>
#include <string>

namespace CommandLine {

// What `tolvane --help` prints: the game, its controls, its files, the
// environment that matters and the exit status.
std::string Usage();
// What `tolvane --version` prints: "tolvane <version>" and a newline.
std::string Version();

// Answers the first `--help` or `--version` among the arguments on `out` and
// returns the exit status: 0, or 1 (with one line on stderr) when the answer
// could not be written. Returns nothing when the game is to start; every
// other argument is ignored.
std::optional<int> Answer(int argc, char** argv, std::FILE* out = stdout);

// What the game is asked to do: play as ever, or record, verify or replay
// the recording `file`.
enum class Mode { kPlay, kRecord, kVerify, kReplay };
struct Request {
  Mode mode = Mode::kPlay;
  std::string file;
  // The one line to show, when an option lacks its file or a second one is
  // given; the game then ends with status 1.
  std::string error;
};
// Reads `--record FILE`, `--verify FILE` and `--replay FILE`, and takes a
// file ending in ".tolvane" given alone for `--replay FILE` (a recording
// dropped onto the program); every other argument is ignored.
Request ReadRequest(int argc, char** argv);

}  // namespace CommandLine

#endif
