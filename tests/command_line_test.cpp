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

// Both macros come from outside this source and have to expand to something a std::string can be
// built from. The version is the bare number text: the test itself puts "tolvane " before it and a
// newline after it.
const std::string kProgram = TOLVANE_PROGRAM;
const std::string kVersion = TOLVANE_VERSION;

// What stdout has to hold. Nothing is a check too: stdout must then be exactly empty, so a refusal
// that also printed the help there would fail.
enum class Says { Version, Help, Nothing };

struct CommandCase {
  // Becomes part of the test's name, so it has to be unique in the table and keep to characters
  // GoogleTest accepts there, without spaces or dashes.
  const char* name;
  const char* arguments;  // shell words, redirections included
  const char* settings;   // environment set for the run
  int status;
  Says out;
  // When not empty, this is only a prefix, but stderr as a whole must still be a single line. An
  // entry may therefore stop early, as ShortOption does after "-h ", and leave the rest of the
  // wording free.
  const char* err_start;  // what stderr starts with ("" for nothing at all)
};

const CommandCase kCommandCases[] = {
    {"Version", "--version", "", 0, Says::Version, ""},
    {"Help", "--help", "", 0, Says::Help, ""},
    {"HelpAfterAnotherArgument", "--frobnicate --help", "", 0, Says::Help, ""},
    {"FirstOfTheTwoAnswers", "--version --help", "", 0, Says::Version, ""},
    {"VersionOntoAFullDisk", "--version >/dev/full", "", 1, Says::Nothing,
     "tolvane: cannot write the version: No space left on device\n"},
    // Anything else is refused in one line, before any display is needed,
    // with the status of a misused command.
    {"MistypedOption", "--verfy game.tolvane", "", 64, Says::Nothing,
     "tolvane: unknown option --verfy (tolvane --help lists what it takes)\n"},
    {"ShortOption", "-h", "", 64, Says::Nothing, "tolvane: unknown option -h "},
    {"BareWord", "help", "", 64, Says::Nothing, "tolvane: \"help\" is not an option, nor a recording (NAME.tolvane) "},
    {"TwoRecordingsAlone", "a.tolvane b.tolvane", "", 64, Says::Nothing,
     "tolvane: \"a.tolvane\" is replayed when named alone; with other arguments, name it after --replay or --verify\n"},
    {"ASecondRecordingToReplay", "--replay a.tolvane b.tolvane", "", 64, Says::Nothing,
     "tolvane: --replay takes one recording; \"b.tolvane\" is one too many\n"},
    {"OptionWithoutItsFile", "--record", "", 64, Says::Nothing,
     "tolvane: --record needs the recording's file name after it\n"},
    {"TwoRecordingOptions", "--record a.tolvane --verify b.tolvane", "", 64, Says::Nothing,
     "tolvane: --verify cannot be given with --record\n"},
};

// GoogleTest finds this by argument-dependent lookup and shows a failing parameter as its command
// line; without it the struct would be dumped as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* out) { *out << "tolvane " << c.arguments; }

// Inside this namespace the fixture hides the program's own CommandLine, which is why the test
// further down writes ::CommandLine.
class CommandLine : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, AnswersHelpAndVersionWithoutADisplay) {
  const CommandCase& c = GetParam();
  support::ScratchDir scratch("tolvane-command-line");
  // Only the program's path is quoted, so a space in it does no harm. The arguments go in bare for
  // the shell to split, and that is what lets ">/dev/full" act as a redirection.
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
  // The empty case needs its own branch, because every string starts with "" and the prefix test
  // below would accept any output.
  if (*c.err_start == '\0') {
    EXPECT_EQ(run.err, "");
  } else {
    // Searching backwards from position 0 can match only at the very start, so the result is 0 for
    // a prefix and npos otherwise.
    EXPECT_EQ(run.err.rfind(c.err_start, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, testing::ValuesIn(kCommandCases),
                         [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// The recording options, and a recording named alone, as Explorer names a
// file dropped onto the program: replayed. --verify checks every file named
// after it. Anything else is an error.
TEST(RecordingRequest, OptionsAndARecordingNamedAlone) {
  using ::CommandLine::Mode;
  // For a row with error set, mode and files are mere fillers: the loop stops before comparing
  // them.
  struct Case {
    std::vector<std::string> arguments;
    Mode mode;
    std::vector<std::string> files;
    bool error;
  };
  // A file named after an option may be called anything ("b", "c.txt"), while one named alone must
  // end in .tolvane, in either letter case, with something before the suffix. A further word
  // starting with "--" is never taken as a file, so "--verify a.tolvane --frames" is refused.
  const Case cases[] = {
      {{}, Mode::kPlay, {}, false},
      {{"--record", "a.tolvane"}, Mode::kRecord, {"a.tolvane"}, false},
      {{"--verify", "b"}, Mode::kVerify, {"b"}, false},
      {{"--replay", "c.txt"}, Mode::kReplay, {"c.txt"}, false},
      {{"C:\\Users\\me\\game.tolvane"}, Mode::kReplay, {"C:\\Users\\me\\game.tolvane"}, false},
      {{"GAME.TOLVANE"}, Mode::kReplay, {"GAME.TOLVANE"}, false},
      {{"--verify", "a.tolvane", "b.tolvane", "c"}, Mode::kVerify, {"a.tolvane", "b.tolvane", "c"}, false},
      {{".tolvane"}, Mode::kPlay, {}, true},
      {{"game.tolvane.txt"}, Mode::kPlay, {}, true},
      {{"a.tolvane", "b.tolvane"}, Mode::kPlay, {}, true},
      {{"--verify", "a.tolvane", "--frames"}, Mode::kPlay, {}, true},
      {{"--verify", "--replay", "a.tolvane"}, Mode::kPlay, {}, true},
      {{"--record"}, Mode::kPlay, {}, true},
      {{"--record", "a", "b"}, Mode::kPlay, {}, true},
      {{"--record", "a", "--verify", "b"}, Mode::kPlay, {}, true},
      {{"-"}, Mode::kPlay, {}, true},
  };
  for (const Case& c : cases) {
    // The pointers borrow the strings held in cases, which outlive the call. The program's name
    // takes slot 0, so "--record a.tolvane" arrives with a count of 3.
    std::vector<char*> argv = {const_cast<char*>("tolvane")};
    std::string shown = "tolvane";
    for (const std::string& argument : c.arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
      shown += " " + argument;
    }
    SCOPED_TRACE(shown);
    const ::CommandLine::Request request = ::CommandLine::ReadRequest(static_cast<int>(argv.size()), argv.data());
    // An empty error string is the only sign of success, so the text doubles as the flag.
    EXPECT_EQ(!request.error.empty(), c.error) << request.error;
    // The message carries no newline of its own, not even at the end, whereas the stderr checked
    // above counts exactly one.
    EXPECT_EQ(std::count(request.error.begin(), request.error.end(), '\n'), 0) << "one line: " << request.error;
    if (c.error) continue;
    EXPECT_EQ(request.mode, c.mode);
    EXPECT_EQ(request.files, c.files);
  }
}

}  // namespace
