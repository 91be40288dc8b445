// Graphics editor tool keys in this process on Xvfb: XTest keys, scaninput, animprocess.
#include <gtest/gtest.h>

#include <initializer_list>

#include "anim/anim.h"
#include "core/grox.h"
#include "files/files.h"
#include "support.h"
#include "x/x.h"

namespace {

constexpr unsigned ksbracketl = 0x5B, ksbracketr = 0x5D, ksu = 0x75, ksv = 0x76, ksy = 0x79, ksz = 0x7A,
                   ksb = 0x62, ksf = 0x66, ksr = 0x72, ksminus = 0x2D, ksequal = 0x3D, ksperiod = 0x2E,
                   ksd = 0x64, kscomma = 0x2C;

std::array<std::array<uint8_t, picsize>, 4> setpixels;

class animkeys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    win = openxtest();
    ASSERT_NE(win, 0u);
  }
  void SetUp() override {
    xfocus(win);
    xsettle();
    corereset();
    animinit();
    for (int s = 0; s < 4; ++s) {
      for (int i = 0; i < picsize; ++i) setpixels[s][i] = static_cast<uint8_t>(i * 13 % 251);
      gfxsets[s].pixels = setpixels[s].data();
    }
    mode = mode2;
    curx = cury = 0;   // pointer outside every area
    getsquare(asquare.data(), 0);
    savesquare = asquare;
    frame({});
  }
  void TearDown() override {
    for (auto& s : gfxsets) s.pixels = nullptr;
    mode = nullptr;
  }
  // One frame in which these keys went down (each pressed and released), with Shift if asked.
  void frame(std::initializer_list<unsigned> keys, bool shift = false) {
    if (shift) {   // Shift is held from a scan before the key to one after it
      xkey(ksshiftl, 1);
      scan();
    }
    for (unsigned k : keys) xtap(k);
    scan();
    animprocess();
    if (shift) {
      xkey(ksshiftl, 0);
      scan();
    }
  }
  static void scan() {
    xsettle();
    xsync();
    scaninput();
  }
  figbuf stored() {
    figbuf f{};
    getsquare(f.data(), animbox);
    return f;
  }
  static unsigned long win;
};
unsigned long animkeys::win = 0;

TEST_F(animkeys, colourkeyswrap) {
  struct row { int from; std::initializer_list<unsigned> keys; int to; };
  for (const row& r : {row{1, {ksbracketr}, 2}, row{255, {ksbracketr}, 0}, row{0, {ksbracketl}, 255},
                       row{7, {ksbracketr, ksbracketl}, 6}, row{7, {ksbracketl, ksbracketr}, 6}}) {
    changecolor(r.from);
    frame(r.keys);
    EXPECT_EQ(animcolor, r.to) << r.from;
  }
}

TEST_F(animkeys, mirrorsandrotationbybrush) {
  const figbuf fig = asquare;
  // built-in brush: the figure changes, and is written back; the undo copy does not
  frame({ksx});
  EXPECT_NE(asquare, fig);
  EXPECT_EQ(asquare[0], fig[23]);
  EXPECT_EQ(stored(), asquare);
  EXPECT_EQ(savesquare, fig);
  frame({ksx});
  frame({ksy});
  EXPECT_EQ(asquare[0], fig[24 * 23]);
  frame({ksy});
  frame({ksz, ksz});   // one key per scan however often it went down
  frame({ksz});
  frame({ksz});
  frame({ksz});
  EXPECT_EQ(asquare, fig);

  // user brush: only the brush changes
  makebrush(asquare.data(), 0, 0, 3, 1);
  const auto brush = userbrush;
  frame({ksb}, true);
  ASSERT_EQ(cbrush, 0);
  frame({ksz});
  EXPECT_EQ(bsx, 2);
  EXPECT_EQ(bsy, 4);
  frame({ksx});
  frame({ksy});
  EXPECT_EQ(asquare, fig);
  EXPECT_EQ(savesquare, fig);
  frame({ksz});
  frame({ksx});
  frame({ksy});
  frame({ksz});
  frame({ksz});
  EXPECT_EQ(userbrush, brush);   // two flips make a half turn; with two more turns: as before
}

TEST_F(animkeys, toolandbrushkeys) {
  struct row { unsigned key; bool shift; int tool, brush; };
  const row rows[] = {
      {ksr, false, 3, 1},      {ksequal, false, 3, 2},  {ksequal, false, 3, 3}, {ksminus, false, 3, 2},
      {ksperiod, false, 6, 1}, {ksminus, false, 6, 1},  {ksv, false, 1, 1},     {ksb, false, 2, 1},
      {ksd, false, 6, 1},      {ksf, false, 4, 1},      {ksb, true, 4, 0},      {ksequal, false, 4, 0},
      {ksperiod, false, 6, 1}, {ksv, false, 1, 1},      {ksperiod, false, 1, 1},
  };
  for (const row& r : rows) {
    frame({r.key}, r.shift);
    EXPECT_EQ(animmode, r.tool) << std::hex << r.key;
    EXPECT_EQ(cbrush, r.brush) << std::hex << r.key;
  }
  frame({ksb});
  EXPECT_EQ(lastanimmode, 1);
  for (int i = 0; i < 6; ++i) frame({ksequal});
  EXPECT_EQ(cbrush, 6);
}

TEST_F(animkeys, undoandpickkeys) {
  const figbuf before = asquare;
  asquare.fill(9);
  frame({ksu});
  EXPECT_EQ(asquare, before);
  EXPECT_EQ(savesquare[0], 9);
  frame({ksu});
  EXPECT_EQ(stored()[100], 9);
  frame({kscomma});
  EXPECT_EQ(trapdown, 1);
}

}  // namespace

namespace {

// c on one of a tile's four figures of the background set copies it to the other three; on any
// other figure it changes nothing. The comma's waiting pick shows on the message line.
TEST_F(animkeys, ccopiesatiletoitsfourfigures) {
  constexpr unsigned ksc = 0x63;
  auto figure = [](int n) {
    figbuf f{};
    getsquare(f.data(), n);
    return f;
  };
  workingon = 0;
  animbox = 13;   // brick, second look
  getsquare(asquare.data(), animbox);
  asquare.fill(5);
  tainted = 1;
  frame({ksc});
  for (const int n : {1, 13, 25, 37}) EXPECT_EQ(figure(n), asquare) << "figure " << n;
  EXPECT_NE(figure(2), asquare);
  const figbuf plain = figure(50);
  animbox = 50;   // no tile: c does nothing
  getsquare(asquare.data(), animbox);
  const figbuf other = figure(2);
  frame({ksc});
  EXPECT_EQ(figure(50), plain);
  EXPECT_EQ(figure(2), other);
}

}  // namespace
