// --help and --version: answered by the program without a display, without
// SDL starting, on whichever runtime and in whichever build the pass runs;
// and what the recording options ask of the game.
#include "support/command.h"
#include "support/scratch.h"
#include "system/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using support::ExpectHelp;
using support::Quote;
using support::Streams;
using support::WithoutDisplay;

const std::string kProgram = TOLVANE_PROGRAM;
const std::string kVersion = TOLVANE_VERSION;

enum class Says { Version, Help, Nothing };

struct CommandCase {
  const char* name;
  const char* arguments;  // shell words, redirections included
  const char* settings;   // environment set for the run
  int status;
  Says out;
  const char* err_start;  // what stderr starts with ("" for nothing at all)
};

const CommandCase kCommandCases[] = {
    {"Version", "--version", "", 0, Says::Version, ""},
    {"Help", "--help", "", 0, Says::Help, ""},
    {"HelpAfterAnotherArgument", "--frobnicate --help", "", 0, Says::Help, ""},
    {"FirstOfTheTwoAnswers", "--version --help", "", 0, Says::Version, ""},
    {"VersionOntoAFullDisk", "--version >/dev/full", "", 1, Says::Nothing,
     "tolvane: cannot write the version: No space left on device\n"},
    // Anything else starts the game, which here finds none of its files.
    {"OtherArgumentsAreIgnored", "-h --versions help", "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy", 1, Says::Nothing,
     "tolvane: cannot load "},
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << "tolvane " << c.arguments; }

class CommandLine : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, AnswersHelpAndVersionWithoutADisplay) {
  const CommandCase& c = GetParam();
  support::ScratchDir scratch("tolvane-command-line");
  const Streams run = WithoutDisplay(Quote(kProgram) + " " + c.arguments, scratch.path(), c.settings);
  EXPECT_EQ(run.status, c.status) << run.err;
  switch (c.out) {
    case Says::Version:
      EXPECT_EQ(run.out, "tolvane " + kVersion + "\n");
      break;
    case Says::Help:
      ExpectHelp(run.out);
      break;
    case Says::Nothing:
      EXPECT_EQ(run.out, "");
      break;
  }
  if (*c.err_start == '\0') {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_EQ(run.err.rfind(c.err_start, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, testing::ValuesIn(kCommandCases),
                         [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// The recording options, and a recording named alone, as Explorer names a
// file dropped onto the program: replayed. Anything else alone is ignored.
TEST(RecordingRequest, OptionsAndARecordingNamedAlone) {
  using ::CommandLine::Mode;
  struct Case {
    std::vector<std::string> arguments;
    Mode mode;
    const char* file;
    bool error;
  };
  const Case cases[] = {
      {{}, Mode::kPlay, "", false},
      {{"--record", "a.tolvane"}, Mode::kRecord, "a.tolvane", false},
      {{"--verify", "b"}, Mode::kVerify, "b", false},
      {{"--replay", "c.txt"}, Mode::kReplay, "c.txt", false},
      {{"C:\\Users\\me\\game.tolvane"}, Mode::kReplay, "C:\\Users\\me\\game.tolvane", false},
      {{"GAME.TOLVANE"}, Mode::kReplay, "GAME.TOLVANE", false},
      {{".tolvane"}, Mode::kPlay, "", false},
      {{"game.tolvane.txt"}, Mode::kPlay, "", false},
      {{"a.tolvane", "b.tolvane"}, Mode::kPlay, "", false},
      {{"--verify", "a.tolvane", "b.tolvane"}, Mode::kVerify, "a.tolvane", false},
      {{"--record"}, Mode::kPlay, "", true},
      {{"--record", "a", "--verify", "b"}, Mode::kRecord, "a", true},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv = {const_cast<char*>("tolvane")};
    std::string shown = "tolvane";
    for (const std::string& argument : c.arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
      shown += " " + argument;
    }
    SCOPED_TRACE(shown);
    const ::CommandLine::Request request = ::CommandLine::ReadRequest(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(!request.error.empty(), c.error) << request.error;
    if (c.error) continue;
    EXPECT_EQ(request.mode, c.mode);
    EXPECT_EQ(request.file, c.file);
  }
}

}  // namespace
