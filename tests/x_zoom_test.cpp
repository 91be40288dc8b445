// Zoom and full screen against a private Xvfb without a window manager: the window's size and
// hints, the scaled copies pixel for pixel, the pointer divided back, and F11 both ways.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/grox.h"
#include "flow_helpers.h"
#include "support/support.h"
#include "x/x.h"

namespace {

// big enough for a window at zoom 3; full screen fits zoom 3 with margins of 40 and 30
constexpr int screenw = 2000, screenh = 1500;
constexpr int fullzoom = 3, fullx0 = 40, fully0 = 30;

uint32_t pixelat(const std::vector<uint8_t>& rgb, int w, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * w + x) * 3;
  return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
}

// The first pixel of a w x h grab that differs from the 640x480 frame scaled by n at
// (x0, y0) on black, as "x,y"; empty when the grab is exactly that.
std::string scaledmismatch(const std::vector<uint8_t>& grab, int w, int h,
                           const std::vector<uint8_t>& frame, int n, int x0, int y0) {
  if (grab.size() != static_cast<size_t>(w) * h * 3) return "no grab";
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const int fx = x - x0, fy = y - y0;
      const bool inside = fx >= 0 && fy >= 0 && fx < winw * n && fy < winh * n;
      const uint32_t want = inside ? pixelat(frame, winw, fx / n, fy / n) : 0;
      if (pixelat(grab, w, x, y) != want)
        return std::to_string(x) + "," + std::to_string(y);
    }
  return "";
}

// The 640x480 frame that a grab of a window at zoom n shows: the top-left pixel of each n x n
// square (scaledmismatch then tells whether the squares are whole).
std::vector<uint8_t> framein(const std::vector<uint8_t>& grab, int n) {
  std::vector<uint8_t> frame(static_cast<size_t>(winw) * winh * 3);
  for (int y = 0; y < winh; y++)
    for (int x = 0; x < winw; x++)
      for (int c = 0; c < 3; c++)
        frame[(static_cast<size_t>(y) * winw + x) * 3 + c] =
            grab[(static_cast<size_t>(y) * n * winw * n + x * n) * 3 + c];
  return frame;
}

// a frame full of one-pixel detail: rows and columns of colours, outlines, a checkerboard
void paintdetail(int seed) {
  std::array<uint8_t, 768> pal;
  for (int i = 0; i < 256; i++) {
    pal[3 * i] = static_cast<uint8_t>(i * 37 + seed);
    pal[3 * i + 1] = static_cast<uint8_t>(i * 91 + 3 * seed);
    pal[3 * i + 2] = static_cast<uint8_t>(255 - i);
  }
  colormapon();
  palette(pal.data());
  colormapoff();
  clear();
  for (int k = 0; k < 40; k++) drawfillrect(16 * k, (k * 53) % 460, 11 + k % 7, 1 + k);
  for (int k = 0; k < 30; k++) drawbox2(7 * k, 200 + 3 * k, 200 - 5 * k, 9 + k, 60 + k);
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 24; x++) drawfillrect(600 + x, 440 + y, 1, (x + y) % 2 ? 200 : 100);
}

class zoomed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startxvfb("2000x1500x24"); }
  void TearDown() override {
    closex();
    setzoom(1);
  }
};

