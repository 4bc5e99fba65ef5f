// On Linux: SIGINT and SIGTERM held while SDL starts.
//
// SDL installs its handlers for both as it starts its event loop, a moment
// before its queue takes events; the handler of a signal that comes between
// the two queues a quit event that goes nowhere, and the game plays on.
// Blocked, the signal waits; let through once the quit watch has started,
// it reaches SDL's handler and the watch.
#include "platform/platform.h"

#include <csignal>

namespace Platform {

namespace {

sigset_t QuitSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

void HoldQuitSignals() {
  const sigset_t signals = QuitSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void ReleaseQuitSignals() {
  const sigset_t signals = QuitSignals();
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

}  // namespace Platform
