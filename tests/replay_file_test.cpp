// A recording's file: every kind of bad file refused with its line and
// reason, and what the writer writes read back as it was written.
#include "platform/platform.h"
#include "replay/replay_file.h"
#include "support/command.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

namespace {

using support::Contents;

using Replay::Entry;
using Replay::ReadError;

// Checks the recording format from three sides: text given straight to the parser, paths given to
// the file reader, and files produced by the writer. Refused input must give no recording and fill
// in a ReadError, whose line and reason are then compared. Accepted input is turned back into text
// line by line and compared with what went in, so parser and formatter must agree exactly. The
// writer's test passes its own clock values, so no real time has to go by.
const std::string kHeader = "tolvane-replay 1\n";
// Ends a checkpoint line: the leading space parts it from the ball count and the newline closes
// the line, so "59 check 1" + kHash is one whole line.
const std::string kHash = " 0123456789abcdef\n";

// One text the parser must refuse. A line of 0 blames the file as a whole; otherwise lines count
// from 1, the header being the first.
struct BadFile {
  const char* name;
  std::string text;
  int line;
  const char* reason;  // a part of the reason that says what is wrong
};

// GoogleTest prints a failing parameter through this, so a failure shows the case's name and not
// its raw contents.
std::ostream& operator<<(std::ostream& out, const BadFile& bad) { return out << bad.name; }

// `count` lines of `line` in frame `frame`.
std::string Lines(int frame, const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(frame) + " " + line + "\n";
  return text;
}

// Left clicks, 64 in each of frames 0 to `frames` - 1, with a checkpoint
// after every 60th frame, then `more` in the next frame: 20,000 balls after
// 312 frames and 32 clicks of the 313th.
std::string ClickFlood(int frames, int more) {
  std::string text = kHeader;
  for (int frame = 0; frame < frames; ++frame) {
    text += Lines(frame, "left", 64);
    if ((frame + 1) % 60 == 0) text += std::to_string(frame) + " check 0" + kHash;
  }
  return text + Lines(frames, "left", more);
}

const std::vector<BadFile> kBadFiles = {
    {"Empty", "", 0, "empty"},
    {"NotARecording", "GIF89a\n", 1, "not a Tolvane recording"},
    {"HeaderWithoutVersion", "tolvane-replay\n", 1, "not a Tolvane recording"},
    {"UnknownVersion", "tolvane-replay 2\n0 left\n", 1, "format version \"2\", which this version"},
    {"HeaderOnly", kHeader, 1, "before its first checkpoint"},
    {"LineCutOff", kHeader + "0 move 10 1", 2, "cut off"},
    {"LineCutOffAfterGoodLines", kHeader + "0 left\n59 check 1" + kHash + "60 le", 4, "cut off"},
    {"UnknownWord", kHeader + "0 jump\n", 2, "not a line of a recording: \"0 jump\""},
    {"BlankLineBeforeTheEnd", kHeader + "0 left\n\n59 check 1" + kHash + "59 end\n", 3,
     "a blank line, where a recording has none but at its end"},
    {"OnlyBlankLinesAfterTheHeader", kHeader + "\n\n", 2, "before its first checkpoint"},
    {"OneWord", kHeader + "0\n", 2, "not a line of a recording"},
    {"TwoSpaces", kHeader + "0  left\n", 2, "not a line of a recording"},
    {"Binary", kHeader + "0 le\x01ft\n", 2, "bytes that are not text"},
    {"MoveWithoutY", kHeader + "0 move 10\n", 2, "too few words"},
    {"LeftWithMore", kHeader + "0 left 1\n", 2, "too many words"},
    {"NegativeCoordinate", kHeader + "0 move -1 5\n", 2, "the x \"-1\" is not a whole number"},
    {"XOutsideWindow", kHeader + "0 move 800 5\n", 2, "(800, 5) lies outside the 800x600 window"},
    {"YOutsideWindow", kHeader + "0 move 5 600\n", 2, "(5, 600) lies outside"},
    {"CoordinatePastInt", kHeader + "0 move 2147483648 5\n", 2, "past the largest a recording holds"},
    {"FramePastInt", kHeader + "99999999999999999999999 left\n", 2, "the frame number"},
    {"FrameGoesBack", kHeader + "5 left\n3 left\n", 3, "frame 3 comes after frame 5"},
    {"FrameFarPastCheckpoint", kHeader + "60 left\n", 2, "more than 60 frames past the last checkpoint"},
    {"HugeCount", kHeader + "0 left\n59 check 2147483647" + kHash, 3, "2147483647 balls where the clicks before it make at most 1"},
    {"CountAfterRightClick", kHeader + "0 left\n1 right\n59 check 1" + kHash, 4, "at most 0"},
    {"ShortHash", kHeader + "59 check 0 0123\n", 2, "not 16 lower-case hexadecimal digits"},
    {"UpperCaseHash", kHeader + "59 check 0 0123456789ABCDEF\n", 2, "not 16 lower-case"},
    {"InputAfterItsCheckpoint", kHeader + "59 check 0" + kHash + "59 left\n", 3, "after that frame's checkpoint"},
    {"SecondCheckpoint", kHeader + "59 check 0" + kHash + "59 check 0" + kHash, 3, "a second checkpoint of frame 59"},
    {"EndWithoutCheckpoint", kHeader + "59 check 0" + kHash + "70 end\n", 3, "without a checkpoint of that frame"},
    {"LineAfterEnd", kHeader + "59 check 0" + kHash + "59 end\n60 left\n", 4, "after the end line"},
    // What live play makes at most, with a wide margin: a file past it would
    // have the player make balls without end.
    {"PressesPastTheFrameLimit", kHeader + Lines(3, "left", 65), 66, "frame 3 has more than 64 presses of a button"},
    {"RightClicksArePressesToo", kHeader + Lines(0, "left", 40) + Lines(0, "right", 25), 66, "more than 64 presses"},
    {"FloodOfOneFrame", kHeader + Lines(0, "left", 100000) + "59 check 100000" + kHash + "59 end\n", 66,
     "frame 0 has more than 64 presses"},
    // The 20,001st click, after the header, 20,000 clicks and 5 checkpoints.
    {"BallsPastTheLimit", ClickFlood(312, 33), 1 + 20001 + 5, "frame 312 would make more than 20000 balls at once"},
};

class BadRecording : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadRecording, IsRefusedWithItsLineAndReason) {
  const BadFile& bad = GetParam();
  ReadError error;
  EXPECT_FALSE(Replay::Parse(bad.text, error).has_value());
  EXPECT_EQ(error.line, bad.line) << error.reason;
  EXPECT_NE(error.reason.find(bad.reason), std::string::npos) << "reason: " << error.reason;
  const std::string said = Replay::Describe("game.tolvane", error);
  // The message has to stay on one line, even when it quotes the offending text.
  EXPECT_EQ(said.find('\n'), std::string::npos);
  const std::string start = bad.line > 0 ? "tolvane: game.tolvane, line " + std::to_string(bad.line) + ": "
                                         : std::string("tolvane: game.tolvane: ");
  // Searching backwards from position 0 can match only there, so this tests for a prefix.
  EXPECT_EQ(said.rfind(start, 0), 0u) << said;
}

