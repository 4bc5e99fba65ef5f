// On Windows: the console a person started the game from.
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

}  // namespace Platform
