// A recording's file: its lines, read whole and checked before a frame is
// played, and written a line at a time as a game is recorded.
#include "replay/replay_file.h"

#include "platform/platform.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace Replay {

namespace {

// A number of a line: decimal digits only, up to the largest int.
enum class Number { kRead, kNotANumber, kTooLarge };

// Every character is checked before the value is built, so a long token with a letter in it is
// "not a number" rather than "too large". A sign is refused and leading zeros are accepted: "007"
// reads as 7. `value` is set only with kRead.
Number ReadNumber(const std::string& token, int& value) {
  if (token.empty()) return Number::kNotANumber;
  for (char c : token) {
    if (c < '0' || c > '9') return Number::kNotANumber;
  }
  long long n = 0;
  for (char c : token) {
    n = n * 10 + (c - '0');
    // Tested after each digit, so n is at most INT_MAX before the next one and the multiplication
    // cannot overflow a long long, however long the token.
    if (n > INT_MAX) return Number::kTooLarge;
  }
  value = static_cast<int>(n);
  return Number::kRead;
}

// Takes just the form Line writes: 16 digits, padded with zeros, in lower case. Sixteen digits of
// four bits fill the 64 bits exactly, so no shift loses a digit. On failure `value` may hold part
// of the hash and must not be used.
bool ReadHash(const std::string& token, std::uint64_t& value) {
  if (token.size() != 16) return false;
  value = 0;
  for (char c : token) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return true;
}

// The words of a line, split at single spaces; an empty word (two spaces, a
// space at either end) makes the line garbage.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
  words.clear();
  std::size_t at = 0;
  while (true) {
    const std::size_t space = line.find(' ', at);
    words.push_back(line.substr(at, space == std::string::npos ? std::string::npos : space - at));
    if (words.back().empty()) return false;
    if (space == std::string::npos) return true;
    // After a trailing space `at` equals the line's length; substr then gives an empty word, and
    // the next pass refuses the line.
    at = space + 1;
  }
}

// A line quoted in a message, shortened: the rest of a long line says nothing more.
std::string Quote(const std::string& line) {
  return "\"" + (line.size() > 40 ? line.substr(0, 40) + "..." : line) + "\"";
}

