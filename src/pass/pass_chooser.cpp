// The pass chooser.
//
// The way out of favour is timed only in its retries, and the choice is made
// only at their end, against the way in favour timed just before. Times
// taken passes apart would mislead: while balls rain down, every pass costs
// more than the last, and an old time of the other way, taken when the scene
// cost less, would look cheaper than that way now is.
#include "pass/pass_chooser.h"

#include "pass/pass_threads.h"
#include "system/hardware_threads.h"

#include <algorithm>

bool PassChooser::TwoThreads(std::size_t balls) {
  if (balls < kTwoThreadMinimum || HardwareThreads() < 2 || refused) {
    // Times taken for a scene that is gone would mislead the next big one.
    Forget();
    return false;
  }
  timing = true;
  if (passes < 2) return passes == 0;
  return Retrying() ? !favoured : favoured;
}

void PassChooser::Took(double seconds) {
  if (!timing) return;  // a small pass, which is no way's measure
  timing = false;
  if (passes == 0) {
    twoThreadTrial = seconds;
  } else if (passes == 1) {
    favoured = twoThreadTrial < seconds;
    recent.Clear();
    recent.Add(favoured ? twoThreadTrial : seconds);
  } else if (!Retrying()) {
    recent.Add(seconds);
  } else {
    const int inRound = (passes - 2) % kRetryEvery;
    const bool first = inRound == kRetryEvery - kRetryPasses;
    retrySlowest = first ? seconds : std::max(retrySlowest, seconds);
    // Only a way faster in every pass of its retry takes over, so that a
    // single lucky pass does not turn the frame to it.
    if (inRound == kRetryEvery - 1 && retrySlowest < recent.Estimate()) {
      favoured = !favoured;
      recent.Clear();
      recent.Add(retrySlowest);
    }
  }
  ++passes;
}

void PassChooser::Refused() { refused = true; }

bool PassChooser::Retrying() const { return (passes - 2) % kRetryEvery >= kRetryEvery - kRetryPasses; }

void PassChooser::Forget() {
  passes = 0;
  timing = false;
}

double RecentPassTimes::Estimate() const {
  if (count == 1) return times[0];
  if (count == 2) return (times[0] + times[1]) / 2;
  return std::max(std::min(times[0], times[1]), std::min(std::max(times[0], times[1]), times[2]));
}

void RecentPassTimes::Add(double seconds) {
  times[next] = seconds;
  next = (next + 1) % 3;
  count = std::min(count + 1, 3);
}

bool ListsChooser::Lists() const {
  if (passes < 2) return passes == 1;
  return Retrying() ? !favoured : favoured;
}

void ListsChooser::Took(double seconds, bool listed, bool built) {
  if (built || listed != Lists()) return;
  if (passes == 0) {
    gridTrial = seconds;
  } else if (passes == 1) {
    favoured = seconds < gridTrial;
    recent.Clear();
    recent.Add(favoured ? seconds : gridTrial);
  } else if (!Retrying()) {
    recent.Add(seconds);
  } else {
    const int inRound = (passes - 2) % kRetryEvery;
    retrySlowest = inRound == kRetryEvery - kRetryPasses ? seconds : std::max(retrySlowest, seconds);
    if (inRound == kRetryEvery - 1 && retrySlowest < recent.Estimate()) {
      favoured = !favoured;
      recent.Clear();
      recent.Add(retrySlowest);
    }
  }
  ++passes;
}
