// The frame loop in this process against a private Xvfb: mouse sampling, the global keys,
// mode dispatch, copies to the window, the capture key, and the timer's merged ticks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/grox.h"
#include "support/support.h"
#include "x/x.h"

namespace {

constexpr unsigned ksaltr = 0xFFEA;
unsigned long win = 0;

int calls = 0;
void (*seen)() = nullptr;  // the handler that ran last
void countmode() {
  calls++;
  seen = countmode;
}
void othermode() { seen = othermode; }
void switchmode() {
  seen = switchmode;
  mode = othermode;
}

// one frame with its tick already given
int frame() {
  xsettle();
  itimerflag.store(1);
  return iterate();
}

class loop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    win = openxtest();
    ASSERT_NE(win, 0u);
  }
  void SetUp() override {
    worldreset();
    corereset();
    xreset();
    xfocus(win);
    xpointer(win, 320, 240);
    mode = countmode;
    calls = 0;
    seen = nullptr;
    frame();
    calls = 0;
  }
};

TEST_F(loop, buttonsoneandthreeonly) {
  struct row {
    int button, bits;
  } rows[] = {{1, 1}, {2, 0}, {3, 2}};
  for (const auto& r : rows) {
    xbutton(r.button, 1);
    frame();
    EXPECT_EQ(mbuttons, r.bits) << r.button;
    EXPECT_EQ(mbuttons2, r.bits) << r.button;
    frame();
    EXPECT_EQ(mbuttons, r.bits) << r.button;  // still held, no longer going down
    EXPECT_EQ(mbuttons2, 0) << r.button;
    xbutton(r.button, 0);
    frame();
    EXPECT_EQ(mbuttons, 0);
  }
  xbutton(1, 1);
  xbutton(3, 1);
  frame();
  EXPECT_EQ(mbuttons, 3);
  xbutton(1, 0);
  xbutton(3, 0);
  frame();
}

TEST_F(loop, clickwithinoneframecountsasheldforthatframe) {
  for (int b : {1, 3}) {
    const int bits = b == 1 ? 1 : 2;
    xbutton(b, 1);
    xbutton(b, 0);
    frame();
    EXPECT_EQ(mbuttons2, bits) << b;
    EXPECT_EQ(mbuttons, bits) << b;  // the editors paint on mbuttons: a tap must reach them
    frame();
    EXPECT_EQ(mbuttons, 0) << b;
    EXPECT_EQ(mbuttons2, 0) << b;
  }
}

TEST_F(loop, pointerclamped) {
  struct row {
    int x, y, wantx, wanty;
  } rows[] = {{100, 200, 100, 200}, {-15, -7, 0, 0},   {700, 530, 639, 479},
              {639, 479, 639, 479}, {0, 0, 0, 0},      {-1, 300, 0, 300}};
  xpointer(win, 10, 10);
  xbutton(1, 1);  // a drag begun inside keeps reporting outside the window
  for (const auto& r : rows) {
    xpointer(win, r.x, r.y);
    frame();
    EXPECT_EQ(xpos, r.wantx) << r.x << "," << r.y;
    EXPECT_EQ(ypos, r.wanty) << r.x << "," << r.y;
    EXPECT_EQ(curx, xpos);
    EXPECT_EQ(cury, ypos);
  }
  xbutton(1, 0);
  frame();
}

TEST_F(loop, altxwithleftaltonly) {
  struct row {
    unsigned mod1, mod2;
    int quits;
  } rows[] = {{ksaltl, 0, 1}, {ksaltr, 0, 0}, {ksaltl, ksshiftl, 1}, {0, 0, 0}, {ksshiftl, 0, 0}};
  for (const auto& r : rows) {
    calls = 0;
    if (r.mod1) xkey(r.mod1, 1);
    if (r.mod2) xkey(r.mod2, 1);
    xtap(ksx);
    const int q = frame();
    if (r.mod2) xkey(r.mod2, 0);
    if (r.mod1) xkey(r.mod1, 0);
    EXPECT_EQ(q, r.quits) << std::hex << r.mod1 << " " << r.mod2;
    EXPECT_EQ(calls, r.quits ? 0 : 1);  // Alt-X ends the frame before the handler
    frame();
  }
  // x held from an earlier frame, then Alt: x did not go down in this scan
  xkey(ksx, 1);
  frame();
  xkey(ksaltl, 1);
  EXPECT_EQ(frame(), 0);
  xkey(ksx, 0);
  xkey(ksaltl, 0);
  frame();
}

