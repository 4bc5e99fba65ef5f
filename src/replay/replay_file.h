// A recording's file: its lines, read whole and checked before a frame is
// played, and written a line at a time as a game is recorded.
// docs/replays.md describes the format.
#ifndef TOLVANE_REPLAY_FILE_H
#define TOLVANE_REPLAY_FILE_H

#include "input/input.h"
#include "replay/checkpoint.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace Replay {

// The first line of every recording of this version.
constexpr const char* kFormatName = "tolvane-replay";
constexpr int kFormatVersion = 1;
// A checkpoint after every 60th frame (frames 59, 119, ...) and after the last.
constexpr int kCheckpointEvery = 60;
// Recorded pointer positions lie in the window.
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
// Larger files are refused unread: a day of busy play is a few megabytes.
constexpr long kLargestFile = 16L * 1024 * 1024;
// The most presses of a button a recording holds in one frame: as many
// clicks, press and release, as SDL's event queue holds at once (128
// events). A person makes a few in a frame at most, and a frame handles what
// came while the one before ran: even a game stopped for a few seconds while
// someone clicked on gathers fewer. Balls dropped in one frame at one point
// never part, and each frame's pass compares every two of them: this bounds
// that work too.
constexpr int kMostPressesInAFrame = 64;
// The most balls a recording holds at once: left clicks since the last right
// click. Each ball keeps its own copy of its image, about 4 KB, so this many
// take about 80 MB, which a phone's page and a 32-bit WebAssembly memory
// hold with room to spare; it is twice the largest heap the game is tuned for.
constexpr int kMostBalls = 20000;

// One line after the first: an input handled in frame `frame` (counted from
// 0), a checkpoint taken after that frame, or the end of the game after it.
// Kept small: a recording read holds one for every line of its file.
struct Entry {
  enum class Kind : std::uint8_t { kInput, kCheck, kEnd };
  Kind kind;
  Input input{};     // kInput: one the file records (Records)
  int frame = 0;
  int line = 0;      // its line in the file, once read
  Checkpoint check;  // kCheck
};

// Whether the file has a line for inputs of this kind: the pointer's moves
// and the button presses. The end of the game has a line of its own, and a
// replay's keys change no frame.
bool Records(Input::Kind kind);

// A whole recording, in file order.
struct Recording {
  std::vector<Entry> entries;
  // It has its end line; a recording without one was cut short, and only
  // its frames up to its last checkpoint are played.
  bool ended = false;
  // How many frames are played: through the end line's frame, or through
  // the last checkpoint's.
  int frames = 0;
};

// Why a file is not a recording this program can play, and on which line
// (0 when the fault is the file's as a whole).
struct ReadError {
  int line = 0;
  std::string reason;
};

// The limits above that a game can pass, which the reader refuses and the
// recorder stops at; and what passing one in `frame` means, in words that
// follow a file's name.
enum class Limit { kPressesInAFrame, kBalls };
std::string PastTheLimit(Limit limit, int frame);

// The line that says so: the program, the file, the line and the reason.
std::string Describe(const std::string& path, const ReadError& error);

// The text of a recording, checked whole; nothing, with `error` filled in,
// when any line of it is wrong.
std::optional<Recording> Parse(const std::string& text, ReadError& error);
// The same for a file, opened without ever blocking, regular files only.
std::optional<Recording> Read(const std::string& path, ReadError& error);

// The lines of the format, each with its newline.
std::string HeaderLine();
std::string Line(const Entry& entry);

// Writes a recording as it is made. Lines are kept until the next flush and
// then written whole, at least once a second, so that a killed game leaves a
// file of whole lines that lacks at most its last second.
class Writer {
public:
  // Takes `file` (from Platform::CreateNewFile) and writes the first line.
  Writer(std::FILE* file, std::string path);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Add(const Entry& entry);
  // Writes what is kept when a second has passed since the last flush, by
  // the clock's reading `now` in milliseconds.
  void FlushIfDue(int now);
  // Writes what is kept now; false when the write failed (Close says why).
  bool Flush();
  // Writes what is kept and closes the file; says why not, in one line,
  // when that failed (a full disk). Idempotent.
  std::string Close();

private:
  std::FILE* file_;
  std::string path_;
  std::string kept_;
  int lastFlush_ = 0;
  bool started_ = false;
  int failure_ = 0;  // errno of the first failed write
};

}  // namespace Replay

#endif