// Bytes above 0x7E are refused whether char is signed or not: as negative values they fall below
// 0x20. Tabs and control characters go too, so Take never quotes them in a message.
bool Printable(const std::string& line) {
  for (char c : line) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// The file's word for each kind of input it has a line for, and whether
// the line gives the pointer's pixel after it.
struct InputWord {
  Input::Kind kind;
  const char* word;
  bool point;
};
constexpr InputWord kInputWords[] = {
    {Input::Kind::kMove, "move", true},
    {Input::Kind::kLeft, "left", false},
    {Input::Kind::kRight, "right", false},
};

const InputWord* WordOf(Input::Kind kind) {
  for (const InputWord& word : kInputWords) {
    if (word.kind == kind) return &word;
  }
  return nullptr;
}

const InputWord* WordNamed(const std::string& name) {
  for (const InputWord& word : kInputWords) {
    if (name == word.word) return &word;
  }
  return nullptr;
}

// Checks one line after the first and the order it comes in.
class LineReader {
public:
  std::optional<Entry> Take(const std::string& line, int number, std::string& reason) {
    std::vector<std::string> words;
    if (!Printable(line) || !SplitWords(line, words) || words.size() < 2) {
      reason = "not a line of a recording: " + (Printable(line) ? Quote(line) : "it holds bytes that are not text");
      return std::nullopt;
    }
    Entry entry{};
    entry.line = number;
    const std::string& kind = words[1];
    const InputWord* input = WordNamed(kind);
    std::size_t wanted;
    if (input != nullptr) {
      entry.kind = Entry::Kind::kInput, entry.input.kind = input->kind, wanted = input->point ? 4 : 2;
    } else if (kind == "check") {
      entry.kind = Entry::Kind::kCheck, wanted = 4;
    } else if (kind == "end") {
      entry.kind = Entry::Kind::kEnd, wanted = 2;
    } else {
      reason = "not a line of a recording: " + Quote(line);
      return std::nullopt;
    }
    if (words.size() != wanted) {
      reason = "a \"" + kind + "\" line with " + (words.size() < wanted ? "too few" : "too many") +
               " words: " + Quote(line);
      return std::nullopt;
    }
    if (!ReadField(words[0], entry.frame, "frame number", reason)) return std::nullopt;
    if (input != nullptr && input->point) {
      int x = 0, y = 0;
      if (!ReadField(words[2], x, "x", reason) || !ReadField(words[3], y, "y", reason)) return std::nullopt;
      if (x >= kWindowWidth || y >= kWindowHeight) {
        reason = "the pointer at (" + words[2] + ", " + words[3] + ") lies outside the " +
                 std::to_string(kWindowWidth) + "x" + std::to_string(kWindowHeight) + " window";
        return std::nullopt;
      }
      entry.input.x = static_cast<std::uint16_t>(x);
      entry.input.y = static_cast<std::uint16_t>(y);
    }
    if (entry.kind == Entry::Kind::kCheck) {
      if (!ReadField(words[2], entry.check.count, "ball count", reason)) return std::nullopt;
      if (!ReadHash(words[3], entry.check.hash)) {
        reason = "the checkpoint's hash " + Quote(words[3]) + " is not 16 lower-case hexadecimal digits";
        return std::nullopt;
      }
    }
    if (!InOrder(entry, reason)) return std::nullopt;
    return entry;
  }

  bool ended() const { return ended_; }
  int lastCheck() const { return lastCheck_; }

private:
  // `what` names the field in the message, so one function serves the frame number, the
  // coordinates and the ball count.
  static bool ReadField(const std::string& word, int& value, const char* what, std::string& reason) {
    switch (ReadNumber(word, value)) {
      case Number::kRead:
        return true;
      case Number::kNotANumber:
        reason = std::string("the ") + what + " " + Quote(word) + " is not a whole number of digits";
        return false;
      case Number::kTooLarge:
        reason = std::string("the ") + what + " " + Quote(word) + " is past the largest a recording holds (" +
                 std::to_string(INT_MAX) + ")";
        return false;
    }
    return false;
  }

  // The lines run in frame order; in a frame its inputs come first, then its
  // checkpoint, then the end; a checkpoint comes at least every 60 frames.
  bool InOrder(const Entry& entry, std::string& reason) {
    const std::string frame = std::to_string(entry.frame);
    if (ended_) {
      reason = "a line after the end line";
      return false;
    }
    if (entry.frame < frame_) {
      reason = "frame " + frame + " comes after frame " + std::to_string(frame_) + ": the frames go back";
      return false;
    }
    if (entry.frame > lastCheck_ + kCheckpointEvery) {
      reason = "frame " + frame + " is more than " + std::to_string(kCheckpointEvery) +
               " frames past the last checkpoint (" +
               (lastCheck_ < 0 ? std::string("none yet") : "frame " + std::to_string(lastCheck_)) + ")";
      return false;
    }
    if (entry.frame != frame_) presses_ = 0;
    frame_ = entry.frame;
    switch (entry.kind) {
      case Entry::Kind::kInput: {
        if (entry.frame == lastCheck_) {
          reason = "an input of frame " + frame + " after that frame's checkpoint";
          return false;
        }
        const bool left = entry.input.kind == Input::Kind::kLeft;
        if (!left && entry.input.kind != Input::Kind::kRight) return true;
        // What one frame and the whole game may ask of the player is
        // bounded as the recorder bounds it (Limits).
        if (++presses_ > kMostPressesInAFrame) {
          reason = PastTheLimit(Limit::kPressesInAFrame, entry.frame);
          return false;
        }
        if (!left) possibleBalls_ = 0;
        if (left && ++possibleBalls_ > kMostBalls) {
          reason = PastTheLimit(Limit::kBalls, entry.frame);
          return false;
        }
        return true;
      }
      case Entry::Kind::kCheck:
        if (entry.frame == lastCheck_) {
          reason = "a second checkpoint of frame " + frame;
          return false;
        }
        // A right click clears every ball, and each left click makes at most one.
        if (entry.check.count > possibleBalls_) {
          reason = "a checkpoint of " + std::to_string(entry.check.count) + " balls where the clicks before it make at most " +
                   std::to_string(possibleBalls_);
          return false;
        }
        lastCheck_ = entry.frame;
        return true;
      case Entry::Kind::kEnd:
        if (entry.frame != lastCheck_) {
          reason = "the end after frame " + frame + " without a checkpoint of that frame before it";
          return false;
        }
        ended_ = true;
        return true;
    }
    return false;
  }

  int frame_ = 0;
  int lastCheck_ = -1;
  int presses_ = 0;  // in frame_
  int possibleBalls_ = 0;
  bool ended_ = false;
};

std::optional<Recording> Fail(ReadError& error, int line, std::string reason) {
  error.line = line;
  error.reason = std::move(reason);
  return std::nullopt;
}

}  // namespace