TEST_F(loop, modeswitchtakeseffectnextframe) {
  mode = switchmode;
  const uint8_t r0 = randcount2;
  frame();
  EXPECT_EQ(seen, switchmode);
  EXPECT_EQ(mode, othermode);
  frame();
  EXPECT_EQ(seen, othermode);
  EXPECT_EQ(static_cast<uint8_t>(randcount2 - r0), 2);
  randcount2 = 255;
  frame();
  EXPECT_EQ(randcount2, 0);  // wraps
}

TEST_F(loop, pausedoesnothingwhilenotplaying) {
  playing = 0;
  xtap(kspause);
  frame();  // would block for the next tick if it paused
  EXPECT_EQ(calls, 1);
}

uint8_t bandcolour = 0;
void drawband() {
  // writes glyph-sized blocks in the frame only; the next frame's copies bring them up
  clear();
  drawfillrect(40, 26, 8, 255);
  drawfillrect(40, 446, 8, 255);
  drawfillrect(300, 200, 8, 255);
  needtoptext = bandcolour & 1;
  needbottomtext = (bandcolour >> 1) & 1;
  needwhole = (bandcolour >> 2) & 1;
  mode = countmode;
}

TEST_F(loop, copiesbandsorwholeframe) {
  std::array<uint8_t, 768> pal;
  pal.fill(255);
  colormapon();
  palette(pal.data());
  colormapoff();
  struct row {
    uint8_t flags;
    bool top, bottom, middle;
  } rows[] = {{0, false, false, false}, {1, true, false, false}, {2, false, true, false},
              {3, true, true, false},   {4, true, true, true}};
  for (const auto& r : rows) {
    clear();
    copyup();
    bandcolour = r.flags;
    mode = drawband;
    frame();  // the handler draws and raises the flags
    frame();  // this frame copies
    const auto w = xgrab(win);
    EXPECT_EQ(rgbat(w, 42, 28) == 0xFFFFFF, r.top) << int(r.flags);
    EXPECT_EQ(rgbat(w, 42, 448) == 0xFFFFFF, r.bottom) << int(r.flags);
    EXPECT_EQ(rgbat(w, 302, 202) == 0xFFFFFF, r.middle) << int(r.flags);
    EXPECT_EQ(needwhole + needtoptext + needbottomtext, 0);
  }
  xcolors.fill(0);
}

TEST_F(loop, capturekeyprintorsysreq) {
  const std::string dir = maketempdir();
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  xtap(ksprint);
  frame();
  const bool first = fileexists(dir + "/CAP000.lbm");
  xkey(ksaltl, 1);
  xtap(kssysreq);
  xkey(ksaltl, 0);
  frame();
  const bool second = fileexists(dir + "/CAP001.lbm");
  frame();
  const bool none = !fileexists(dir + "/CAP002.lbm");
  ASSERT_EQ(chdir(old), 0);
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_TRUE(none);
}

TEST(timer, ticksmergeandarenotmadeup) {
  corereset();
  std::thread t(itimerthread);
  waittick();
  // a long busy stretch: many ticks pass but leave one flag
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(itimerflag.load(), 1);
  waittick();  // returns at once
  EXPECT_EQ(itimerflag.load(), 0);
  // no catching up: 160 ms after the stretch give about five ticks, not fifteen
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(160);
  int got = 0;
  while (std::chrono::steady_clock::now() < end) {
    waittick();
    got++;
  }
  EXPECT_LE(got, 7);
  EXPECT_GE(got, 1);
  killithread();
  t.join();
  EXPECT_EQ(killme.load(), 1);
  corereset();
}

TEST(timer, killwakesawaitingmainthread) {
  corereset();
  std::thread waker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    killithread();
  });
  waittick();  // no timer thread: only killithread can end this wait
  waker.join();
  EXPECT_EQ(killme.load(), 1);
  corereset();
}

}  // namespace
