// The sprite protocol on a real X server: erase, save and draw leave the off-screen frame
// exact while overlapping sprites move, and the marks bring every change to the window.
// Also the movement keys (the rc file's six, the arrows, z and x) turned into the tick's action
// during live play.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/grox.h"
#include "files/files.h"
#include "support/support.h"
#include "world/world.h"
#include "x/x.h"

namespace {

unsigned long win = 0;
std::array<std::vector<uint8_t>, 4> pics;

// the rc key of an action
int& key(int action) { return movekeys[static_cast<size_t>(action - 1)]; }

// Picture sets of noise: sixteen colours per set, about a third of each figure transparent,
// so that overlapping sprites show each other through their gaps.
void buildsets() {
  uint32_t lcg = 7;
  for (int n = 0; n < 4; ++n) {
    pics[n].assign(picsize, 0);
    gfxsets[n].pixels = pics[n].data();
    gfxsets[n].pal.fill(0);
    for (int i = 1; i < 16; ++i)
      for (int k = 0; k < 3; ++k) gfxsets[n].pal[3 * i + k] = static_cast<uint8_t>(40 * n + 13 * i + 71 * k);
    for (auto& p : pics[n]) {
      lcg = lcg * 1664525u + 1013904223u;
      const int v = static_cast<int>((lcg >> 24) % 24);
      p = static_cast<uint8_t>(v < 8 ? 0 : v - 8);
    }
  }
  dumpgfx();
  for (int n = 0; n < 4; ++n) createinout(n);
  getcolors();
  getfigures();
}

// The keys as the server now has them, read into the input state as a frame reads them.
void takekeys() {
  xsettle();
  xsync();
  scaninput();
}

class frame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    startxvfb();
    win = openxtest();
    ASSERT_NE(win, 0u);
    fontinit();
    buildsets();
  }
  void SetUp() override {
    resetrules();
    playing = 1;
    clevel = 0;
    recording = 0;
    ASSERT_EQ(loadlevel(0), 1);
    initplay(clevel, randcount2);
    clear();
    paintfield();
    copyup();
    xsync();
  }
};

TEST_F(frame, OverlappingSpritesComeOffExactly) {
  spritesoff();  // the figures of the level are not wanted here
  restoresprites();
  const std::vector<uint8_t> level = framergb();
  struct mover {
    sprite* s;
    int dx, dy;
  };
  std::vector<mover> movers;
  for (int i = 0; i < 6; ++i) {
    sprite* s = newsprite();
    s->x = 200 + 5 * i;
    s->y = 200 + 3 * i;
    s->figure = 96 * (i % 4) + 13 * i + 7;
    movers.push_back({s, (i % 3) - 1, (i % 2) ? 1 : -2});
  }
  bool overlapped = false;
  for (int f = 0; f < 40; ++f) {
    restoresprites();
    ASSERT_EQ(framergb(), level) << "frame " << f;
    // move; one sprite is hidden for a while and its entry taken by a new one
    for (auto& m : movers) {
      m.s->x += 3 * m.dx;
      m.s->y += 2 * m.dy;
    }
    if (f == 10) movers[2].s->flags &= ~sprshown;
    if (f == 11) {
      sprite* s = newsprite();
      EXPECT_EQ(s, movers[2].s);  // free again after the erase pass
      s->x = movers[0].s->x + 4;
      s->y = movers[0].s->y + 4;
      s->figure = 290;
    }
    storesprites();
    drawsprites();
    copyframe();
    const std::vector<uint8_t> shown = framergb();
    ASSERT_EQ(xgrab(win), shown) << "frame " << f;
    if (shown != level) overlapped = true;
  }
  EXPECT_TRUE(overlapped);
  restoresprites();
  copyframe();
  EXPECT_EQ(framergb(), level);
  EXPECT_EQ(xgrab(win), level);
}

