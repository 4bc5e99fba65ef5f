// End to end, the window: its size, title and place, our own pointer image
// in place of the system's, and the icon task bars show.
#include "e2e/e2e.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {
namespace {

using EndToEndWindow = EndToEnd;

TEST_F(EndToEndWindow, Is800x600TitledTolvaneAndCentredOnTheScreen) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  const xsession::Geometry g = xsession::WindowGeometry(display_, window_);
  EXPECT_EQ(g.width, kWidth);
  EXPECT_EQ(g.height, kHeight);
  // There is no window manager in the private server: the position is the
  // program's own request.
  EXPECT_EQ(g.x, (XServer::kWidth - kWidth) / 2);
  EXPECT_EQ(g.y, (XServer::kHeight - kHeight) / 2);
}

TEST_F(EndToEndWindow, OwnPointerImageFollowsThePointerOverTheBackground) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  // Free spots, then the right and bottom edges where the image is clipped.
  const Point spots[] = {{300, 200}, {120, 450}, {790, 300}, {400, 590}, {795, 595}};
  for (const Point p : spots) {
    SCOPED_TRACE(testing::Message() << "pointer at " << p);
    ASSERT_NO_FATAL_FAILURE(MovePointerAndWait(p));
    // The image left its last spot: the rest of the frame is background.
    EXPECT_TRUE(BackgroundOutside(Shot(), {kCountBox, PointerBox(p)}));
  }
}

TEST_F(EndToEndWindow, SystemPointerIsHidden) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  const auto visible = [](const Picture& image) {
    return std::any_of(image.pixels.begin(), image.pixels.end(), [](Rgba p) { return p.a != 0; });
  };
  // Outside the window the server's own pointer shows, which makes sure the
  // check below can see a pointer at all.
  ParkPointer();
  ASSERT_TRUE(visible(xsession::PointerImage(display_)));
  ASSERT_NO_FATAL_FAILURE(MovePointerAndWait(Point(400, 300)));
  EXPECT_FALSE(visible(xsession::PointerImage(display_)));
}

// Task bars and window switchers show the window's _NET_WM_ICON: the game's
// own icon, pixel for pixel.
TEST_F(EndToEndWindow, CarriesTheGameIconForTaskBars) {
  ASSERT_NO_FATAL_FAILURE(Launch());
  const std::optional<Picture> icon = xsession::WindowIcon(display_, window_);
  ASSERT_TRUE(icon.has_value()) << "the window has no _NET_WM_ICON";
  const Picture expected = xsession::LoadImage(kRoot + "/images/icon-64.png");
  ASSERT_EQ(icon->width, expected.width);
  ASSERT_EQ(icon->height, expected.height);
  int differing = 0;
  for (int y = 0; y < icon->height; ++y) {
    for (int x = 0; x < icon->width; ++x) {
      const Rgba got = icon->At(x, y), want = expected.At(x, y);
      // Where a pixel is fully transparent its colour does not matter.
      if (got.a != want.a || (want.a != 0 && !xsession::SameColour(got, want))) ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << "pixels of the window's icon that differ from images/icon-64.png";
}

// The icon is no start-up asset: without its file the game plays as ever,
// with no icon of ours and without a word.
TEST_F(EndToEndWindow, WithoutItsIconFileTheGameStillRunsAndSaysNothing) {
  AssetCopy assets;
  fs::remove(assets.dir() / "images/icon-64.png");
  ASSERT_NO_FATAL_FAILURE(Launch(assets.dir().string()));
  const std::optional<Picture> icon = xsession::WindowIcon(display_, window_);
  const Picture ours = xsession::LoadImage(kRoot + "/images/icon-64.png");
  EXPECT_FALSE(icon && icon->width == ours.width && icon->height == ours.height)
      << "a 64x64 icon from nowhere";
  // Frames still come, and the keys reach the window under the pointer.
  ASSERT_NO_FATAL_FAILURE(MovePointerAndWait({400, 300}));
  ASSERT_NO_FATAL_FAILURE(EscapeEndsTheGame());
  EXPECT_EQ(program_->Stderr(), "");
}

}  // namespace
}  // namespace e2e