TEST_F(zoomed, windowsizehintsandscaledcopies) {
  for (const int n : {2, 3}) {
    SCOPED_TRACE("zoom " + std::to_string(n));
    setzoom(n);
    const unsigned long win = openxtest();
    ASSERT_NE(win, 0u);
    EXPECT_EQ(xzoom(), n);
    const winfacts f = xfacts(win);
    EXPECT_EQ(f.w, winw * n);
    EXPECT_EQ(f.h, winh * n);
    EXPECT_EQ(f.sizeflags & (8 | 16 | 32), 8 | 16 | 32);
    EXPECT_EQ(f.minw, winw * n);
    EXPECT_EQ(f.maxw, winw * n);
    EXPECT_EQ(f.minh, winh * n);
    EXPECT_EQ(f.maxh, winh * n);
    const int w = winw * n, h = winh * n;

    // the whole frame, then single squares and a band that reaches past the right edge
    paintdetail(n);
    copyup();
    const std::vector<uint8_t> first = framergb();
    EXPECT_EQ(scaledmismatch(xgrabsize(win, w, h), w, h, first, n, 0, 0), "");
    paintdetail(n + 50);
    copyupxy(600, 440);
    copyupxy(13, 17);
    copyupxysize(32, 444, 864, 12);
    const std::vector<uint8_t> second = framergb();
    std::vector<uint8_t> want = first;
    auto take = [&](int x0, int y0, int ww, int hh) {
      for (int y = y0; y < y0 + hh && y < winh; y++)
        for (int x = x0; x < x0 + ww && x < winw; x++)
          for (int c = 0; c < 3; c++) {
            const size_t i = (static_cast<size_t>(y) * winw + x) * 3 + c;
            want[i] = second[i];
          }
    };
    take(600, 440, 24, 24);
    take(13, 17, 24, 24);
    take(32, 444, 864, 12);
    ASSERT_NE(first, second);
    EXPECT_EQ(scaledmismatch(xgrabsize(win, w, h), w, h, want, n, 0, 0), "");
    closex();
  }
}

// the pointer at each window position wx, wy reads as frame pixel fx, fy
struct pointerrow {
  int wx, wy, fx, fy;
};
void pointerat(unsigned long win, std::initializer_list<pointerrow> rows) {
  for (const pointerrow& r : rows) {
    xpointer(win, r.wx, r.wy);
    xsettle();
    scaninput();
    EXPECT_EQ(getmousex(), r.fx) << r.wx;
    EXPECT_EQ(getmousey(), r.fy) << r.wy;
  }
}

TEST_F(zoomed, pointerdividedback) {
  setzoom(3);
  const unsigned long win = openxtest();
  ASSERT_NE(win, 0u);
  pointerat(win, {{0, 0, 0, 0}, {2, 2, 0, 0}, {3, 5, 1, 1}, {1919, 1439, 639, 479}, {1000, 1, 333, 0}});
}

// In full screen the pointer goes through the same offset and zoom as the frame: at zoom 3,
// centred 40 and 30 pixels in, the margins lie left of and above the frame's pixel 0.
TEST_F(zoomed, pointerinfullscreenmappedthroughoffsetandzoom) {
  setzoom(1);
  const unsigned long win = openxtest();
  ASSERT_NE(win, 0u);
  togglefullscreen();
  for (int i = 0; i < 200 && !(xfullscreen() && xfacts(win).w == screenw); i++) {
    xsettle();
    scaninput();
  }
  ASSERT_EQ(xfullscreen(), 1);
  pointerat(win, {{fullx0, fully0, 0, 0},
                  {fullx0 + 2, fully0 + 2, 0, 0},
                  {fullx0 + 3, fully0 + 5, 1, 1},
                  {fullx0 - 1, fully0 - 1, -1, -1},
                  {fullx0 + 3 * winw - 1, fully0 + 3 * winh - 1, winw - 1, winh - 1},
                  {fullx0 + 3 * 333 + 1, fully0 + 3 * 100, 333, 100}});
  EXPECT_EQ(xzoom(), fullzoom);
}

TEST_F(zoomed, autotakesthelargestthatfitsthescreen) {
  // 2000x1500 without a window manager's work area: zoom 3 (1920x1440), zoom 4 would not fit
  setzoom(zoomauto);
  const unsigned long win = openxtest();
  ASSERT_NE(win, 0u);
  EXPECT_EQ(xzoom(), 3);
  const winfacts f = xfacts(win);
  EXPECT_EQ(f.w, 3 * winw);
  EXPECT_EQ(f.h, 3 * winh);
}

