// The window, surfaces, figure drawing, save-under, copies to the window, palette and font,
// against a private Xvfb.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/grox.h"
#include "files/files.h"
#include "support/support.h"
#include "x/x.h"

namespace {

std::array<std::vector<uint8_t>, 4> pics;
unsigned long win = 0;

using rgb = std::array<uint8_t, 3>;
constexpr rgb cola = {0x0F, 0xF0, 0x33};  // background colour of the tests
constexpr rgb colb = {0xF0, 0x0F, 0x55};  // figure colour; cola | colb differs from both
constexpr rgb colc = {0x20, 0x40, 0x80};
constexpr rgb offsheet = {11, 22, 33};

// set n's palette index i gets colour c
void setpal(int n, int i, rgb c) { memcpy(&gfxsets[n].pal[3 * i], c.data(), 3); }

// fills figure s of set n with a function of (x, y) giving the colour index
template <class F>
void paintfig(int n, int s, F f) {
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 24; x++)
      pics[n][(24 * (s / 12) + y) * picw + 24 * (s % 12) + x] = static_cast<uint8_t>(f(x, y));
}

// test figures of set 0: 0 solid a, 1 left half b and right half transparent, 2 transparent,
// 3 checkerboard of b and c; glyph cells of the font area get one distinct colour each
void buildsets() {
  for (int n = 0; n < 4; n++) {
    pics[n].assign(picsize, 0);
    gfxsets[n].pixels = pics[n].data();
    gfxsets[n].pal.fill(0);
  }
  setpal(0, 1, cola);
  setpal(0, 2, colb);
  setpal(0, 3, colc);
  paintfig(0, 0, [](int, int) { return 1; });
  paintfig(0, 1, [](int x, int) { return x < 12 ? 2 : 0; });
  paintfig(0, 3, [](int x, int y) { return (x + y) % 2 ? 2 : 3; });
  // glyph g: an 8x12 cell at (216 + 8 (g mod 9), 120 + 12 (g div 9)), index 10 + g with a
  // transparent left column so the opaque copy can be seen
  for (int g = 0; g < 54; g++) {
    setpal(0, 10 + g, {static_cast<uint8_t>(4 * g + 8), static_cast<uint8_t>(200 - 3 * g), 77});
    for (int y = 0; y < 12; y++)
      for (int x = 0; x < 8; x++)
        pics[0][(120 + 12 * (g / 9) + y) * picw + 216 + 8 * (g % 9) + x] =
            static_cast<uint8_t>(x == 0 ? 0 : 10 + g);
  }
  // pixels right of and below the figure area belong to no figure
  setpal(0, 100, offsheet);
  for (int y = 0; y < pich; y++)
    for (int x = 0; x < picw; x++)
      if (x >= 288 || y >= 192) pics[0][y * picw + x] = 100;
  dumpgfx();
  for (int n = 0; n < 4; n++) createinout(n);
  getcolors();
  getfigures();
}

rgb at(const std::vector<uint8_t>& f, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * winw + x) * 3;
  return {f[i], f[i + 1], f[i + 2]};
}

// every pixel of the w x h rectangle at x, y has colour c
bool allof(const std::vector<uint8_t>& f, int x0, int y0, int w, int h, rgb c) {
  for (int y = y0; y < y0 + h; y++)
    for (int x = x0; x < x0 + w; x++)
      if (at(f, x, y) != c) return false;
  return true;
}

class display : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    win = openxtest();
    ASSERT_NE(win, 0u);
    fontinit();
    buildsets();
  }
  void SetUp() override {
    clear();
    copyup();
    xsync();
  }
};

TEST_F(display, selectionframevisiblebeforeanypalette) {
  // the level editor outlines its tile slot in colour 1 and erases it in colour 0
  drawbox(128, 450, 25, 1);
  EXPECT_TRUE(allof(framergb(), 128, 450, 26, 1, {255, 255, 255}));
  drawbox(128, 450, 25, 0);
  EXPECT_TRUE(allof(framergb(), 128, 450, 26, 1, {0, 0, 0}));
}

