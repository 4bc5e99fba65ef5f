// In the browser: a replay's state and verdict handed to the page as values,
// which the page words and shows in its controls and its status line
// (Module.onReplayState, Module.onReplayVerdict); the verdict's line also on
// stdout, as on the desktop (the browser's console).
#include "platform/platform.h"

#include <emscripten.h>

#include <cstdio>

namespace Platform {

namespace {

EM_JS(void, TellPageState, (int paused), {
  if (Module.onReplayState) Module.onReplayState(paused ? 'paused' : 'playing');
});

EM_JS(void, TellPage, (const char* outcome, int frame, const char* line), {
  if (Module.onReplayVerdict) Module.onReplayVerdict(UTF8ToString(outcome), frame, UTF8ToString(line));
});

const char* Name(ReplayOutcome outcome) {
  switch (outcome) {
    case ReplayOutcome::kMatched:
      return "matched";
    case ReplayOutcome::kCutShort:
      return "cut-short";
    case ReplayOutcome::kDiverged:
      return "diverged";
  }
  return "";
}

}  // namespace

void ShowReplayState(ReplayState state) { TellPageState(state == ReplayState::kPaused ? 1 : 0); }

void ShowReplayVerdict(ReplayOutcome outcome, int frame, const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  TellPage(Name(outcome), frame, line.c_str());
}

}  // namespace Platform
