// Fuzz target: a recording read as `tolvane --verify` and `--replay` read it, through Replay::Read, and played.
//
// The input is written to a scratch file and read the whole way: the
// non-blocking open, the size limit, and every line checked. A refusal must
// be one line naming the file, with a line number within the file where one
// is given; a recording must write back, line for line, as what was read,
// and hold what the player relies on: frames in order, at most 60 between
// checkpoints, pointers inside the window.
//
// A recording read is then played as --verify plays it: SDL's dummy video
// driver, the player handing its inputs to the program's own frame, unpaced,
// with no ball drawn, from no balls and the pointer at (0, 0). Two things
// differ. It plays on past a checkpoint that differs, as --replay and the
// page do (a fuzzed checkpoint all but never matches, and --verify would stop
// there); and it plays at most kFramesPlayed frames, so that a long recording
// costs the fuzzer no more than a short one. What a file can ask of the
// player within those frames is what the reader's limits bound: a recording
// that is cheap to read but dear to play is a finding, as the slow input it
// is (libFuzzer's -timeout, which scripts/test.sh counts as a failure here).
//
// After every frame played: the frame was handed at most
// Replay::kMostPressesInAFrame presses; the balls are the left clicks since
// the last right click (every click makes a ball, only a right click takes
// any), at most Replay::kMostBalls; and a checkpoint whose count is not that
// many is one the player found to differ, the first such naming its frame
// and line. At the end, the verdict is one line naming the file.
#include "Graphics.h"
#include "Text.h"
#include "ball.h"
#include "frame.h"
#include "fuzz_support.h"
#include "mouse.h"
#include "pass/ball_pass.h"
#include "replay/player.h"
#include "replay/replay_file.h"
#include "shared/draw_nothing.h"
#include "support/scratch.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Enough frames for the most balls a recording holds to come at the most
// presses a frame holds (313 frames at 64) and to be played for a second
// more; few enough that the fuzzer still runs over a thousand recordings a
// second (tests/fuzz/README.md has the figures).
constexpr int kFramesPlayed = Replay::kMostBalls / Replay::kMostPressesInAFrame + 1 + Replay::kCheckpointEvery;

// The pointer, loaded once; each recording starts it at (0, 0).
Mouse* cursor = nullptr;

// A number's digits without the zeros before them: "007" reads as 7 and is
// written back as "7".
std::string WithoutLeadingZeros(const std::string& word) {
  const std::size_t first = word.find_first_not_of('0');
  return first == std::string::npos ? "0" : word.substr(first);
}

// The text a recording read from `text` is written back as: the first line
// as the writer writes it, each line without the carriage return a Windows
// editor may have added, each number (the frame, a move's x and y, a
// checkpoint's count; not its hash, whose 16 digits stay) without zeros
// before its digits, and nothing after the last line kept (a recording cut
// short loses the inputs after its last checkpoint).
std::string AsWritten(const std::string& text, const Replay::Recording& recording) {
  std::string written = Replay::HeaderLine();
  const int last = recording.entries.empty() ? 0 : recording.entries.back().line;
  std::size_t at = text.find('\n') + 1;
  for (int number = 2; number <= last; ++number) {
    const std::size_t newline = text.find('\n', at);
    std::string line = text.substr(at, newline - at);
    at = newline + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> words;
    for (std::size_t from = 0;;) {
      const std::size_t space = line.find(' ', from);
      words.push_back(line.substr(from, space == std::string::npos ? std::string::npos : space - from));
      if (space == std::string::npos) break;
      from = space + 1;
    }
    words[0] = WithoutLeadingZeros(words[0]);
    if (words[1] == "move") words[2] = WithoutLeadingZeros(words[2]), words[3] = WithoutLeadingZeros(words[3]);
    if (words[1] == "check") words[2] = WithoutLeadingZeros(words[2]);
    for (std::size_t i = 0; i < words.size(); ++i) written += (i == 0 ? "" : " ") + words[i];
    written += '\n';
  }
  return written;
}

// What the reader promises of every recording it accepts.
void RequireReadable(const Replay::Recording& recording, const std::string& text) {
  int frame = 0, lastCheck = -1;
  for (const Replay::Entry& entry : recording.entries) {
    fuzz::Require(entry.frame >= frame, "frames go back in an accepted recording");
    fuzz::Require(entry.frame <= lastCheck + Replay::kCheckpointEvery, "a gap past 60 frames was accepted");
    fuzz::Require(entry.input.x < Replay::kWindowWidth && entry.input.y < Replay::kWindowHeight,
                  "a pointer outside the window was accepted");
    frame = entry.frame;
    if (entry.kind == Replay::Entry::Kind::kCheck) lastCheck = entry.frame;
  }
  fuzz::Require(lastCheck >= 0 && recording.frames == lastCheck + 1, "frames to play do not end at the last checkpoint");
  // Written back, the entries are the lines read.
  std::string written = Replay::HeaderLine();
  for (const Replay::Entry& entry : recording.entries) written += Replay::Line(entry);
  fuzz::Require(written == AsWritten(text, recording), "an accepted recording does not write back as it was read");
}

