// On Windows: the console a person started the game from, the environment
// SDL reads, and the fatal message in a message box.
#include "platform/platform.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace Platform {

namespace {

bool Usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// A Windows program has no console of its own. Output a parent handed us (a
// pipe, a file, a console's handles) is already stdout's and stderr's; when
// there is none and the game was started from a console, `--help`,
// `--version` and the messages go to that console. Started from Explorer
// there is none, and they go nowhere.
void AttachParentConsole() {
  const bool out = Usable(GetStdHandle(STD_OUTPUT_HANDLE));
  const bool err = Usable(GetStdHandle(STD_ERROR_HANDLE));
  if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!out && std::freopen("CONOUT$", "w", stdout) != nullptr) std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (!err && std::freopen("CONOUT$", "w", stderr) != nullptr) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

}  // namespace

void Prepare() { AttachParentConsole(); }

// _putenv_s sets the C runtime's copy, which SDL reads through getenv, and
// the process's own.
void SetEnvironment(const char* name, const char* value, bool overwrite) {
  if (!overwrite && std::getenv(name) != nullptr) return;
  _putenv_s(name, value);
}

// Double-clicked, the game has no stderr a person can see: the line goes
// into a message box as well, with the words it has on stderr.
void ShowFatalMessage(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  MessageBoxA(nullptr, line.c_str(), "Tolvane", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// Windows always has a desktop to show the window on.
std::string NoDisplayMessage() { return ""; }

// A Windows desktop does not go away under a running program.
void ExitOnLostDisplay() {}

}  // namespace Platform
