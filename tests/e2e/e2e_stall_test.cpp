// End to end, a stall: a program stopped for two seconds wins the time back
// with unpaced frames, then paces again on its old schedule.
#include "e2e/e2e.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace e2e {
namespace {

// One frame as shared/frame_probe.c records it: when its flip returned, and
// how many sleeps the loop took since the previous flip.
struct Flip {
  long long us;
  int sleeps;
};

// The whole lines of the record; the probe may be writing the next one.
std::vector<Flip> ReadFlips(const fs::path& path) {
  std::vector<Flip> flips;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line) && !in.eof();) {
    std::istringstream fields(line);
    long long us = 0, asked_ms = 0;
    int sleeps = 0;
    if (fields >> us >> sleeps >> asked_ms) flips.push_back({us, sleeps});
  }
  return flips;
}

// How many frames sleep from `from` on.
std::size_t SleepingFrom(const std::vector<Flip>& flips, std::size_t from) {
  std::size_t sleeping = 0;
  for (std::size_t i = from; i < flips.size(); ++i) sleeping += flips[i].sleeps > 0;
  return sleeping;
}

using EndToEndStall = EndToEnd;

// Frames are paced to a schedule of one per 16 ms, counted from the start.
// Time the program loses (here: stopped for two seconds) is won back by
// frames that do not sleep until the schedule is reached again; then it
// sleeps again, on that same schedule.
//
// The frames are judged against the probe's clock, not against how long the
// test waited: on a busy machine (or on the SDL2 layer, whose presenting is
// slow) frames can take longer than the budget, the catch-up takes longer
// and some paced frames come late. What cannot change is the rule: a frame
// sleeps only while the loop is ahead of its schedule. So every frame that
// sleeps after the stop must be on the schedule that held before it, within
// a few frames; a loop that wrote the stall off would sleep some 120 frames
// behind it.
TEST_F(EndToEndStall, StoppedForTwoSecondsItCatchesUpUnpacedThenPacesAgain) {
  constexpr double kBudgetMs = 16;
  constexpr std::size_t kPacedBefore = 10;  // sleeping frames to see before the stop,
  constexpr std::size_t kPacedAfter = 30;   // and after it
  // How long they may take to come. On a machine kept busy by others, a
  // frame on the SDL2 layer can cost 15 of the 16 ms, and the catch-up then
  // wins back a millisecond a frame: 2,000 frames, half a minute. Twice
  // that is left to the catch-up; only a loop that never paces again uses it.
  constexpr auto kPacedLimitBefore = kStartLimit;
  constexpr auto kPacedLimitAfter = 2 * kStartLimit;
  const fs::path record = fs::temp_directory_path() / ("tolvane-flips-" + std::to_string(getpid()));
  struct Remove {
    fs::path path;
    ~Remove() {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
  } remove_record{record};
  // The probe is not built with the sanitizers; in a sanitizer tree the
  // program must be told that it need not come first. Both settings go on
  // top of whatever the run already gives them.
  const char* const asan = std::getenv("ASAN_OPTIONS");
  const char* const preload = std::getenv("LD_PRELOAD");
  ASSERT_NO_FATAL_FAILURE(Launch(kRoot, {"LD_PRELOAD=" + std::string(TOLVANE_FRAME_PROBE) + " " +
                                             std::string(preload ? preload : ""),
                                         "FRAME_PROBE_OUT=" + record.string(), "FRAME_PROBE_LIVE=1",
                                         "ASAN_OPTIONS=" + std::string(asan ? asan : "") +
                                             ":verify_asan_link_order=0"}));
  // Stopped only once it paces: the start-up's own catch-up is over.
  ASSERT_TRUE(xsession::WaitUntil([&] { return SleepingFrom(ReadFlips(record), 0) >= kPacedBefore; },
                                   kPacedLimitBefore))
      << "it never paced: " << ReadFlips(record).size() << " frames, none sleeping";
  program_->Signal(SIGSTOP);
  std::this_thread::sleep_for(2s);
  const std::size_t before_cont = ReadFlips(record).size();
  program_->Signal(SIGCONT);
  // The frame the stop fell in may still sleep its lead; then the catch-up,
  // and the sleeping frames after it.
  ASSERT_TRUE(xsession::WaitUntil(
      [&] { return SleepingFrom(ReadFlips(record), before_cont + 1) >= kPacedAfter; },
      kPacedLimitAfter))
      << "it did not pace again within " << kPacedLimitAfter.count() << " s; " << ReadFlips(record).size() - before_cont
      << " frames after the stop";
  ASSERT_TRUE(program_->Running()) << program_->WaitForExit(0ms)->Describe() << "\n" << program_->Stderr();
  MovePointer({400, 300});  // keys go to the window under the pointer
  ASSERT_NO_FATAL_FAILURE(EscapeEndsTheGame());
  EXPECT_EQ(program_->Stderr(), "");

  const std::vector<Flip> flips = ReadFlips(record);
  // The stop: the longest time between two flips.
  std::size_t stop = 1;
  for (std::size_t i = 2; i < flips.size(); ++i) {
    if (flips[i].us - flips[i - 1].us > flips[stop].us - flips[stop - 1].us) stop = i;
  }
  const double stopped_ms = (flips[stop].us - flips[stop - 1].us) / 1000.0;
  ASSERT_GE(stopped_ms, 1900) << "no stall seen";
  // Where a frame stands against a schedule of one per budget, in frames;
  // the schedule itself is the median of this over the sleeping frames before
  // the stop, so that one late frame there does not shift it.
  auto phase = [&](std::size_t i) { return static_cast<double>(i) - flips[i].us / 1000.0 / kBudgetMs; };
  std::vector<double> before;
  for (std::size_t i = 1; i < stop; ++i) {
    if (flips[i].sleeps > 0) before.push_back(phase(i));
  }
  ASSERT_FALSE(before.empty()) << "it was not paced before the stop";
  std::nth_element(before.begin(), before.begin() + before.size() / 2, before.end());
  const double schedule = before[before.size() / 2];

  // The catch-up: the frames after the stop, up to the first that sleeps.
  // A loop sleeps away the lead it measured at the end of the frame before,
  // so when the stop falls in the drawing of a frame, the lead measured before
  // the stop is still slept once after it.
  std::size_t first = stop + 1;
  if (first < flips.size() && flips[first].sleeps > 0) ++first;
  std::size_t paced = first;
  while (paced < flips.size() && flips[paced].sleeps == 0) ++paced;
  ASSERT_LT(paced, flips.size()) << "it never slept again";
  const std::size_t catch_up = paced - first;
  const double catch_up_ms = (flips[paced - 1].us - flips[first - 1].us) / 1000.0;

  // Every sleeping frame from then on: how many frames it is ahead of the
  // schedule that held before the stop (negative: behind).
  auto ahead = [&](std::size_t i) { return phase(i) - schedule; };
  std::size_t sleeping = 0;
  double least = 1e9, most = -1e9;
  for (std::size_t i = paced; i < flips.size(); ++i) {
    if (flips[i].sleeps == 0) continue;
    ++sleeping;
    least = std::min(least, ahead(i));
    most = std::max(most, ahead(i));
  }
  const std::size_t after = flips.size() - paced;
  const double after_ms = (flips.back().us - flips[paced - 1].us) / 1000.0;

  std::printf("stall: stopped %.0f ms; then %zu frames without sleep in %.0f ms; then %zu frames, %zu of them "
              "sleeping, %.3f ms apart on average, each sleeping one %.1f to %.1f frames ahead of the schedule\n",
              stopped_ms, catch_up, catch_up_ms, after, sleeping, after_ms / after, least, most);
  RecordProperty("stopped_ms", std::to_string(stopped_ms));
  RecordProperty("catch_up_frames", static_cast<int>(catch_up));
  RecordProperty("catch_up_ms", std::to_string(catch_up_ms));
  RecordProperty("paced_frames", static_cast<int>(after));
  RecordProperty("paced_period_ms", std::to_string(after_ms / after));

  // The lost time, less the lead the loop had, is won back by the catch-up at
  // up to a budget a frame: a loop that wrote the stall off would sleep at once.
  std::ostringstream around;  // the frames about the stop, for a failure's message
  for (std::size_t i = stop - 2; i < std::min(flips.size(), stop + 12); ++i) {
    around << "\n  frame " << i << ": " << (flips[i].us - flips[i - 1].us) / 1000.0 << " ms after the one before, "
           << flips[i].sleeps << " sleeps";
  }
  EXPECT_GE(catch_up * kBudgetMs, stopped_ms - 2 * kBudgetMs) << around.str();
  // On schedule: a frame sleeps only when ahead, and never by more than the
  // frame it is in. The margin takes the frame's own drawing, whole
  // milliseconds and the odd late wake-up; it is far from the 120 frames of a
  // stall written off.
  const double margin = 3 + 0.01 * static_cast<double>(flips.size() - stop);
  EXPECT_GE(least, -margin) << "a frame slept while behind the schedule";
  EXPECT_LE(most, 1 + margin) << "a frame ran ahead of the schedule";
}

}  // namespace
}  // namespace e2e
