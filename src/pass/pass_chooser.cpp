// The pass chooser and the lists chooser, and the timing both rest on.
#include "pass/pass_chooser.h"

#include "pass/pass_threads.h"
#include "system/hardware_threads.h"

#include <algorithm>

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

bool FasterOfTwo::Next() const {
  if (passes < 2) return passes == 0 ? firstTried : !firstTried;
  return Retrying() ? !favoured : favoured;
}

void FasterOfTwo::Took(double seconds) {
  if (passes == 0) {
    firstTrial = seconds;
  } else if (passes == 1) {
    // A tie keeps to `false`.
    const bool firstFaster = firstTried ? firstTrial < seconds : !(seconds < firstTrial);
    favoured = firstFaster ? firstTried : !firstTried;
    recent.Clear();
    recent.Add(firstFaster ? firstTrial : seconds);
    round = retryEvery;
    inRound = 0;
  } else if (!Retrying()) {
    recent.Add(seconds);
    ++inRound;
  } else {
    const bool first = inRound == round - kRetryPasses;
    retrySlowest = first ? seconds : std::max(retrySlowest, seconds);
    if (inRound == round - 1) {
      EndRound();
    } else {
      ++inRound;
    }
  }
  ++passes;
}

// The end of a round's retry: the way out of favour takes over if it was the
// faster in every pass of it; a retry that took over twice the way in favour
// spaces the next out.
void FasterOfTwo::EndRound() {
  const double estimate = recent.Estimate();
  inRound = 0;
  if (retrySlowest < estimate) {
    favoured = !favoured;
    recent.Clear();
    recent.Add(retrySlowest);
    round = retryEvery;
  } else if (retrySlowest > 2 * estimate) {
    round = std::min(2 * round, kLongestRound * retryEvery);
  } else {
    round = retryEvery;
  }
}

bool PassChooser::TwoThreads(std::size_t balls) {
  if (balls < kTwoThreadMinimum || HardwareThreads() < 2 || refused) {
    // Times taken for a scene that is gone would mislead the next big one.
    twoThreads.Forget();
    timing = false;
    return false;
  }
  timing = true;
  return twoThreads.Next();
}

void PassChooser::Took(double seconds) {
  if (!timing) return;  // a small pass, which is no way's measure
  timing = false;
  twoThreads.Took(seconds);
}

void ListsChooser::Took(double seconds, bool listed, bool built) {
  if (built || listed != lists.Next()) return;
  lists.Took(seconds);
}
