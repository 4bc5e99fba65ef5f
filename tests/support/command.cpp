// Running command lines from a test.
#include "support/command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace support {

// Inside single quotes the shell has no escape, so a quote in the word closes the string, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'. An empty word becomes '', still one
// argument.
std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

Outcome Shell(const std::string& command) {
  Outcome outcome;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  // Appending by count keeps any zero bytes, and reading to the end before pclose lets the command
  // finish writing.
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) outcome.output.append(buffer, got);
  const int raw = pclose(pipe);
  // A command ended by a signal has no exit status, so the outcome keeps its initial one, as when
  // popen fails.
  if (raw != -1 && WIFEXITED(raw)) outcome.status = WEXITSTATUS(raw);
  return outcome;
}

std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Shell merges the two streams, so stderr goes to a file first to be told apart. That redirection
// happens after the cd, so `dir` must be absolute. `settings` and `command` are left unquoted and
// may hold several words.
Streams WithoutDisplay(const std::string& command, const std::filesystem::path& dir, const std::string& settings) {
  const std::filesystem::path err = dir / "stderr.txt";
  const Outcome run = Shell("(cd " + Quote(dir.string()) + " && timeout -k 1 10 env -u DISPLAY -u SDL_VIDEODRIVER " +
                            settings + " " + command + " 2>" + Quote(err.string()) + ")");
  return {run.status, run.output, Contents(err)};
}

void ExpectHelp(const std::string& help) {
  // rfind from position 0 can match only at the start, making this a prefix test.
  EXPECT_EQ(help.rfind("Usage: tolvane [--help | --version]\n", 0), 0u) << help;
  for (const char* text : {"ball", "left click", "right click", "Escape", "images/background.png", "Fonts/IMPACT.TTF",
                           "working directory", "share/games/tolvane", "DISPLAY", "SDL_VIDEODRIVER", "Exit status",
                           "--record FILE", "--verify FILE", "--replay FILE", "Space pauses"}) {
    EXPECT_NE(help.find(text), std::string::npos) << "the help does not mention " << text;
  }
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace support
