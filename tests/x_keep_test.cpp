// The drawing shortcuts against the plain drawing, frame by frame on a real X server at zoom 2:
// figures through their shapes instead of two passes, sprites that stand still left on the
// frame, restores from the backdrop, copies of only what changed, marks copied up as merged
// bands. The window and the frame must come out the same.
#include "keep_helpers.h"

namespace {

using namespace keeptest;

class keep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { openkeep("1600x1200x24"); }
  static void TearDownTestSuite() { closekeep(); }
};

TEST_F(keep, demoframesshowthesameasplaindrawing) {
  ASSERT_EQ(xzoom(), zoomed);
  const seen fast = demo(false, 150);
  const seen plain = demo(true, 150);
  same(fast, plain);
  // the demo moved: not every frame looked alike
  EXPECT_NE(fast.window.front(), fast.window.back());
}

TEST_F(keep, spritesmeetingandscribbledonshowthesameasplaindrawing) {
  const seen fast = scripted(false);
  const seen plain = scripted(true);
  same(fast, plain);
}

}  // namespace
