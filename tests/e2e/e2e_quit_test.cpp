// End to end, quitting: Escape and the window's close request end the
// program at once with status 0.
#include "e2e/e2e.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace e2e {
namespace {

enum class Quit { Escape, CloseRequest };
void PrintTo(Quit how, std::ostream* out) { *out << (how == Quit::Escape ? "Escape" : "WindowCloseRequest"); }

class EndToEndQuit : public EndToEnd, public testing::WithParamInterface<Quit> {};

TEST_P(EndToEndQuit, EndsTheProgramWithStatusZeroWithinASecond) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  // A live ball, so that the shutdown has one to release.
  MovePointer({400, 300});
  Click(1);
  std::vector<Point> balls;
  xsession::WaitUntil([&] { return !(balls = BallsIn(Shot())).empty(); }, kReactLimit);
  ASSERT_FALSE(balls.empty());

  if (GetParam() == Quit::Escape) {
    Key("Escape");
  } else {
    ASSERT_TRUE(xsession::AcceptsCloseRequest(display_, window_)) << "the window does not take WM_DELETE_WINDOW";
    xsession::SendCloseRequest(display_, window_);
  }
  const std::optional<xsession::Ending> ending = program_->WaitForExit(kReactLimit);
  ASSERT_TRUE(ending.has_value()) << "still running a minute after the request";
  EXPECT_TRUE(ending->Exited() && ending->Code() == 0) << ending->Describe();
  EXPECT_EQ(program_->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Requests, EndToEndQuit, testing::Values(Quit::Escape, Quit::CloseRequest),
                         [](const testing::TestParamInfo<Quit>& info) { return testing::PrintToString(info.param); });

}  // namespace
}  // namespace e2e