TEST_F(display, windowhints) {
  const winfacts f = xfacts(win);
  EXPECT_EQ(f.title.rfind("X Groxer", 0), 0u) << f.title;
  EXPECT_GT(f.title.size(), strlen("X Groxer"));  // the byline follows
  EXPECT_EQ(f.iconname, "X Groxer");
  // the class the desktop entry names in StartupWMClass
  EXPECT_EQ(f.resname, "groxer");
  EXPECT_EQ(f.resclass, "Groxer");
  EXPECT_EQ(f.netname, "X Groxer");
  // the close button sends a message instead of cutting the connection
  EXPECT_EQ(f.protocols, std::vector<std::string>{"WM_DELETE_WINDOW"});
  EXPECT_EQ(f.sizeflags & (8 | 16 | 32), 8 | 16 | 32);
  EXPECT_EQ(f.minw, 640);
  EXPECT_EQ(f.minh, 480);
  EXPECT_EQ(f.maxw, 640);
  EXPECT_EQ(f.maxh, 480);
  EXPECT_EQ(f.w, 640);
  EXPECT_EQ(f.h, 480);
  EXPECT_EQ(f.x, 20);
  EXPECT_EQ(f.y, 20);
  EXPECT_TRUE(f.viewable);
  EXPECT_EQ(f.wmflags & 7, 7u);  // input, state and icon pixmap hints
  EXPECT_TRUE(f.wminput);
  EXPECT_EQ(f.wmstate, 1);  // NormalState
  // KeyPress KeyRelease ButtonPress ButtonRelease PointerMotion Exposure FocusChange
  const long want = (1L << 0) | (1L << 1) | (1L << 2) | (1L << 3) | (1L << 6) | (1L << 15) |
                    (1L << 21);
  EXPECT_EQ(f.eventmask & want, want);
}

// The window's icon is the hero's figure as the pictures hold it: 24x24, then doubled to
// 48x48, row by row, colour index 0 transparent.
TEST_F(display, iconistheherosfigure) {
  constexpr rgb light = {0xC8, 0x64, 0x0A};
  setpal(1, 5, colc);
  setpal(1, 6, light);
  // a transparent left band and a pattern that a mirrored or turned copy would not match
  auto hero = [](int x, int y) { return x < 4 ? 0 : (x + 2 * y) % 3 ? 5 : 6; };
  paintfig(1, 72, hero);
  paintfig(1, 73, [](int, int) { return 6; });   // its neighbours differ
  paintfig(1, 60, [](int, int) { return 6; });
  seticon();
  const std::vector<uint32_t> icon = xicon(win);
  ASSERT_EQ(icon.size(), 2u + 24 * 24 + 2 + 48 * 48);
  auto argb = [](rgb c) { return 0xFF000000u | uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2]; };
  size_t at = 0;
  for (const int k : {1, 2}) {
    EXPECT_EQ(icon[at++], 24u * k);
    EXPECT_EQ(icon[at++], 24u * k);
    int wrong = 0;
    for (int y = 0; y < 24 * k; y++)
      for (int x = 0; x < 24 * k; x++) {
        const int c = hero(x / k, y / k);
        wrong += icon[at++] != (c == 0 ? 0u : argb(c == 5 ? colc : light));
      }
    EXPECT_EQ(wrong, 0) << "size " << 24 * k;
  }
  for (const int f : {72, 73, 60}) paintfig(1, f, [](int, int) { return 0; });
}

TEST_F(display, clearispixelzero) {
  puttile(100, 100, 0);
  clear();
  const auto f = framergb();
  EXPECT_TRUE(allof(f, 0, 0, winw, winh, {0, 0, 0}));
}

TEST_F(display, figuresmaskthenor) {
  puttile(48, 48, 0);   // solid a
  puttile(48, 48, 1);   // left half b, right half transparent
  puttile(96, 48, 2);   // fully transparent on black
  puttile(120, 48, 0);
  puttile(120, 48, 2);  // fully transparent on a
  const auto f = framergb();
  EXPECT_TRUE(allof(f, 48, 48, 12, 24, colb));   // b replaced a, not a | b
  EXPECT_TRUE(allof(f, 60, 48, 12, 24, cola));   // a kept under transparent pixels
  EXPECT_TRUE(allof(f, 96, 48, 24, 24, {0, 0, 0}));
  EXPECT_TRUE(allof(f, 120, 48, 24, 24, cola));
  EXPECT_TRUE(allof(f, 144, 48, 24, 24, {0, 0, 0}));  // nothing drawn beyond the figure
}

