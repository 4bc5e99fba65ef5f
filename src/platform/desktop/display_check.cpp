// On the desktop: whether the window can be seen, and a prompt end when the
// display goes away.
#include "platform/platform.h"

#include <SDL.h>

// Xlib's types and error codes only: its calls go through the copy of Xlib
// already in the process.
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Platform {

namespace {

// Drivers that show a person nothing: text art in the terminal (classic SDL
// falls back on these), or pixels kept in memory (the SDL2-based layer's).
// Without a display SDL falls back on them, and the game would run unseen.
const char* const kUnseenDrivers[] = {"aalib", "caca", "dummy", "offscreen"};

// Xlib calls this when the connection breaks, and ends the process itself
// if it returns. Nothing of SDL's may run after it: every exit handler
// would talk to the dead display.
int LostConnection(Display* /*display*/) {
  static const char kMessage[] = "tolvane: lost the connection to the display\n";
  ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  (void)ignored;
  _exit(1);
}

using ErrorHandler = int (*)(Display*, XErrorEvent*);
ErrorHandler earlierErrorHandler = nullptr;

// xkill closes our connection, but the server may first answer a request
// for our window, already destroyed, with an error. An error that reaches
// here ends the process whatever we do (SDL passes on all but its own to
// Xlib's handler, which prints it and calls exit()), so one about a window
// or a drawable, which can only be ours, ends it as the lost connection
// does. Any other goes on as before.
int ErrorOnLostWindow(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return LostConnection(display);
  return earlierErrorHandler != nullptr ? earlierErrorHandler(display, error) : 0;
}

}  // namespace

std::string NoDisplayMessage() {
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen != nullptr && *chosen != '\0') return "";
  char name[32] = "";
  if (SDL_VideoDriverName(name, sizeof name) == nullptr) return "";
  for (const char* unseen : kUnseenDrivers) {
    if (std::strcmp(name, unseen) != 0) continue;
    const char* display = std::getenv("DISPLAY");
    const std::string where = display == nullptr || *display == '\0'
                                  ? std::string("DISPLAY is not set")
                                  : std::string("DISPLAY ") + display + " cannot be opened";
    return std::string("tolvane: no display to open the window on (") + where + ", and SDL found only its \"" +
           name + "\" video driver, which shows no window); start it in a desktop session, or choose a driver "
           "with SDL_VIDEODRIVER";
  }
  return "";
}

// Xlib's own handler calls exit(), whose exit handlers (SDL_Quit among them)
// then talk to the dead connection; on the SDL2-based layer that spins for
// ever. Nothing happens when the window is not on X.
void ExitOnLostDisplay() {
  char name[32] = "";
  if (SDL_VideoDriverName(name, sizeof name) == nullptr || std::strcmp(name, "x11") != 0) return;
  // SDL loads Xlib itself, the SDL2-based layer only at run time; the copy
  // already in the process is the one that holds SDL's connection.
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  using IOErrorHandler = int (*)(Display*);
  using SetIOErrorHandler = IOErrorHandler (*)(IOErrorHandler);
  using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
  const auto setIO = reinterpret_cast<SetIOErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
  if (setIO != nullptr) setIO(LostConnection);
  const auto set = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"));
  if (set != nullptr) earlierErrorHandler = set(ErrorOnLostWindow);
  dlclose(xlib);  // only drops the count taken above: Xlib stays loaded
}

}  // namespace Platform
