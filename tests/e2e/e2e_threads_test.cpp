// End to end, the threads of a big scene on a process allowed fewer
// processors than the machine has, as under `taskset -c 0`: pinned to one,
// the game starts no thread beyond those it has with no ball; pinned to two,
// its pass takes a second thread, and no more than the two that a machine
// of two processors is given.
#include "e2e/e2e.h"
#include "support/affinity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace e2e {
namespace {

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// The threads of a running process that bear its own name, as threads
// started with std::thread do. The SDL2-based layer and the OpenGL driver
// under it name theirs, and start and end them as they please.
std::set<std::string> Threads(pid_t pid) {
  const fs::path process = "/proc/" + std::to_string(pid);
  const std::string name = FirstLine(process / "comm");
  std::set<std::string> threads;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(process / "task", error)) {
    if (FirstLine(entry.path() / "comm") == name) threads.insert(entry.path().filename().string());
  }
  return threads;
}

// The most threads seen at once over `span`, looking every millisecond or so.
std::size_t MostThreads(pid_t pid, std::chrono::milliseconds span) {
  std::size_t most = 0;
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    most = std::max(most, Threads(pid).size());
    std::this_thread::sleep_for(1ms);
  }
  return most;
}

struct PinCase {
  const char* name;
  int processors;
  std::size_t mostExtra;  // threads beyond those with no ball
  std::size_t leastExtra;
};
void PrintTo(const PinCase& c, std::ostream* out) { *out << c.name; }

class EndToEndPinned : public EndToEnd, public testing::WithParamInterface<PinCase> {};

TEST_P(EndToEndPinned, BigSceneStartsNoThreadBeyondTheProcessorsAllowed) {
  const PinCase& c = GetParam();
  {
    // The game inherits the narrowed mask, as from taskset.
    support::Affinity pin;
    if (pin.Allowed() < c.processors) GTEST_SKIP() << "this test may use only " << pin.Allowed() << " processors";
    ASSERT_TRUE(pin.Narrow(c.processors));
    ASSERT_NO_FATAL_FAILURE(Launch());
  }
  const pid_t pid = program_->Pid();
  // With no ball, after the pointer and the buttons have been used once
  // (a right click clears nothing), so that SDL has whatever threads input
  // starts.
  MovePointer({400, 300});
  Click(3);
  std::this_thread::sleep_for(300ms);
  const std::size_t alone = MostThreads(pid, 500ms);

  // 2,100 balls, past the 2,000 from which the pass may take a second
  // thread and the 512 from which the drawing may take one, dropped from
  // seven spots a few milliseconds apart so that SDL's queue never fills.
  for (int spot = 0; spot < 7; ++spot) {
    MovePointer({100 + 100 * spot, 150 + 40 * (spot % 3)});
    xsession::Xdotool({"click", "--repeat", "300", "--delay", "3", "1"});
  }
  const std::size_t most = MostThreads(pid, 3s);
  ASSERT_TRUE(program_->Running()) << program_->WaitForExit(0ms)->Describe() << "\n" << program_->Stderr();
  std::printf("threads pinned to %d: %zu with no ball, %zu at most with 2,100\n", c.processors, alone, most);
  EXPECT_LE(most, alone + c.mostExtra) << "threads: " << alone << " with no ball, " << most << " at most with 2,100";
  EXPECT_GE(most, alone + c.leastExtra) << "threads: " << alone << " with no ball, " << most << " at most with 2,100";

  ASSERT_NO_FATAL_FAILURE(EscapeEndsTheGame());
}

// Pinned to two: the pass's second thread, kept from pass to pass, and a
// drawing thread for the passes it runs on one.
const PinCase kPins[] = {{"OneProcessor", 1, 0, 0}, {"TwoProcessors", 2, 2, 1}};
INSTANTIATE_TEST_SUITE_P(Processors, EndToEndPinned, testing::ValuesIn(kPins),
                         [](const testing::TestParamInfo<PinCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