TEST_F(display, figuresfromeveryset) {
  // figure 96n + 5 comes from set n; each set gets its own colour at a different index
  const rgb cols[4] = {{1, 2, 3}, {9, 8, 7}, {100, 0, 50}, {0, 255, 255}};
  for (int n = 0; n < 4; n++) {
    setpal(n, 40 + n, cols[n]);
    paintfig(n, 5, [n](int, int) { return 40 + n; });
  }
  dumpgfx();
  for (int n = 0; n < 4; n++) createinout(n);
  getcolors();
  getfigures();
  for (int n = 0; n < 4; n++) puttile(24 * n, 200, 96 * n + 5);
  const auto f = framergb();
  for (int n = 0; n < 4; n++) EXPECT_TRUE(allof(f, 24 * n, 200, 24, 24, cols[n])) << n;
  for (int n = 0; n < 4; n++) paintfig(n, 5, [](int, int) { return 0; });
  buildsets();
}

TEST_F(display, picturemarginsinnofigure) {
  for (int f = 0; f < 384; f++) puttile(24 * (f % 26), 24 * (f / 26), f);
  const auto fr = framergb();
  for (int y = 0; y < winh; y++)
    for (int x = 0; x < winw; x++) ASSERT_NE(at(fr, x, y), offsheet) << x << "," << y;
  EXPECT_TRUE(allof(fr, 0, 0, 24, 24, cola));  // figure 0 was drawn
}

TEST_F(display, restoregivesbackexactly) {
  puttile(200, 200, 3);
  puttile(224, 200, 0);
  const auto before = framergb();
  store(212, 200, 4);
  store(10, 10, 19);
  puttile(212, 200, 1);
  puttile(10, 10, 0);
  const auto drawn = framergb();
  EXPECT_NE(drawn, before);
  restore(212, 200, 4);
  restore(10, 10, 19);
  EXPECT_EQ(framergb(), before);
  // a slot outside 0..19 is ignored rather than reaching past the strip
  store(0, 0, 20);
  restore(0, 0, -1);
  EXPECT_EQ(framergb(), before);
}

TEST_F(display, markedsquaresversuswholecopy) {
  puttile(48, 60, 0);
  puttile(96, 60, 0);
  copyupxy(48, 60);
  auto w = xgrab(win);
  auto f = framergb();
  ASSERT_EQ(w.size(), f.size());
  EXPECT_TRUE(allof(w, 48, 60, 24, 24, cola));
  EXPECT_TRUE(allof(w, 96, 60, 24, 24, {0, 0, 0}));  // drawn but not copied yet
  needwhole = needtoptext = needbottomtext = 1;
  copyup();
  EXPECT_EQ(needwhole + needtoptext + needbottomtext, 0);
  EXPECT_EQ(xgrab(win), framergb());
}