TEST_F(frame, ReplayedDemoReachesTheWindowThroughTheMarks) {
  // the steps of a frame of the demo: erase, play, sprites, copy
  for (int f = 0; f < 700; ++f) {
    restoresprites();
    movement();
    dodiggings();
    changesprites();
    storesprites();
    drawsprites();
    copyframe();
    if (f % 50 == 0 || f == 699) {
      ASSERT_EQ(xgrab(win), framergb()) << "frame " << f;
    }
  }
  EXPECT_LT(numgold, 12);  // gold was taken on the way: repaints went through the marks too
}

TEST_F(frame, HeldKeysBecomeTheTicksAction) {
  xfocus(win);
  xpointer(win, 320, 240);
  takekeys();
  recording = 1;
  spritesoff();
  ASSERT_EQ(loadlevel(0), 1);
  initplay(clevel, randcount2);
  struct combo {
    std::vector<int> keys;
    int action;
  };
  const combo combos[] = {
      {{key(aup), key(adown)}, aup},
      {{key(aleft), key(aright)}, aleft},
      {{key(aright), key(aup)}, aup},
      {{key(adigleft), key(aup), key(aright)}, adigleft},
      {{key(adigright), key(adown), key(aleft)}, adigright},
      {{key(adown)}, adown},
  };
  for (const combo& c : combos) {
    for (int k : c.keys) xkey(static_cast<unsigned>(k), 1);
    takekeys();
    freezing = 1;
    movement();
    EXPECT_EQ(tickaction, c.action);
    EXPECT_EQ(freezing, 0);
    for (int k : c.keys) xkey(static_cast<unsigned>(k), 0);
  }
  takekeys();
  freezing = 1;
  movement();
  EXPECT_EQ(freezing, 1);  // no key: frozen, nothing recorded
}

// The arrow keys and z and x beside the six rc keys, and an rc key that names one of them
// keeping its own meaning only.
TEST_F(frame, ArrowsAndZXMoveAndDigUnlessAnRcKeyNamesThem) {
  xfocus(win);
  xsettle();
  scaninput();
  recording = 1;
  spritesoff();
  ASSERT_EQ(loadlevel(0), 1);
  initplay(clevel, randcount2);
  constexpr unsigned up = 0xFF52, down = 0xFF54, left = 0xFF51, right = 0xFF53, z = 0x7A, x = 0x78;
  struct keycase {
    const char* what;
    int* rc;            // an rc key set to rckeysym for this case, or null
    unsigned rckeysym;
    std::vector<unsigned> held;
    int action;
  };
  const keycase cases[] = {
      {"Up", nullptr, 0, {up}, aup},
      {"Down", nullptr, 0, {down}, adown},
      {"Left", nullptr, 0, {left}, aleft},
      {"Right", nullptr, 0, {right}, aright},
      {"z digs left", nullptr, 0, {z}, adigleft},
      {"x digs right", nullptr, 0, {x}, adigright},
      {"z wins over the arrows", nullptr, 0, {up, z, right}, adigleft},
      {"up over down", nullptr, 0, {down, up}, aup},
      {"an rc key and an arrow: the order of the actions", nullptr, 0,
       {static_cast<unsigned>(key(aup)), left}, aup},
      {"Left mapped to dig left digs, never walks", &key(adigleft), left, {left}, adigleft},
      {"Up mapped to right walks right, never climbs", &key(aright), up, {up}, aright},
      {"x mapped to up climbs", &key(aup), x, {x}, aup},
      {"z mapped to down: down beats nothing it did not", &key(adown), z, {z, right}, adown},
      {"the keypad key given away moves no more", &key(aup), x, {0xFF97}, anone},
  };
  for (const keycase& c : cases) {
    SCOPED_TRACE(c.what);
    int keep = 0;
    if (c.rc) {
      keep = *c.rc;
      *c.rc = static_cast<int>(c.rckeysym);
    }
    for (unsigned k : c.held) xkey(k, 1);
    takekeys();
    freezing = 1;
    tickaction = -1;
    movement();
    EXPECT_EQ(freezing, c.action == anone ? 1 : 0);
    if (c.action != anone) {
      EXPECT_EQ(tickaction, c.action);
    }
    for (unsigned k : c.held) xkey(k, 0);
    takekeys();
    if (c.rc) *c.rc = keep;
  }
}

}  // namespace