INSTANTIATE_TEST_SUITE_P(Files, BadRecording, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) { return info.param.name; });

TEST(RecordingFile, ReadsEveryKindOfLineInOrder) {
  // Holds the edges of what is allowed: both corners of the window, two equal clicks in one frame,
  // and several inputs sharing a frame. The right click clears the two clicks before it, so the
  // checkpoint at 59 may say 0.
  const std::string text = kHeader +
                           "0 move 0 0\n0 left\n0 left\n3 move 799 599\n3 right\n3 move 12 34\n"
                           "59 check 0 ffffffffffffffff\n60 left\n119 check 1 0000000000000001\n119 end\n";
  ReadError error;
  const auto recording = Replay::Parse(text, error);
  ASSERT_TRUE(recording.has_value()) << error.reason;
  EXPECT_TRUE(recording->ended);
  // Frames count from 0, so an end at frame 119 makes 120 of them.
  EXPECT_EQ(recording->frames, 120);
  std::string written = Replay::HeaderLine();
  for (const Entry& entry : recording->entries) written += Replay::Line(entry);
  EXPECT_EQ(written, text);
  const Entry& check = recording->entries[6];
  EXPECT_EQ(check.kind, Entry::Kind::kCheck);
  EXPECT_EQ(check.line, 8);
  // All 64 bits set, so a hash read as a signed or narrower number would not pass.
  EXPECT_EQ(check.check.hash, 0xFFFFFFFFFFFFFFFFull);
}