// Every primitive draws at the zoom what it draws at zoom 1: the frame read back at zoom 3 is
// the zoom-1 frame, and the window shows it in whole 3x3 squares.
TEST_F(zoomed, primitivesatzoomthreedrawthezoomoneframe) {
  auto paint = [] {
    paintdetail(7);
    std::array<uint8_t, 576> square;
    for (int i = 0; i < 576; i++) square[i] = static_cast<uint8_t>(i * 7 + i / 24);
    drawsquare(301, 103, square.data());
    drawbox(17, 300, 25, 90);
    drawbox2(304, 226, 7, 1, 91);
    drawbox2(500, 10, 0, 30, 92);
    bigpixel(381, 33, 93);
    invert(592, 32);
    invert(597, 36);
    drawstring("ZOOM 3 = ZOOM 1", 4, 4, 200);
    drawstring("AT THE FOOT", 100, 466, 201);
    store(300, 100, 5);
    restore(13, 390, 5);
    store(616, 456, 19);
    restore(0, 0, 19);
    copyup();
  };
  std::vector<uint8_t> frames[2];
  for (const int n : {1, 3}) {
    SCOPED_TRACE("zoom " + std::to_string(n));
    setzoom(n);
    const unsigned long win = openxtest();
    ASSERT_NE(win, 0u);
    ASSERT_EQ(xzoom(), n);
    paint();
    frames[n / 3] = framergb();
    const int w = winw * n, h = winh * n;
    EXPECT_EQ(scaledmismatch(xgrabsize(win, w, h), w, h, frames[n / 3], n, 0, 0), "");
    closex();
  }
  ASSERT_EQ(frames[0].size(), static_cast<size_t>(winw) * winh * 3);
  EXPECT_TRUE(frames[0] == frames[1]) << "the frame at zoom 3 is not the zoom-1 frame";
}

// Every figure and glyph drawn at zoom 3 and at zoom 6 (where the zoomed sheets need more than
// one column of squares) gives the zoom-1 frame: each figure over another, so that the shapes
// show, then a line of text and the font's glyphs; at zoom 6 also in the mask and colour passes
// of a server without XFIXES.
TEST_F(zoomed, everyfigureatzoomsixisthezoomonefigure) {
  struct pass {
    int zoom;
    bool twopasses;  // as without XFIXES: the figures' mask and colour passes
  };
  const std::array<pass, 4> passes = {{{1, false}, {3, false}, {6, false}, {6, true}}};
  std::array<std::vector<uint8_t>, 4> frames;
  for (size_t k = 0; k < passes.size(); k++) {
    const int n = passes[k].zoom;
    SCOPED_TRACE("zoom " + std::to_string(n) + (passes[k].twopasses ? " in two passes" : ""));
    setzoom(n);
    ASSERT_NE(flowtest::openlikestart(), 0u);
    ASSERT_EQ(xzoom(), n);
    if (passes[k].twopasses) xnofixes();
    clear();
    for (int f = 0; f < 384; f++) {
      const int x = 24 * (f % 26), y = 24 * (f / 26);
      puttile(x, y, (f + 191) % 384);
      puttile(x, y, f);
    }
    drawstring("THE QUICK FOX 0123456789", 8, 460, 200);
    const char* glyphs = "THE FONT'S GLYPHS 0123456789 ?!.:-";
    for (int i = 0; glyphs[i]; i++) writechar(320 + 8 * i, 440, glyphs[i]);
    frames[k] = framergb();
    closex();
  }
  ASSERT_EQ(frames[0].size(), static_cast<size_t>(winw) * winh * 3);
  EXPECT_NE(std::count(frames[0].begin(), frames[0].end(), 0), static_cast<long>(frames[0].size()))
      << "nothing was drawn";
  for (size_t k = 1; k < passes.size(); k++)
    EXPECT_TRUE(frames[k] == frames[0]) << "the frame of pass " << k << " is not the zoom-1 frame";
}

// ---- the real program ------------------------------------------------------------------