std::string PastTheLimit(Limit limit, int frame) {
  const std::string in = "frame " + std::to_string(frame);
  switch (limit) {
    case Limit::kPressesInAFrame:
      return in + " has more than " + std::to_string(kMostPressesInAFrame) +
             " presses of a button, more than a recording holds in one frame";
    case Limit::kBalls:
      return "a left click in " + in + " would make more than " + std::to_string(kMostBalls) +
             " balls at once, more than a recording holds";
  }
  return "";
}

std::string Describe(const std::string& path, const ReadError& error) {
  std::string text = "tolvane: " + path;
  if (error.line > 0) text += ", line " + std::to_string(error.line);
  return text + ": " + error.reason;
}

std::optional<Recording> Parse(const std::string& text, ReadError& error) {
  if (text.empty()) return Fail(error, 0, "the file is empty, not a recording");
  Recording recording;
  // One entry a line, made room for at once: a vector that doubles as it
  // fills would hold up to three times as much while it moves.
  recording.entries.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
  LineReader reader;
  int number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    ++number;
    const std::size_t newline = text.find('\n', at);
    // A line without its newline was cut off as it was written.
    if (newline == std::string::npos) return Fail(error, number, "the line is cut off (it has no newline at its end)");
    std::string line = text.substr(at, newline - at);
    at = newline + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a file that went through a Windows editor
    if (number == 1) {
      const std::string name = std::string(kFormatName) + " ";
      const std::string wanted = name + std::to_string(kFormatVersion);
      int version = 0;
      if (line.compare(0, name.size(), name) != 0 || ReadNumber(line.substr(name.size()), version) == Number::kNotANumber) {
        return Fail(error, 1, "not a Tolvane recording: its first line should be \"" + wanted + "\"");
      }
      if (line != wanted) {
        return Fail(error, 1, "a recording of format version " + Quote(line.substr(name.size())) +
                                  ", which this version of Tolvane cannot read (it reads version " +
                                  std::to_string(kFormatVersion) + ")");
      }
      continue;
    }
    // Blank lines at the end, as an editor may leave, are no part of it.
    if (line.empty()) {
      if (text.find_first_not_of("\r\n", at) == std::string::npos) break;
      return Fail(error, number, "a blank line, where a recording has none but at its end");
    }
    std::string reason;
    std::optional<Entry> entry = reader.Take(line, number, reason);
    if (!entry) return Fail(error, number, reason);
    recording.entries.push_back(*entry);
  }
  recording.ended = reader.ended();
  if (reader.lastCheck() < 0) {
    return Fail(error, number, "the recording stops before its first checkpoint: there is nothing to check");
  }
  // A recording cut short is played up to its last checkpoint: what came
  // after it cannot be checked.
  recording.frames = reader.lastCheck() + 1;
  while (!recording.entries.empty() && recording.entries.back().kind != Entry::Kind::kCheck &&
         recording.entries.back().kind != Entry::Kind::kEnd) {
    recording.entries.pop_back();
  }
  return recording;
}