TEST_F(display, eachmarkedsquaregoesuponce) {
  // a sprite that stands still is taken off and put back on the same square in one frame; one
  // that steps along a row or a column goes up as one band of both squares, never more pixels
  struct row {
    std::vector<markpair> noted;
    unsigned long copies;
  } rows[] = {{{}, 0},
              {{{48, 60}}, 1},
              {{{48, 60}, {48, 60}}, 1},
              {{{48, 60}, {72, 60}, {48, 60}, {72, 60}, {48, 84}}, 2},
              {{{48, 60}, {60, 48}}, 2},
              {{{48, 60}, {51, 60}}, 1},
              {{{48, 60}, {48, 63}}, 1},
              {{{48, 60}, {51, 63}}, 2},
              {{{48, 60}, {73, 60}}, 2},
              {{{48, 60}, {96, 60}, {72, 60}}, 1}};
  // (each band copied whole, as the plain drawing does, not only the parts written since shown)
  xplaindraw(true);
  for (const auto& r : rows) {
    markpoint = 0;
    for (const auto& m : r.noted) mark(m.x, m.y);
    const unsigned long before = xrequests();
    domarks();
    EXPECT_EQ(xrequests() - before, r.copies) << r.noted.size();
    EXPECT_EQ(markpoint, 0);
  }
  xplaindraw(false);
  // and every square noted still reaches the window
  for (const int x : {48, 72}) puttile(x, 60, 0);
  markpoint = 0;
  for (const int x : {48, 72, 48}) mark(x, 60);
  domarks();
  const auto w = xgrab(win);
  EXPECT_TRUE(allof(w, 48, 60, 48, 24, cola));
  // squares a column apart go up as two: the column between them stays as the window had it
  for (const int x : {200, 225}) puttile(x, 300, 0);
  markpoint = 0;
  for (const int x : {200, 225}) mark(x, 300);
  domarks();
  const auto apart = xgrab(win);
  EXPECT_TRUE(allof(apart, 200, 300, 24, 24, cola));
  EXPECT_TRUE(allof(apart, 225, 300, 24, 24, cola));
  EXPECT_TRUE(allof(apart, 224, 300, 1, 24, {0, 0, 0}));
}

TEST_F(display, bandcopyclippedatedge) {
  for (int x = 0; x < winw; x += 24) puttile(x, 24, 0);
  copyupxysize(32, 24, 864, 12);  // as the frame loop copies the status band
  const auto w = xgrab(win);
  EXPECT_TRUE(allof(w, 32, 24, winw - 32, 12, cola));
  EXPECT_TRUE(allof(w, 0, 24, 32, 12, {0, 0, 0}));
  EXPECT_TRUE(allof(w, 0, 36, winw, 12, {0, 0, 0}));
}

TEST_F(display, exposurerepaintsfromframe) {
  puttile(300, 300, 0);
  copyup();
  xsync();
  puttile(400, 300, 0);  // in the frame only
  xexpose(win);
  auto w = xgrab(win);
  EXPECT_TRUE(allof(w, 300, 300, 24, 24, {0, 0, 0}));  // the server cleared it
  needwhole = needtoptext = needbottomtext = 1;
  xsettle();
  scaninput();
  EXPECT_EQ(needwhole + needtoptext + needbottomtext, 0);
  EXPECT_EQ(xgrab(win), framergb());
}

TEST_F(display, invertandoutlines) {
  puttile(50, 50, 3);
  const auto before = framergb();
  invert(55, 55);
  const auto once = framergb();
  for (int y = 55; y < 66; y++)
    for (int x = 55; x < 66; x++) {
      const rgb a = at(before, x, y), b = at(once, x, y);
      for (int c = 0; c < 3; c++) ASSERT_EQ(a[c] ^ b[c], 0xFF) << x << "," << y;
    }
  EXPECT_EQ(at(once, 66, 55), at(before, 66, 55));
  EXPECT_EQ(at(once, 55, 66), at(before, 55, 66));
  invert(55, 55);
  EXPECT_EQ(framergb(), before);
}