// waits for the window to reach the size w x h (the server confirms a resize in its own time)
bool sizeis(gamerun& g, int w, int h) {
  for (int i = 0; i < 50; i++) {
    const winfacts f = xfacts(g.win);
    if (f.w == w && f.h == h) return true;
    g.frames(1);
  }
  return false;
}

// F11 to full screen and back, started in a window or in full screen; with a window manager
// each switch goes through it, without one the program moves the window itself
void fullscreenroundtrip(bool wm) {
  struct row {
    std::vector<std::string> args;
    int winzoom;
    bool startsfull;
  } rows[] = {{{"--zoom", "1"}, 1, false}, {{"--zoom", "2", "--fullscreen"}, 2, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.startsfull ? "started full" : "started in a window");
    gamerun g;
    g.args = r.args;
    ASSERT_TRUE(g.start());
    const int asked = fakewmrequests();
    g.key(ksspace);  // the menu holds still
    g.frames(6);
    if (!r.startsfull) {
      ASSERT_TRUE(sizeis(g, winw, winh));
      g.key(ksf11);
    }
    ASSERT_TRUE(sizeis(g, screenw, screenh));
    g.frames(4);
    winfacts f = xfacts(g.win);
    EXPECT_EQ(f.x, 0);
    EXPECT_EQ(f.y, 0);
    EXPECT_EQ(f.maxw, screenw);
    EXPECT_EQ(f.maxh, screenh);
    const std::vector<uint8_t> full = xgrabsize(g.win, screenw, screenh);

    EXPECT_EQ(fakewmrequests() - asked, wm && !r.startsfull ? 1 : 0);
    g.key(ksf11);
    const int w = winw * r.winzoom, h = winh * r.winzoom;
    ASSERT_TRUE(sizeis(g, w, h));
    g.frames(4);
    f = xfacts(g.win);
    EXPECT_EQ(f.x, 20);
    EXPECT_EQ(f.y, 20);
    EXPECT_EQ(f.minw, w);
    EXPECT_EQ(f.maxw, w);
    EXPECT_EQ(f.minh, h);
    EXPECT_EQ(f.maxh, h);
    // the window shows the frame at its zoom; the screen showed it at 3, centred on black
    const std::vector<uint8_t> back = xgrabsize(g.win, w, h);
    const std::vector<uint8_t> frame = framein(back, r.winzoom);
    EXPECT_EQ(scaledmismatch(back, w, h, frame, r.winzoom, 0, 0), "");
    EXPECT_EQ(scaledmismatch(full, screenw, screenh, frame, fullzoom, fullx0, fully0), "");
    EXPECT_EQ(fakewmrequests() - asked, wm ? (r.startsfull ? 1 : 2) : 0);
    EXPECT_EQ(g.quit(), 0);
  }
}

TEST_F(zoomed, f11fillsthescreenandrestoresthewindow) { fullscreenroundtrip(false); }

TEST_F(zoomed, clickatzoomtwopaintsthecellunderthepointer) {
  gamerun g;
  g.args = {"--zoom", "2"};
  ASSERT_TRUE(g.start());
  g.key(ksf3);
  g.frames(6);
  constexpr int n = 2;
  const int w = winw * n, h = winh * n;
  const std::vector<uint8_t> before = xgrabsize(g.win, w, h);
  // cell row 4, column 4 has its corner at 24 * 4 - 16, 24 * 4 + 36 of the frame
  const int cx = 24 * 4 - 16, cy = 24 * 4 + 36;
  g.move(n * (cx + 12), n * (cy + 12));
  g.frames(2);
  g.button(1, 1);  // the editor paints while the button is held
  g.frames(4);
  g.button(1, 0);
  g.frames(2);
  g.move(n * 320, n * 470);  // off the field, so no stroke goes on
  g.frames(2);
  const std::vector<uint8_t> after = xgrabsize(g.win, w, h);
  // the cell under the pointer took the brick; beyond its neighbours (which its shadow may
  // darken) nothing of the playfield changed
  int changed = 0, outside = 0;
  for (int y = n * 60; y < n * 420; y++)
    for (int x = n * 32; x < n * 608; x++) {
      if (pixelat(before, w, x, y) == pixelat(after, w, x, y)) continue;
      if (x >= n * cx && x < n * (cx + 24) && y >= n * cy && y < n * (cy + 24)) changed++;
      else if (x < n * (cx - 24) || x >= n * (cx + 48) || y < n * (cy - 24) || y >= n * (cy + 48))
        outside++;
    }
  EXPECT_GT(changed, n * n * 24 * 24 / 2);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(g.quit(), 0);
}

