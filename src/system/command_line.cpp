// The command line: `--help` and `--version` are answered before SDL starts.
#include "system/command_line.h"

#include <cerrno>
#include <cstring>

#ifndef TOLVANE_VERSION
#error "TOLVANE_VERSION must be defined by the build (the project's version)"
#endif

namespace CommandLine {

std::string Usage() {
  return "Usage: tolvane [--help | --version]\n"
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
         "Any other argument is ignored.\n"
         "\n"
         "Files: the game reads images/background.png, images/ball.png,\n"
         "images/cursor.png, images/icon-64.png (the window's icon) and\n"
         "Fonts/IMPACT.TTF relative to its working directory. The installed\n"
         "`tolvane` command starts it in its data directory, share/games/tolvane\n"
         "under the install prefix (/usr/share/games/tolvane from the package).\n"
         "\n"
         "Environment:\n"
         "  DISPLAY           the X display the window opens on\n"
         "  SDL_VIDEODRIVER   SDL's video driver (x11 by default; dummy shows nothing)\n"
         "  SDL_AUDIODRIVER   SDL's audio driver; the game plays no sound, so dummy\n"
         "                    is fine where there is no sound device\n"
         "  LD_LIBRARY_PATH   may select another SDL 1.2, such as sdl12-compat\n"
         "\n"
         "Exit status: 0 when the game is quit; 1, with one line on standard error,\n"
         "when SDL, the window, the display or one of the files above fails.\n"
         "See tolvane(6).\n";
}

std::string Version() { return std::string("tolvane ") + TOLVANE_VERSION + "\n"; }

std::optional<int> Answer(int argc, char** argv, std::FILE* out) {
  for (int i = 1; i < argc; ++i) {
    const bool help = std::strcmp(argv[i], "--help") == 0;
    if (!help && std::strcmp(argv[i], "--version") != 0) continue;
    const std::string text = help ? Usage() : Version();
    // A full disk or a closed pipe must not pass for an answer.
    errno = 0;
    const bool written = std::fputs(text.c_str(), out) >= 0 && std::fflush(out) == 0;
    if (written) return 0;
    std::fprintf(stderr, "tolvane: cannot write the %s: %s\n", help ? "help" : "version",
                 errno != 0 ? std::strerror(errno) : "write error");
    return 1;
  }
  return std::nullopt;
}

}  // namespace CommandLine