// Plays the first kFramesPlayed frames of `recording`, checking each frame's
// outcome against what its lines ask; returns the player.
Replay::Player Play(const Replay::Recording& recording) {
  Replay::Player player(recording);
  DrawNothing nothing;
  bool Running = true;
  const std::vector<Replay::Entry>& entries = recording.entries;
  std::size_t next = 0;
  long balls = 0;
  const int frames = std::min(recording.frames, kFramesPlayed);
  for (int frame = 0; frame < frames; ++frame) {
    // What this frame's lines ask of it.
    long presses = 0;
    const Replay::Entry* check = nullptr;
    for (; next < entries.size() && entries[next].frame == frame; ++next) {
      const Replay::Entry& entry = entries[next];
      if (entry.kind == Replay::Entry::Kind::kCheck) check = &entry;
      if (entry.kind != Replay::Entry::Kind::kInput) continue;
      if (entry.input.kind == Input::Kind::kLeft) ++presses, ++balls;
      if (entry.input.kind == Input::Kind::kRight) ++presses, balls = 0;
    }
    const bool differedBefore = player.mismatch().has_value();
    Inputs inputs;
    player.Take(inputs);
    RunFrame(inputs, cursor, Running, BallWork{BallPass, nothing});
    player.FrameDone();

    // The frame's outcome, once it is played: a frame that asks more than
    // the limits allow fails here if it was played in time, and as the
    // slow input it is if not.
    const std::string in = "frame " + std::to_string(frame) + " of an accepted recording ";
    fuzz::Require(presses <= Replay::kMostPressesInAFrame,
                  in + "was handed " + std::to_string(presses) + " presses, more than " +
                      std::to_string(Replay::kMostPressesInAFrame));
    fuzz::Require(static_cast<long>(Ball::vBall.size()) == balls,
                  in + "ended with " + std::to_string(Ball::vBall.size()) + " balls; its clicks make " +
                      std::to_string(balls));
    fuzz::Require(balls <= Replay::kMostBalls,
                  in + "holds " + std::to_string(balls) + " balls, more than " + std::to_string(Replay::kMostBalls));
    if (check == nullptr) {
      fuzz::Require(player.mismatch().has_value() == differedBefore, in + "has no checkpoint, but one differed");
      continue;
    }
    if (check->check.count != balls) {
      fuzz::Require(player.mismatch().has_value(), in + "has a checkpoint of " + std::to_string(check->check.count) +
                                                       " balls after " + std::to_string(balls) + ", taken to match");
    }
    if (player.mismatch() && !differedBefore) {
      const Replay::Mismatch& first = *player.mismatch();
      fuzz::Require(first.frame == frame && first.line == check->line && first.expected == check->check &&
                        first.found.count == balls,
                    in + "differed at its checkpoint, but the player names line " + std::to_string(first.line) +
                        ", frame " + std::to_string(first.frame) + ", " + std::to_string(first.found.count) +
                        " balls");
    }
  }
  fuzz::Require(Running, "an accepted recording's inputs asked the game to quit");
  fuzz::Require(player.frame() == frames, "the player counts " + std::to_string(player.frame()) + " frames of " +
                                              std::to_string(frames) + " played");
  return player;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // What --verify starts before its first frame: the display on the dummy
  // driver, the fonts the count is drawn in, the background and the pointer,
  // from the tree's own files.
  fuzz::StartDisplay();
  const support::WorkingDirectory in_tree(TOLVANE_SOURCE_DIR);
  Text::Init();
  for (const auto& entry : Text::mFonts) fuzz::Require(entry.second != nullptr, "cannot open Fonts/IMPACT.TTF");
  Background = Graphics::LoadOrThrow("images/background.png");
  cursor = new Mouse();
  // Released at exit before SDL_ttf and SDL close (their handlers were
  // registered first), so that the leak check at exit finds only what an
  // input left behind.
  std::atexit([] {
    delete cursor;
    cursor = nullptr;
    SDL_FreeSurface(Background);
    Background = nullptr;
    Text::Quit();
  });
  return 0;
}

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
  RequireReadable(*recording, text);

  Ball::Delete();
  cursor->UpdateCoor(0, 0);
  {
    // Each click loads images/ball.png, as the program does, from the tree.
    const support::WorkingDirectory in_tree(TOLVANE_SOURCE_DIR);
    const Replay::Player player = Play(*recording);
    const std::string verdict = Replay::VerdictLine(player.verdict(), path);
    fuzz::Require(verdict.rfind("tolvane: " + path, 0) == 0, "verdict does not name the file: " + verdict);
    fuzz::Require(fuzz::IsOneLine(verdict), "verdict is not one line: " + verdict);
  }
  Ball::Delete();
  return 0;
}
