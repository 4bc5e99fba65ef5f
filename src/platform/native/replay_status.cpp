// On the desktop and on Windows: a replay's state in the window's title, and
// its verdict on stdout and in the title.
#include "platform/platform.h"

#include <cstdio>

namespace Platform {

void ShowReplayState(ReplayState state) {
  SDL_WM_SetCaption(state == ReplayState::kPaused ? "Tolvane - replay, paused" : "Tolvane - replay", nullptr);
}

void ShowReplayVerdict(ReplayOutcome outcome, int frame, const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  const std::string title = outcome == ReplayOutcome::kDiverged
                                ? "Tolvane - replay differs after frame " + std::to_string(frame)
                                : std::string("Tolvane - replay matched every checkpoint");
  SDL_WM_SetCaption(title.c_str(), nullptr);
}

}  // namespace Platform
