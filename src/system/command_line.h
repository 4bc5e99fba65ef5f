// The command line: `--help` and `--version` are answered before SDL starts;
// `--record`, `--verify` and `--replay` say what to do with a recording.
#ifndef TOLVANE_COMMAND_LINE_H
#define TOLVANE_COMMAND_LINE_H

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace CommandLine {

// What `tolvane --help` prints: the game, its controls, its files, the
// environment that matters and the exit status.
std::string Usage();
// What `tolvane --version` prints: "tolvane <version>" and a newline.
std::string Version();

// Answers the first `--help` or `--version` among the arguments on `out` and
// returns the exit status: 0, or 1 (with one line on stderr) when the answer
// could not be written. Returns nothing when the game is to start.
std::optional<int> Answer(int argc, char** argv, std::FILE* out = stdout);

// The exit status of a command line that is not understood (sysexits.h's
// EX_USAGE): 0, 1 and 2 are the game's own.
constexpr int kMisuse = 64;

// What the game is asked to do: play as ever, or record, verify or replay
// the recordings `files` (one, but for --verify).
enum class Mode { kPlay, kRecord, kVerify, kReplay };
struct Request {
  Mode mode = Mode::kPlay;
  std::vector<std::string> files;
  // The one line to show when the command line is not understood (an
  // unknown option, an option without its file, a file too many); the game
  // then ends with status kMisuse.
  std::string error;
};
// Reads `--record FILE`, `--verify FILE...` and `--replay FILE`, and takes a
// file ending in ".tolvane" given alone for `--replay FILE` (a recording
// dropped onto the program); anything else is an error.
Request ReadRequest(int argc, char** argv);

}  // namespace CommandLine

#endif
