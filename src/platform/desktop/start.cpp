// On the desktop: what the process needs before SDL starts.
#include "platform/platform.h"

namespace Platform {

void Prepare() {}

}  // namespace Platform