std::optional<Recording> Read(const std::string& path, ReadError& error) {
  SDL_RWops* file = Platform::OpenFile(path);
  if (file == nullptr) return Fail(error, 0, std::string("cannot read it: ") + SDL_GetError());
  const std::string tooLarge =
      "the file is larger than " + std::to_string(kLargestFile / (1024 * 1024)) + " MiB, too large for a recording";
  // A file that tells its size is refused by it unread, and read into room
  // made for it once; one that grows as it is read is stopped at the limit.
  std::string text;
  const int size = SDL_RWseek(file, 0, RW_SEEK_END);
  if (size > kLargestFile) {
    SDL_RWclose(file);
    return Fail(error, 0, tooLarge);
  }
  if (size > 0) text.reserve(static_cast<std::size_t>(size) + 1);
  SDL_RWseek(file, 0, RW_SEEK_SET);
  char block[65536];
  while (true) {
    // SDL says nothing read both at the end and on a failure, which only
    // its error tells apart.
    SDL_ClearError();
    const int got = SDL_RWread(file, block, 1, sizeof block);
    if (got <= 0) {
      const std::string failure = SDL_GetError();
      if (got < 0 || !failure.empty()) {
        SDL_RWclose(file);
        return Fail(error, 0, "cannot read it: " + (failure.empty() ? std::string("the read failed") : failure) +
                                  " after " + std::to_string(text.size()) + " bytes");
      }
      break;
    }
    text.append(block, static_cast<std::size_t>(got));
    if (static_cast<long>(text.size()) > kLargestFile) {
      SDL_RWclose(file);
      return Fail(error, 0, tooLarge);
    }
  }
  SDL_RWclose(file);
  return Parse(text, error);
}

std::string HeaderLine() { return std::string(kFormatName) + " " + std::to_string(kFormatVersion) + "\n"; }

bool Records(Input::Kind kind) { return WordOf(kind) != nullptr; }

std::string Line(const Entry& entry) {
  char text[96];
  switch (entry.kind) {
    case Entry::Kind::kInput: {
      const InputWord* word = WordOf(entry.input.kind);
      if (word == nullptr) return "";  // the file has no line for it
      if (word->point) {
        std::snprintf(text, sizeof text, "%d %s %d %d\n", entry.frame, word->word, entry.input.x, entry.input.y);
      } else {
        std::snprintf(text, sizeof text, "%d %s\n", entry.frame, word->word);
      }
      break;
    }
    case Entry::Kind::kCheck:
      std::snprintf(text, sizeof text, "%d check %d %016llx\n", entry.frame, entry.check.count,
                    static_cast<unsigned long long>(entry.check.hash));
      break;
    case Entry::Kind::kEnd:
      std::snprintf(text, sizeof text, "%d end\n", entry.frame);
      break;
  }
  return text;
}

// Takes over `file`, which must be open and not yet used: setvbuf has to come before any other
// operation on the stream. Close gives it up.
Writer::Writer(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {
  // Unbuffered: each flush is one write of whole lines, so a kill cannot
  // leave half a line behind.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  // The header goes out at once, not with the first flush that falls due, so the file can be told
  // for a recording from the start.
  kept_ = HeaderLine();
  Flush();
}

// Drops the message Close returns; to show a failure, call Close before the writer goes. Closing
// twice does no harm.
Writer::~Writer() { Close(); }

// Only memory grows here; the text reaches the file at the next Flush.
void Writer::Add(const Entry& entry) { kept_ += Line(entry); }

// The first call only starts the clock, as `now` may begin at any reading: after a first call at
// 5000, one at 5999 writes nothing and one at 6000 flushes.
void Writer::FlushIfDue(int now) {
  if (!started_) {
    started_ = true;
    lastFlush_ = now;
  }
  if (now - lastFlush_ < 1000) return;
  lastFlush_ = now;
  Flush();
}

bool Writer::Flush() {
  if (file_ == nullptr || kept_.empty()) return true;
  // Cleared so that an error left by some earlier call is not blamed on this write; if the write
  // fails without setting errno, EIO stands in.
  errno = 0;
  const bool written = std::fwrite(kept_.data(), 1, kept_.size(), file_) == kept_.size() && std::fflush(file_) == 0;
  if (!written && failure_ == 0) failure_ = errno != 0 ? errno : EIO;
  // Cleared after a failure too, so lines partly written are not written again. The first failure
  // stays in failure_ until Close reports it.
  kept_.clear();
  return written;
}

// Returns the message for the first failure of any flush or of the close itself, or nothing. A
// later call finds file_ null and returns nothing, even if the first reported a failure.
std::string Writer::Close() {
  if (file_ == nullptr) return "";
  Flush();
  if (std::fclose(file_) != 0 && failure_ == 0) failure_ = errno != 0 ? errno : EIO;
  // Set even when fclose failed: the stream may not be used again either way.
  file_ = nullptr;
  if (failure_ == 0) return "";
  return "tolvane: cannot write the recording " + path_ + ": " + std::strerror(failure_);
}

}  // namespace Replay