// Blank lines at the end, as an editor leaves them, are no part of the
// recording, in Unix's line ends or Windows'.
TEST(RecordingFile, BlankLinesAtTheEndAreNoPartOfIt) {
  const std::string text = kHeader + "0 left\n59 check 1" + kHash + "59 end\n";
  for (const char* blank : {"\n", "\r\n", "\n\n\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(blank));
    ReadError error;
    const auto recording = Replay::Parse(text + blank, error);
    ASSERT_TRUE(recording.has_value()) << error.reason;
    EXPECT_TRUE(recording->ended);
    EXPECT_EQ(recording->entries.size(), 3u);
  }
}

TEST(RecordingFile, CutShortIsPlayedToItsLastCheckpoint) {
  ReadError error;
  const auto recording = Replay::Parse(kHeader + "0 left\n59 check 1" + kHash + "70 left\n75 move 3 4\n", error);
  ASSERT_TRUE(recording.has_value()) << error.reason;
  EXPECT_FALSE(recording->ended);
  EXPECT_EQ(recording->frames, 60);
  // The click at 70 and the move at 75 have no checkpoint after them and are dropped, leaving the
  // first click and the checkpoint.
  ASSERT_EQ(recording->entries.size(), 2u);
  EXPECT_EQ(recording->entries.back().kind, Entry::Kind::kCheck);
}

// Up to the limits, and past the balls' limit after a right click, a
// recording is read.
TEST(RecordingFile, ReadsRecordingsAtTheLimits) {
  const std::string text = ClickFlood(312, 32) + "312 right\n" + Lines(312, "left", 64 - 33) + "359 check 0" + kHash +
                           "359 end\n";
  ReadError error;
  const auto recording = Replay::Parse(text, error);
  ASSERT_TRUE(recording.has_value()) << error.line << ": " << error.reason;
  // Every click, the checkpoints after frames 59 to 299 and 359, and the end.
  EXPECT_EQ(recording->entries.size(), 312u * 64 + 64 + 7);
}

// Special files are refused without blocking, and files that are not there
// or too large are refused with the file as a whole to blame.
TEST(RecordingFile, RefusesWhatIsNotARegularReadableFile) {
  support::ScratchDir dir("tolvane-replay-file");
  const std::string fifo = (dir.path() / "pipe.tolvane").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = (dir.path() / "big.tolvane").string();
  {
    std::ofstream out(big, std::ios::binary);
    out << kHeader;
    out.seekp(Replay::kLargestFile + 1);
    out << '\n';
  }
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {dir.path().string(), "a directory, not a regular file"},
      {fifo, "a named pipe, not a regular file"},
      {(dir.path() / "missing.tolvane").string(), "No such file"},
      {big, "too large for a recording"},
      // A regular file whose first read fails (EIO): a read error, not an
      // empty or a cut-off recording.
      {"/proc/self/mem", "cannot read it: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ReadError error;
    EXPECT_FALSE(Replay::Read(c.path, error).has_value());
    EXPECT_EQ(error.line, 0);
    EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
  }
}

// The writer keeps its lines until a second has passed, then writes them
// whole; what it wrote reads back as it was given; an existing file is
// never opened for writing.
TEST(RecordingFile, WriterFlushesEverySecondAndReadsBack) {
  support::ScratchDir dir("tolvane-replay-file");
  const std::string path = (dir.path() / "game.tolvane").string();
  std::FILE* file = Platform::CreateNewFile(path);
  ASSERT_NE(file, nullptr);
  std::vector<Entry> entries;
  {
    Replay::Writer writer(file, path);
    EXPECT_EQ(Contents(path), kHeader);
    Entry move{Entry::Kind::kInput, {Input::Kind::kMove, 799, 0}, 4, 0, {}};
    Entry left{Entry::Kind::kInput, {Input::Kind::kLeft, 0, 0}, 4, 0, {}};
    Entry check{Entry::Kind::kCheck, {}, 59, 0, {1, 0x8000000000000001ull}};
    Entry end{Entry::Kind::kEnd, {}, 59, 0, {}};
    entries = {move, left, check};
    for (const Entry& e : entries) writer.Add(e);
    writer.FlushIfDue(5000);
    writer.FlushIfDue(5999);
    EXPECT_EQ(Contents(path), kHeader) << "flushed before a second had passed";
    writer.FlushIfDue(6000);
    EXPECT_EQ(Contents(path), kHeader + "4 move 799 0\n4 left\n59 check 1 8000000000000001\n");
    writer.Add(end);
    entries.push_back(end);
    EXPECT_EQ(writer.Close(), "");
  }
  ReadError error;
  const auto recording = Replay::Read(path, error);
  ASSERT_TRUE(recording.has_value()) << error.reason;
  ASSERT_EQ(recording->entries.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(Replay::Line(recording->entries[i]), Replay::Line(entries[i])) << "entry " << i;
    EXPECT_EQ(recording->entries[i].line, static_cast<int>(i) + 2);
  }

  const std::string before = Contents(path);
  errno = 0;
  EXPECT_EQ(Platform::CreateNewFile(path), nullptr);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(Contents(path), before) << "the existing file was changed";
}

}  // namespace
