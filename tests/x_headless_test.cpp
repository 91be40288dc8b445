// The display module without a display: the shared colour table, and every call harmless.
#include <gtest/gtest.h>

#include <vector>

#include "core/grox.h"
#include "files/files.h"
#include "x/x.h"

namespace {

struct colourtable : ::testing::Test {
  std::array<std::vector<uint8_t>, 4> pics;
  void SetUp() override {
    for (int n = 0; n < 4; n++) {
      pics[n].assign(picsize, 0);
      gfxsets[n].pixels = pics[n].data();
      gfxsets[n].pal.fill(0);
      gfxsets[n].slots.fill(0xEE);  // marks entries createinout never touched
    }
    dumpgfx();
  }
  void TearDown() override {
    for (auto& g : gfxsets) g.pixels = nullptr;
  }
  void colour(int n, int i, uint8_t r, uint8_t g, uint8_t b, int pixels = 1) {
    gfxsets[n].pal[3 * i] = r;
    gfxsets[n].pal[3 * i + 1] = g;
    gfxsets[n].pal[3 * i + 2] = b;
    // place the pixels where no other index of the test lives: one row per index
    for (int k = 0; k < pixels; k++) pics[n][i * 250 + k] = static_cast<uint8_t>(i);
  }
  std::array<uint8_t, 3> slotrgb(int s) { return {mymap[3 * s], mymap[3 * s + 1], mymap[3 * s + 2]}; }
};

TEST_F(colourtable, emptysetaddsnothing) {
  gfxsets[0].pal[0] = 99;  // index 0's colour is never used
  createinout(0);
  EXPECT_EQ(usedcolors, 0);
  EXPECT_EQ(gfxsets[0].slots[0], 0);
  EXPECT_EQ(gfxsets[0].slots[1], 0xEE);
}

TEST_F(colourtable, sharedslotsandfirstappearanceorder) {
  colour(0, 5, 10, 20, 30);
  colour(0, 3, 40, 50, 60);
  colour(0, 9, 10, 20, 30);   // same RGB as index 5
  colour(0, 4, 10, 20, 31);   // differs in blue only: a slot of its own
  colour(1, 200, 40, 50, 60); // another set, same RGB as set 0's index 3
  colour(1, 7, 1, 1, 1);
  gfxsets[1].pal[3 * 8] = 77;  // index 8 unused: takes no slot although new
  createinout(0);
  createinout(1);
  EXPECT_EQ(usedcolors, 4);
  // slots follow increasing index within a set: 3, 4, 5 (9 shares 5), then set 1's 7
  EXPECT_EQ(gfxsets[0].slots[3], 0);
  EXPECT_EQ(gfxsets[0].slots[4], 1);
  EXPECT_EQ(gfxsets[0].slots[5], 2);
  EXPECT_EQ(gfxsets[0].slots[9], 2);
  EXPECT_EQ(gfxsets[1].slots[7], 3);
  EXPECT_EQ(gfxsets[1].slots[200], 0);
  EXPECT_EQ(gfxsets[1].slots[8], 0xEE);
  EXPECT_EQ((slotrgb(1)), (std::array<uint8_t, 3>{10, 20, 31}));
  // rebuilt from empty in the order 1, 0: slots are assigned afresh
  dumpgfx();
  createinout(1);
  createinout(0);
  EXPECT_EQ(gfxsets[1].slots[7], 0);
  EXPECT_EQ(gfxsets[1].slots[200], 1);
  EXPECT_EQ(gfxsets[0].slots[3], 1);
  EXPECT_EQ(usedcolors, 4);
}

TEST_F(colourtable, morethan256coloursmaptonearest) {
  // 255 distinct greys in set 0 and 255 distinct reds in set 1: 510 colours for 256 slots
  for (int i = 1; i < 256; i++) {
    colour(0, i, static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i));
    colour(1, i, static_cast<uint8_t>(i), 0, 0);
  }
  createinout(0);
  createinout(1);
  EXPECT_EQ(usedcolors, 256);
  EXPECT_EQ(gfxsets[1].slots[1], 255);  // (1,0,0) still fitted as the 256th slot
  EXPECT_EQ((slotrgb(255)), (std::array<uint8_t, 3>{1, 0, 0}));
  for (int i = 2; i < 256; i++) {
    const int s = gfxsets[1].slots[i];
    ASSERT_LT(s, 256);
    // the nearest slot to (i,0,0): no slot may be nearer than the chosen one
    auto dist = [&](int t) {
      const long dr = mymap[3 * t] - i, dg = mymap[3 * t + 1], db = mymap[3 * t + 2];
      return dr * dr + dg * dg + db * db;
    };
    for (int t = 0; t < 256; t++) ASSERT_LE(dist(s), dist(t)) << i << " " << t;
  }
}

TEST(headless, everycallharmless) {
  ASSERT_EQ(xopen(), 0);
  std::array<uint8_t, 576> sq{};
  std::vector<uint8_t> rgb(640 * 480 * 3, 7);
  std::array<uint8_t, 768> pal{};
  needwhole = needtoptext = 1;
  puttile(0, 0, 5);
  store(0, 0, 1);
  restore(0, 0, 1);
  copyup();
  copyupxy(0, 0);
  copyupxysize(0, 0, 10, 10);
  clear();
  xflush();
  xsync();
  togglefullscreen();
  drawbox(0, 0, 5, 1);
  drawbox2(0, 0, 5, 6, 1);
  drawfillrect(0, 0, 5, 1);
  bigpixel(0, 0, 1);
  invert(0, 0);
  drawsquare(0, 0, sq.data());
  drawstring("hello", 0, 0, 1);
  writechar(0, 0, 'a');
  getcolors();
  getfigures();
  gfxfetch(0, 0, 0);
  colormapon();
  palette(pal.data());
  colormapoff();
  closex();
  const uint8_t whole = needwhole;  // no copy happened
  xreset();
  EXPECT_EQ(needwhole + needtoptext, 0);  // the reset clears what the copy still needed
  scaninput();
  EXPECT_EQ(readframe(rgb.data()), 0);
  EXPECT_EQ(rgb[0], 7);  // untouched
  EXPECT_EQ(getcolor("red"), 0u);
  EXPECT_EQ(anydown(), 0);
  EXPECT_EQ(checkpressed(ksx), 0);
  EXPECT_EQ(checkbutton(1), 0);
  EXPECT_EQ(getmousex(), 0);
  EXPECT_EQ(xrequests(), 0u);
  EXPECT_EQ(xzoom(), 1);
  EXPECT_EQ(xfullscreen(), 0);
  EXPECT_EQ(whole, 1);
}

}  // namespace

// Key names for the remapping screen come from the keysym alone, with no display open.
TEST(headless, keynameswithoutadisplay) {
  ASSERT_EQ(xopen(), 0);
  const struct {
    unsigned keysym;
    const char* name;
  } rows[] = {{0xFF97, "KP_Up"}, {0xFF9D, "KP_Begin"}, {0xFF51, "Left"}, {0x7A, "z"},
              {0x20, "space"}, {0xFFC3, "F6"}, {0x0FFFFFFF, ""}};
  for (const auto& r : rows) EXPECT_STREQ(keyname(r.keysym), r.name) << std::hex << r.keysym;
}
