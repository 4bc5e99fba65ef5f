// The pass chooser.
#include "pass_chooser.h"

#include "ball_pass.h"
#include "hardware_threads.h"

#include <algorithm>

bool PassChooser::TwoThreads(std::size_t balls) {
  if (balls < kTwoThreadMinimum || HardwareThreads() < 2 || refused) {
    // Times taken for a scene that is gone would mislead the next big one.
    Forget();
    return false;
  }
  // Each way once first, two threads before one.
  if (recent[1].Empty()) return true;
  if (recent[0].Empty()) return false;
  const bool favoured = recent[1].Estimate() < recent[0].Estimate();
  if (++sinceRetry < kRetryEvery) return favoured;
  sinceRetry = 0;
  return !favoured;
}

void PassChooser::Took(bool twoThreads, double seconds) { recent[twoThreads ? 1 : 0].Add(seconds); }

void PassChooser::Refused() { refused = true; }

void PassChooser::Forget() {
  recent[0].Clear();
  recent[1].Clear();
  sinceRetry = 0;
}

double PassChooser::RecentTimes::Estimate() const {
  if (count == 1) return times[0];
  if (count == 2) return (times[0] + times[1]) / 2;
  return std::max(std::min(times[0], times[1]), std::min(std::max(times[0], times[1]), times[2]));
}

void PassChooser::RecentTimes::Add(double seconds) {
  times[next] = seconds;
  next = (next + 1) % 3;
  count = std::min(count + 1, 3);
}
