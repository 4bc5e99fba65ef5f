// On Windows: the environment SDL reads, and the fatal message in a message
// box.
#include "platform/platform.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace Platform {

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

}  // namespace Platform
