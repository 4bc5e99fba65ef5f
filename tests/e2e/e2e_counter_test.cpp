// End to end, the ball count: red digits in the top-left corner that follow
// the count, drawn over the pointer.
#include "e2e/e2e.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {
namespace {

using EndToEndCounter = EndToEnd;

TEST_F(EndToEndCounter, RedDigitsInTheCornerFollowTheBallCountOverThePointer) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  ASSERT_NO_FATAL_FAILURE(MovePointerAndWait(Point(700, 500)));
  const std::vector<Point> zero = CountPixels(Shot());
  ASSERT_FALSE(zero.empty()) << "no pure red pixels in the top-left corner";

  MovePointer({400, 300});
  Click(1);
  MovePointer({700, 500});
  const std::vector<Point> one = WaitForCount([&](const auto& red) { return !red.empty() && red != zero; });
  ASSERT_FALSE(one.empty());
  ASSERT_NE(one, zero) << "the digits did not change after a click";

  // The count is drawn last: the pointer image goes under it.
  const Picture before = Shot();
  MovePointer({2, 2});
  xsession::WaitUntil(
      [&] {
        const Picture now = Shot();
        for (int y = 2; y < 2 + CursorImage().height; ++y)
          for (int x = 2; x < 2 + CursorImage().width; ++x)
            if (!xsession::SameColour(now.At(x, y), before.At(x, y))) return true;
        return false;
      },
      kReactLimit);
  EXPECT_EQ(CountPixels(Shot()), one) << "the pointer image covers the count";

  Click(3);
  MovePointer({700, 500});
  EXPECT_EQ(WaitForCount([&](const auto& red) { return red == zero; }), zero)
      << "the digits did not go back to those of 0 after a right click";
}

}  // namespace
}  // namespace e2e
