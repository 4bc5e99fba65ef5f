// On the desktop: what the process needs before anything opens a file or
// SDL starts.
#include "platform/platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace Platform {

namespace {

// A launcher may start the game with stdin, stdout or stderr closed. The
// next file opened would take that descriptor, and with stderr gone the X
// connection would: every message would then be written into the display's
// stream. So each closed one is opened on /dev/null before anything else
// opens a file. They are taken in order, so open() returns the one missing.
void OpenClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

// When SDL_VIDEODRIVER chooses no driver, the text-art driver that classic
// SDL may fall back on ("caca", drawing through libcaca, which otherwise
// picks the terminal through ncurses or S-Lang) is given libcaca's "null"
// output, which draws nowhere. NoDisplayMessage refuses that driver anyway,
// and meanwhile it would have taken over the terminal (its alternate screen
// and its title) and wiped the one line with them as SDL shut it down.
void QuietFallbackDrivers() {
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen != nullptr && *chosen != '\0') return;
  setenv("CACA_DRIVER", "null", 1);
}

}  // namespace

void Prepare() {
  OpenClosedStandardDescriptors();
  QuietFallbackDrivers();
}

}  // namespace Platform
