// Running command lines from a test: quoting for the shell, what a command
// prints and how it ends, and what the game's --help must say.
#ifndef TOLVANE_TEST_COMMAND_H
#define TOLVANE_TEST_COMMAND_H

#include <filesystem>
#include <string>

namespace support {

// `word` as one shell word, whatever it holds.
std::string Quote(const std::string& word);

struct Outcome {
  int status = -1;     // the exit status, or -1 when it did not exit
  std::string output;  // stdout and stderr together
};

// Runs a shell command line and collects what it prints.
Outcome Shell(const std::string& command);

// A file's whole contents, or "" when it cannot be read.
std::string Contents(const std::filesystem::path& file);

struct Streams {
  int status = -1;
  std::string out, err;
};

// Runs a command line in `dir` with no display and no SDL video driver set
// (`settings` may set some again), its standard output and error apart. A
// game that starts anyway may find SDL's dummy driver and play unseen: it is
// stopped after ten seconds (status 124).
Streams WithoutDisplay(const std::string& command, const std::filesystem::path& dir,
                       const std::string& settings = "");

// Checks, as test expectations, that `help` is the game's usage text: the
// game, its controls, its files, the environment and the exit status, in
// lines that fit a terminal.
void ExpectHelp(const std::string& help);

}  // namespace support

#endif
