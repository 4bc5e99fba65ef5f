// The environment and the fatal message where the C library is POSIX's: the
// desktop's and the browser's.
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

namespace Platform {

void SetEnvironment(const char* name, const char* value, bool overwrite) { setenv(name, value, overwrite ? 1 : 0); }

// A person who started the game from a menu sees nothing of stderr; the
// desktop has no better place, and the page shows it in its console.
void ShowFatalMessage(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

}  // namespace Platform
