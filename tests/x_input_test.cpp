// Keyboard and mouse state from synthesized events (XTest) on a private Xvfb.
#include <gtest/gtest.h>

#include "support/support.h"
#include "x/x.h"

namespace {

constexpr unsigned ksa = 0x61, ksb = 0x62, ksaltr = 0xFFEA;
unsigned long win = 0;

void scan() {
  xsettle();
  xsync();
  scaninput();
}

class input : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    win = openxtest();
    ASSERT_NE(win, 0u);
  }
  void SetUp() override {
    xfocus(win);
    xpointer(win, 320, 240);
    scan();
    xreset();
  }
};

TEST_F(input, heldversusdown) {
  xkey(ksa, 1);
  scan();
  EXPECT_TRUE(checkpressed(ksa));
  EXPECT_TRUE(checkdown(ksa));
  EXPECT_EQ(anydown(), 1);
  EXPECT_EQ(firstdown(), ksa);
  for (int frame = 0; frame < 3; frame++) {
    scan();
    EXPECT_TRUE(checkpressed(ksa)) << frame;
    EXPECT_FALSE(checkdown(ksa)) << frame;
    EXPECT_EQ(anydown(), 0);
    EXPECT_EQ(firstdown(), ksa);  // the first key of an earlier scan
  }
  xkey(ksa, 0);
  scan();
  EXPECT_FALSE(checkpressed(ksa));
  EXPECT_FALSE(checkdown(ksa));
}

TEST_F(input, eventsaflushreadsalongstillcount) {
  // the frame's flush may take waiting events off the socket with its write: the next scan
  // finds the socket empty and must still see them
  xkey(ksa, 1);
  xsettle();
  puttile(0, 0, 0);  // something for the flush to send
  xflush();
  scaninput();
  EXPECT_TRUE(checkdown(ksa));
  EXPECT_TRUE(checkpressed(ksa));
  xkey(ksa, 0);
  xsettle();
  puttile(0, 0, 0);
  xflush();
  scaninput();
  EXPECT_FALSE(checkpressed(ksa));
}

TEST_F(input, pressandreleasewithinonescan) {
  xtap(ksb);
  scan();
  EXPECT_TRUE(checkdown(ksb));
  EXPECT_FALSE(checkpressed(ksb));
}

TEST_F(input, repeatedpresses) {
  xtap(ksa);
  xkey(ksb, 1);
  xkey(ksa, 1);
  scan();
  EXPECT_EQ(anydown(), 3);
  EXPECT_EQ(firstdown(), ksa);
  EXPECT_TRUE(checkdown(ksb));
  EXPECT_TRUE(checkpressed(ksa));
  EXPECT_TRUE(checkpressed(ksb));
  // listed once as held: one release frees it
  xkey(ksa, 0);
  scan();
  EXPECT_FALSE(checkpressed(ksa));
  EXPECT_TRUE(checkpressed(ksb));
  xkey(ksb, 0);
  scan();
  EXPECT_FALSE(checkpressed(ksb));
}

TEST_F(input, shiftedlettergivesitsunshiftedkeysym) {
  xkey(ksshiftl, 1);
  xtap(ksa);
  xkey(ksshiftl, 0);
  scan();
  EXPECT_TRUE(checkdown(ksa));
  EXPECT_FALSE(checkdown(0x41));
  EXPECT_TRUE(checkdown(ksshiftl));
}

TEST_F(input, focusoutreleaseseverykey) {
  xkey(ksa, 1);
  xkey(ksshiftl, 1);
  scan();
  ASSERT_TRUE(checkpressed(ksa));
  xfocus(0);
  scan();
  EXPECT_FALSE(checkpressed(ksa));
  EXPECT_FALSE(checkpressed(ksshiftl));
  xfocus(win);
  xkey(ksa, 0);  // the late releases find nothing to remove
  xkey(ksshiftl, 0);
  scan();
  EXPECT_FALSE(checkpressed(ksa));
  xkey(ksb, 1);
  scan();
  EXPECT_TRUE(checkpressed(ksb));
  xkey(ksb, 0);
  scan();
}

TEST_F(input, keysmissingfromthekeymap) {
  // the support binds spare keycodes for these; the game sees the plain keysyms
  for (unsigned ks : {ksaltr, kskpadd, kspause, ksprint, ksf8}) {
    xtap(ks);
    scan();
    EXPECT_TRUE(checkdown(ks)) << std::hex << ks;
  }
}

TEST_F(input, buttonsheldanddown) {
  xbutton(1, 1);
  scan();
  EXPECT_TRUE(checkbutton(1));
  EXPECT_TRUE(checkbuttondown(1));
  scan();
  EXPECT_TRUE(checkbutton(1));
  EXPECT_FALSE(checkbuttondown(1));
  xbutton(1, 0);
  xbutton(3, 1);
  xbutton(3, 0);
  xbutton(2, 1);
  scan();
  EXPECT_FALSE(checkbutton(1));
  EXPECT_FALSE(checkbuttondown(1));
  EXPECT_FALSE(checkbutton(3));      // released in the same scan
  EXPECT_TRUE(checkbuttondown(3));   // but it went down
  EXPECT_TRUE(checkbutton(2));       // the x module reports every button
  xbutton(2, 0);
  scan();
  EXPECT_FALSE(checkbutton(2));
  EXPECT_EQ(checkbutton(40), 0);
  EXPECT_EQ(checkbutton(-1), 0);
}

TEST_F(input, pointerfollowsmotiononly) {
  xpointer(win, 100, 50);
  scan();
  EXPECT_EQ(getmousex(), 100);
  EXPECT_EQ(getmousey(), 50);
  xbutton(1, 1);
  xbutton(1, 0);
  scan();
  EXPECT_EQ(getmousex(), 100);
  // a drag begun inside reports positions outside the window (before clamping)
  xbutton(1, 1);
  xpointer(win, -10, 600);
  scan();
  EXPECT_EQ(getmousex(), -10);
  EXPECT_EQ(getmousey(), 600);
  xbutton(1, 0);
  scan();
}

TEST_F(input, keylisttable) {
  ASSERT_EQ(keylist.size(), 41u);
  EXPECT_EQ(keylist[0].keysym, 0x61u);
  EXPECT_EQ(keylist[25].ch, 'z');
  EXPECT_EQ(keylist[26].keysym, ksspace);
  EXPECT_EQ(keylist[27].ch, 10);
  EXPECT_EQ(keylist[28].keysym, ksbackspace);
  EXPECT_EQ(keylist[28].ch, 8);
  EXPECT_EQ(keylist[29].ch, 27);
  EXPECT_EQ(keylist[30].ch, '0');
  EXPECT_EQ(keylist[39].keysym, 0x39u);
  EXPECT_EQ(keylist[40].keysym, 0xFFu);
}

}  // namespace