TEST_F(display, editorpalettedrawsexactrgb) {
  // before the editor ran, every colour argument draws pixel value 0
  xcolors.fill(0);
  drawfillrect(0, 0, 10, 77);
  EXPECT_TRUE(allof(framergb(), 0, 0, 10, 10, {0, 0, 0}));

  std::array<uint8_t, 768> pal;
  for (int i = 0; i < 256; i++) {
    pal[3 * i] = static_cast<uint8_t>(i);
    pal[3 * i + 1] = static_cast<uint8_t>(255 - i);
    pal[3 * i + 2] = static_cast<uint8_t>((i * 37) & 255);
  }
  colormapon();
  palette(pal.data());
  for (int i = 0; i < 256; i++) drawfillrect(2 * (i % 64), 100 + 2 * (i / 64), 2, i);
  bigpixel(300, 300, 255);
  drawbox(400, 400, 10, 200);
  drawbox2(450, 400, 20, 5, 201);
  std::array<uint8_t, 576> sq;
  for (int i = 0; i < 576; i++) sq[i] = static_cast<uint8_t>(i % 256);
  drawsquare(500, 300, sq.data());
  auto f = framergb();
  for (int i = 0; i < 256; i++) {
    const rgb want = {pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]};
    ASSERT_TRUE(allof(f, 2 * (i % 64), 100 + 2 * (i / 64), 2, 2, want)) << i;
  }
  const rgb c255 = {pal[765], pal[766], pal[767]};
  EXPECT_TRUE(allof(f, 300, 300, 8, 8, c255));
  EXPECT_NE(at(f, 308, 300), c255);
  // an outline of size s covers s + 1 pixels each way, inside stays untouched
  const rgb c200 = {pal[600], pal[601], pal[602]}, c201 = {pal[603], pal[604], pal[605]};
  EXPECT_TRUE(allof(f, 400, 400, 11, 1, c200));
  EXPECT_TRUE(allof(f, 400, 410, 11, 1, c200));
  EXPECT_TRUE(allof(f, 410, 400, 1, 11, c200));
  EXPECT_TRUE(allof(f, 401, 401, 9, 9, {0, 0, 0}));
  EXPECT_TRUE(allof(f, 450, 405, 21, 1, c201));
  EXPECT_TRUE(allof(f, 470, 400, 1, 6, c201));
  for (int i = 0; i < 576; i++) {
    const int idx = i % 256;
    ASSERT_EQ(at(f, 500 + i % 24, 300 + i / 24),
              (rgb{pal[3 * idx], pal[3 * idx + 1], pal[3 * idx + 2]}))
        << i;
  }
  // a slider change: one entry altered and loaded again
  pal[3 * 7] = 250;
  palette(pal.data());
  drawfillrect(600, 0, 4, 7);
  EXPECT_TRUE(allof(framergb(), 600, 0, 4, 4, (rgb{250, pal[22], pal[23]})));
  colormapoff();
  // the entries keep their values after the editor is left
  EXPECT_NE(xcolors[255], 0u);
  // the game's figures look the same as before the editor
  puttile(0, 0, 0);
  EXPECT_TRUE(allof(framergb(), 0, 0, 24, 24, cola));
}

TEST_F(display, fontglyphsandopaquecopy) {
  auto glyphrgb = [](int g) {
    return rgb{static_cast<uint8_t>(4 * g + 8), static_cast<uint8_t>(200 - 3 * g), 77};
  };
  // a character cell shows its glyph, its first column the glyph's transparent pixel as 0
  struct row {
    int ch, glyph;
  } rows[] = {{'A', 0}, {'a', 0}, {'z', 25}, {'Z', 25}, {'0', 26}, {'9', 35}, {'.', 36},
              {':', 37}, {'!', 38}, {'?', 39}, {'#', 40}, {'/', 41}, {'\\', 42}, {'*', 43},
              {'-', 44}, {',', 45}, {'>', 46}, {'<', 47}, {' ', 48}, {'=', 49}, {'_', 50},
              {'"', 53}, {'~', 53}, {0, 53}, {127, 53}, {128, 53}, {255, 53}, {-1, 53}};
  for (const auto& r : rows) {
    puttile(0, 0, 0);  // a non-black background under the cell
    writechar(4, 4, r.ch);
    const auto f = framergb();
    EXPECT_TRUE(allof(f, 4, 4, 1, 12, {0, 0, 0})) << r.ch;  // opaque: background erased
    EXPECT_TRUE(allof(f, 5, 4, 7, 12, glyphrgb(r.glyph))) << r.ch;
    EXPECT_TRUE(allof(f, 12, 4, 12, 12, cola)) << r.ch;  // nothing beyond the cell
  }
}

TEST(fonttable, fmapentries) {
  fontinit();
  const std::string font = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.:!?#/\\*-,>< =_";
  for (int c = 0; c < 128; c++) {
    const auto pos = font.find(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
    const int want = c != 0 && pos != std::string::npos ? static_cast<int>(pos) : 53;
    EXPECT_EQ(fmap[c], want) << c;
  }
}

}  // namespace
