// The drawing shortcuts against the plain drawing as on an X server without the XFIXES extension:
// every figure then goes in its mask and colour passes, into the frame and the backdrop, and the
// restores, stores and copies of only what changed must still show what the plain drawing shows.
#include "keep_helpers.h"

namespace {

using namespace keeptest;

class keepnofixes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    openkeep("1600x1200x24");
    xnofixes();
  }
  static void TearDownTestSuite() { closekeep(); }
};

TEST_F(keepnofixes, demoandscriptedframesshowthesameasplaindrawing) {
  ASSERT_EQ(xzoom(), zoomed);
  same(demo(false, 150), demo(true, 150));
  same(scripted(false), scripted(true));
}

}  // namespace
