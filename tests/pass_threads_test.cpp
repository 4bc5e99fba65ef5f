// How the program's frame spreads a ball pass over the machine's hardware
// threads: one thread on a machine of one; a second thread for the
// physics of a big pass on a machine of two; the drawing on a thread of its
// own as well on a machine of more.
#include "ball.h"
#include "ball_painter.h"
#include "ball_pass.h"
#include "frame.h"
#include "hardware_threads.h"
#include "two_thread_pass.h"

#include <gtest/gtest.h>

namespace {

struct ThreadsCase {
  unsigned hardwareThreads;
  int balls;
  bool twoThreadPass;  // the physics on two threads
  bool paintedApart;   // the drawing on a thread of its own
};

// Around the size switch, and on every kind of machine.
const ThreadsCase kCases[] = {
    {1, static_cast<int>(kTwoThreadMinimum), false, false},
    {1, 600, false, false},
    {2, static_cast<int>(kTwoThreadMinimum) - 1, false, true},
    {2, static_cast<int>(kTwoThreadMinimum), true, false},
    {2, 400, false, false},
    {4, static_cast<int>(kTwoThreadMinimum), true, true},
    {4, 600, false, true},
};

class PassThreads : public ::testing::TestWithParam<ThreadsCase> {
protected:
  void SetUp() override { AssumeHardwareThreads(GetParam().hardwareThreads); }
  void TearDown() override {
    AssumeHardwareThreads(0);
    Ball::Delete();
  }
};

TEST_P(PassThreads, TheProgramsPassUsesTheThreadsTheMachineHas) {
  const ThreadsCase& c = GetParam();
  for (int k = 0; k < c.balls; ++k) Ball::CreateOnClick((k * 37) % 771, (k * 53) % 400);
  const int apartBefore = ProgramDrawer().PassesApart();
  for (int frame = 0; frame < 3; ++frame) {
    BallPass();
    const BallPassShape shape = LastBallPass();
    // On two threads, the second placed every ball, waiting or not.
    EXPECT_EQ(shape.waited + shape.unhindered, c.twoThreadPass ? c.balls : 0) << "frame " << frame;
  }
  EXPECT_EQ(ProgramDrawer().PassesApart() - apartBefore, c.paintedApart ? 3 : 0);
  // However many passes took two threads, one worker served them all.
  EXPECT_LE(TwoThreadPassThreads(), 1);
  if (c.twoThreadPass) {
    EXPECT_EQ(TwoThreadPassThreads(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Machines, PassThreads, ::testing::ValuesIn(kCases), [](const auto& info) {
  return std::to_string(info.param.hardwareThreads) + "_threads_" + std::to_string(info.param.balls) + "_balls";
});

}  // namespace