// A screen capture at zoom 2 is the 640x480 frame itself, what the window shows at half its
// size, not the window's pixels.
TEST_F(zoomed, captureatzoomtwoistheframe) {
  gamerun g;
  g.args = {"--zoom", "2"};
  ASSERT_TRUE(g.start());
  g.key(ksspace);  // the menu holds still
  g.frames(10);
  g.key(ksprint);
  g.frames(10);
  constexpr int n = 2;
  const int w = winw * n, h = winh * n;
  const std::vector<uint8_t> shown = xgrabsize(g.win, w, h);
  const std::vector<uint8_t> frame = framein(shown, n);
  ASSERT_EQ(scaledmismatch(shown, w, h, frame, n, 0, 0), "") << "the window is no frame at zoom 2";
  png_image im{};
  im.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&im, (g.cwd + "/CAP000.png").c_str())) << "no capture";
  EXPECT_EQ(static_cast<int>(im.width), winw);
  EXPECT_EQ(static_cast<int>(im.height), winh);
  im.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> cap(PNG_IMAGE_SIZE(im));
  ASSERT_TRUE(png_image_finish_read(&im, nullptr, cap.data(), 0, nullptr));
  EXPECT_TRUE(cap == frame) << "the capture is not the frame";
  const std::string lbm = readfile(g.cwd + "/CAP000.lbm");
  ASSERT_GE(lbm.size(), 24u);
  EXPECT_EQ(lbm.substr(12, 4), "BMHD");
  EXPECT_EQ((uint8_t(lbm[20]) << 8 | uint8_t(lbm[21])), winw);
  EXPECT_EQ((uint8_t(lbm[22]) << 8 | uint8_t(lbm[23])), winh);
  EXPECT_EQ(g.quit(), 0);
}

// The capture of the real game's frame at zoom 3 is the zoom-1 capture of that frame.
TEST_F(zoomed, captureatzoomthreeisthezoomonecapture) {
  std::vector<uint8_t> caps[2];
  for (const int n : {1, 3}) {
    SCOPED_TRACE("zoom " + std::to_string(n));
    gamerun g;
    g.args = {"--zoom", std::to_string(n)};
    ASSERT_TRUE(g.start());
    g.key(ksspace);  // the menu holds still
    g.frames(10);
    g.key(ksprint);
    g.frames(10);
    png_image im{};
    im.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&im, (g.cwd + "/CAP000.png").c_str())) << "no capture";
    ASSERT_EQ(static_cast<int>(im.width), winw);
    ASSERT_EQ(static_cast<int>(im.height), winh);
    im.format = PNG_FORMAT_RGB;
    caps[n / 3].resize(PNG_IMAGE_SIZE(im));
    ASSERT_TRUE(png_image_finish_read(&im, nullptr, caps[n / 3].data(), 0, nullptr));
    // the window shows that capture scaled by n
    const std::vector<uint8_t> shown = xgrabsize(g.win, winw * n, winh * n);
    EXPECT_EQ(scaledmismatch(shown, winw * n, winh * n, caps[n / 3], n, 0, 0), "");
    EXPECT_EQ(g.quit(), 0);
  }
  EXPECT_TRUE(caps[0] == caps[1]) << "the capture at zoom 3 differs from the one at zoom 1";
}

// last: from here on the window manager manages every window of the program
TEST_F(zoomed, f11asksthewindowmanagerwhenthereisone) {
  startfakewm();
  fullscreenroundtrip(true);
}

}  // namespace
