// --help and --version: answered by the program without a display, without
// SDL starting, on whichever runtime and in whichever build the pass runs.
#include "support/command.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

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

}  // namespace
