// The command line: `--help` and `--version` are answered before SDL starts;
// `--record`, `--verify` and `--replay` say what to do with a recording.
#include "system/command_line.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>

#ifndef TOLVANE_VERSION
#error "TOLVANE_VERSION must be defined by the build (the project's version)"
#endif

namespace CommandLine {

// Must be kept in step by hand with the options that Answer and ReadRequest accept: nothing
// derives one from the other.
std::string Usage() {
  return "Usage: tolvane [--help | --version]\n"
         "       tolvane [--record FILE | --replay FILE | --verify FILE...]\n"
         "       tolvane FILE.tolvane\n"
         "\n"
         "A small ball-physics toy in one 800x600 window: balls fall under gravity,\n"
         "bounce off the floor and the side walls and knock each other about.\n"
         "\n"
         "Controls:\n"
         "  left click        drop a ball at the pointer\n"
         "  right click       remove every ball\n"
         "  Escape            quit, as does closing the window\n"
         "\n"
         "Options:\n"
         "  --help            print this help and exit\n"
         "  --version         print the version and exit\n"
         "  --record FILE     play as usual and record the game in FILE, a new file\n"
         "                    (an existing file is never written over; name it\n"
         "                    NAME.tolvane)\n"
         "  --verify FILE...  play each recording FILE unpaced without a window and\n"
         "                    check every checkpoint in it: a line for each, that\n"
         "                    every checkpoint matched or which first differed\n"
         "  --replay FILE     play the recording FILE in the window at the game's pace;\n"
         "                    the mouse changes nothing. Space pauses and resumes, the\n"
         "                    right arrow steps one frame while paused, F plays to the\n"
         "                    end unpaced. The title says that it is a replay, and\n"
         "                    when it is paused; at the end, whether every\n"
         "                    checkpoint matched\n"
         "  FILE.tolvane      alone: the same as --replay FILE.tolvane (a recording\n"
         "                    dropped onto the program)\n"
         "Anything else is refused, with exit status 64.\n"
         "\n"
         "Files: the game reads images/background.png, images/ball.png,\n"
         "images/cursor.png, images/icon-64.png (the window's icon) and\n"
         "Fonts/IMPACT.TTF relative to its working directory. The installed\n"
         "`tolvane` command starts it in its data directory, share/games/tolvane\n"
         "under the install prefix (/usr/share/games/tolvane from the package).\n"
         "On Windows, where they are not in the working directory, tolvane.exe\n"
         "reads them from its own folder.\n"
         "\n"
         "Environment:\n"
         "  DISPLAY           the X display the window opens on\n"
         "  SDL_VIDEODRIVER   SDL's video driver (x11 by default; dummy shows nothing)\n"
         "  SDL_AUDIODRIVER   SDL's audio driver; the game plays no sound, so dummy\n"
         "                    is fine where there is no sound device\n"
         "  LD_LIBRARY_PATH   may select another SDL 1.2, such as sdl12-compat\n"
         "\n"
         "Exit status: 0 when the game is quit; 1, with one line on standard error,\n"
         "when SDL, the window, the display or one of the files above fails, or\n"
         "when a recording cannot be read or written; 2 when a recording played by\n"
         "--verify or --replay differs from the game at one of its checkpoints (with\n"
         "several files, 1 if any could not be checked, else 2 if any differed);\n"
         "64 when the command line is not understood.\n"
         "See tolvane(6).\n";
}

std::string Version() { return std::string("tolvane ") + TOLVANE_VERSION + "\n"; }

// Gives the exit status when the program has nothing more to do, or nothing when the game should
// go on. It looks for its two words anywhere on the line and checks nothing else, so "--record
// a.tolvane --help" prints the help and records nothing.
std::optional<int> Answer(int argc, char** argv, std::FILE* out) {
  for (int i = 1; i < argc; ++i) {
    const bool help = std::strcmp(argv[i], "--help") == 0;
    // The first of the two words decides: "--version --help" prints the version.
    if (!help && std::strcmp(argv[i], "--version") != 0) continue;
    const std::string text = help ? Usage() : Version();
    // A full disk or a closed pipe must not pass for an answer.
    errno = 0;
    // fputs may do no more than fill the stream's buffer, so a write error can first show at the
    // flush; without it, 0 could be returned for text that was not written.
    const bool written = std::fputs(text.c_str(), out) >= 0 && std::fflush(out) == 0;
    if (written) return 0;
    // A failed write need not set errno; the zero stored before the call marks that case, and a
    // plain phrase stands in for the reason.
    std::fprintf(stderr, "tolvane: cannot write the %s: %s\n", help ? "help" : "version",
                 errno != 0 ? std::strerror(errno) : "write error");
    return 1;
  }
  return std::nullopt;
}

namespace {

// Whether an argument ends in ".tolvane", in any case, with a name before it.
bool NamesARecording(const char* argument) {
  static const char kExtension[] = ".tolvane";
  // sizeof counts the closing null, hence the 1 taken off: the extension is 8 characters.
  const std::size_t length = std::strlen(argument), extension = sizeof kExtension - 1;
  // The bare ".tolvane" has length 8 and is refused here; this also keeps the index below from
  // going under zero.
  if (length <= extension) return false;
  for (std::size_t k = 0; k < extension; ++k) {
    // The cast matters: tolower is undefined for a negative char, which a byte of a non-ASCII name
    // can be. Only the argument is lowered, so kExtension must stay in lower case.
    if (std::tolower(static_cast<unsigned char>(argument[length - extension + k])) != kExtension[k]) return false;
  }
  return true;
}

}  // namespace

// Reads the arguments left to right and stops at the first that does not fit, with the reason in
// error. The mode and files read until then stay in the request: "--record a b" comes back with
// kRecord, a and an error. So a caller must look at error before the rest.
Request ReadRequest(int argc, char** argv) {
  static const struct {
    const char* option;
    Mode mode;
  } kOptions[] = {{"--record", Mode::kRecord}, {"--verify", Mode::kVerify}, {"--replay", Mode::kReplay}};
  static const std::string kSeeHelp = " (tolvane --help lists what it takes)";
  Request request;
  const char* option = nullptr;  // the recording option given
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // The whole word must match, so "--record=a" is not found here and ends as an unknown option.
    const auto known = std::find_if(std::begin(kOptions), std::end(kOptions),
                                    [&argument](const auto& o) { return argument == o.option; });
    if (known != std::end(kOptions)) {
      // One recording option a line, even the same one twice: "--verify a --verify b" is refused,
      // while "--verify a b" does it.
      if (option != nullptr) {
        request.error = "tolvane: " + argument + " cannot be given with " + option;
        return request;
      }
      // A name that begins with a dash is taken for an option, so that "--record --replay" does
      // not record into a file called "--replay". Such a file can still be given as "./-name".
      if (i + 1 >= argc || argv[i + 1][0] == '\0' || argv[i + 1][0] == '-') {
        request.error = "tolvane: " + argument + " needs the recording's file name after it";
        return request;
      }
      option = known->option;
      request.mode = known->mode;
      // The increment steps over the file name, so the loop does not meet it again as an argument
      // of its own.
      request.files.push_back(argv[++i]);
      // --verify checks every file named after it.
      while (request.mode == Mode::kVerify && i + 1 < argc && argv[i + 1][0] != '-' && argv[i + 1][0] != '\0') {
        request.files.push_back(argv[++i]);
      }
      continue;
    }
    // A lone "-" or an empty argument passes this test and is refused further down as neither an
    // option nor a recording.
    if (argument.size() > 1 && argument[0] == '-') {
      request.error = "tolvane: unknown option " + argument + kSeeHelp;
      return request;
    }
    // A recording named alone is played: what Explorer passes for a file
    // dropped onto the program, and what a desktop's "open with" passes.
    if (argc == 2 && NamesARecording(argv[1])) {
      // With argc at 2 this is the only argument, so no option came before it and the loop ends
      // after it.
      request.mode = Mode::kReplay;
      request.files.push_back(argument);
      continue;
    }
    // Reached by a second name after --record or --replay: in "--replay a b", a was taken with its
    // option and b is left over.
    if (option != nullptr) {
      request.error = std::string("tolvane: ") + option + " takes one recording; \"" + argument + "\" is one too many";
    } else if (NamesARecording(argv[i])) {
      request.error = "tolvane: \"" + argument + "\" is replayed when named alone; with other arguments, name it " +
                      "after --replay or --verify";
    } else {
      request.error = "tolvane: \"" + argument + "\" is not an option, nor a recording (NAME.tolvane)" + kSeeHelp;
    }
    return request;
  }
  // With no arguments the loop does not run, and the request goes back as it was constructed, with
  // no files or error added.
  return request;
}

}  // namespace CommandLine
