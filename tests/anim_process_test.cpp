// Graphics editor per-frame mouse work, without a display: frames driven through curx, cury
// and the button bits, the results read from the editor's figures and the picture set.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "anim/anim.h"
#include "core/grox.h"
#include "files/files.h"
#include "support.h"

namespace {

std::array<std::array<uint8_t, picsize>, 4> setpixels;

// Window position of view pixel (x, y), of tool icon k, of colour c in the grid, of box n.
int viewx(int x) { return 381 + 8 * x + 4; }
int viewy(int y) { return 33 + 8 * y + 4; }
int iconx(int k) { return 592 + 12 * (k % 2) + 5; }
int icony(int k) { return 32 + 12 * (k / 2) + 5; }

class animproc : public ::testing::Test {
 protected:
  void SetUp() override {
    corereset();
    animinit();
    for (int s = 0; s < 4; ++s) {
      auto& px = setpixels[s];
      for (int i = 0; i < picsize; ++i) px[i] = static_cast<uint8_t>(20 + (i % picw) / 24 + 12 * (i / picw / 24));
      gfxsets[s].pixels = px.data();
      for (int i = 0; i < 768; ++i) gfxsets[s].pal[i] = static_cast<uint8_t>(i);
    }
    mode = mode2;
    getsquare(asquare.data(), 0);
    savesquare = asquare;
  }
  void TearDown() override {
    for (auto& s : gfxsets) s.pixels = nullptr;
    mode = nullptr;
  }
  // One frame with the pointer at (x, y) and these buttons held (bit 0 button 1, bit 1 button 3).
  void frame(int x, int y, int buttons) {
    curx = x;
    cury = y;
    mbuttons2 = buttons & ~held;
    mbuttons = held = buttons;
    animprocess();
  }
  void click(int x, int y, int buttons = 1) {
    frame(x, y, buttons);
    frame(x, y, 0);
  }
  void drag(int x0, int y0, int x1, int y1, int buttons) {
    frame(viewx(x0), viewy(y0), buttons);
    frame(viewx(x1), viewy(y1), buttons);
    frame(viewx(x1), viewy(y1), 0);
  }
  // Figure 0 of the set being edited as it is stored now.
  figbuf stored(int n = 0) {
    figbuf f{};
    getsquare(f.data(), n);
    return f;
  }
  int held = 0;
};

int countof(const figbuf& b, int c) { return static_cast<int>(std::count(b.begin(), b.end(), c)); }

TEST_F(animproc, areasandicons) {
  struct row { int x, y, area; };
  for (const row r : {row{396, 256, areacolors}, row{587, 447, areacolors}, row{64, 32, areaboxes},
                      row{363, 231, areaboxes}, row{381, 33, areaview}, row{572, 224, areaview},
                      row{380, 100, areanone}, row{592, 32, areatools}, row{615, 115, areatools},
                      row{615, 116, areanone}, row{300, 300, areasliders}, row{347, 427, areasliders},
                      row{593, 185, areaswatch}, row{632, 224, areaswatch}, row{0, 0, areanone}}) {
    curx = r.x;
    cury = r.y;
    EXPECT_EQ(findcurs(), r.area) << r.x << "," << r.y;
  }
  for (int k = 0; k < 14; ++k) {
    curx = iconx(k);
    cury = icony(k);
    EXPECT_EQ(whichfunc(592, 32), k);
  }
}

TEST_F(animproc, drawjoinsthepixelsofsuccessiveframes) {
  const figbuf before = stored();
  frame(viewx(2), viewy(2), 1);
  frame(viewx(2), viewy(6), 1);
  frame(viewx(2), viewy(6), 0);
  EXPECT_EQ(savesquare, before);   // the undo copy is the figure before the press
  const figbuf f = stored();
  for (int y = 2; y <= 6; ++y) EXPECT_EQ(f[24 * y + 2], 1) << y;
  EXPECT_EQ(countof(f, 1), 5);
  EXPECT_EQ(asquare, f);
  frame(viewx(9), viewy(9), 2);   // button 3 draws the background colour
  frame(viewx(9), viewy(9), 0);
  EXPECT_EQ(stored()[24 * 9 + 9], 0);
}

// The freehand brush goes on every point of the line between the view pixels of successive
// frames of a stroke; leaving the view, releasing or pressing again starts a new line.
TEST_F(animproc, freehanddragstampsthelinebetweenframes) {
  struct step {
    int x, y, buttons;   // view pixel, or a window point outside the view when off is set
    bool off;
  };
  auto at = [](int x, int y, int b = 1) { return step{x, y, b, false}; };
  const step out{380, 100, 1, true};   // beside the view, in no area
  using pixels = std::vector<std::pair<int, int>>;   // (x, y)
  auto across = [](int y, int x0, int x1) {
    pixels p;
    for (int x = x0; x <= x1; ++x) p.emplace_back(x, y);
    return p;
  };
  struct row {
    const char* name;
    int brush;
    std::vector<step> steps;
    pixels want;   // every pixel the stroke painted in colour 1
    pixels back;   // every pixel it painted in the background colour 0
    pixels kept;   // those of want that an undo keeps: painted before the last press
  };
  const std::vector<row> rows = {
      {"fast horizontal", 1, {at(1, 4), at(20, 4)}, across(4, 1, 20), {}, {}},
      {"fast leftwards", 1, {at(22, 9), at(3, 9)}, across(9, 3, 22), {}, {}},
      {"diagonal", 1, {at(3, 3), at(9, 9)},
       {{3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}}, {}, {}},
      // as animline would draw it: from (0, 0) to (5, 2) the tie steps down
      {"shallow diagonal", 1, {at(0, 0), at(5, 2)},
       {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}, {}, {}},
      {"over three frames", 1, {at(10, 1), at(10, 5), at(14, 5)},
       joined(pixels{{10, 1}, {10, 2}, {10, 3}, {10, 4}}, across(5, 10, 14)), {}, {}},
      {"slow drag", 1, {at(4, 4), at(5, 4), at(5, 5), at(6, 6), at(6, 6)},
       {{4, 4}, {5, 4}, {5, 5}, {6, 6}}, {}, {}},
      // brush 2 covers the cursor pixel and the ones right, below and below-right of it
      {"brush 2 diagonal", 2, {at(2, 2), at(5, 5)},
       {{2, 2}, {3, 2}, {2, 3}, {3, 3}, {4, 3}, {3, 4}, {4, 4}, {5, 4}, {4, 5}, {5, 5}, {6, 5}, {5, 6},
        {6, 6}}, {}, {}},
      {"out and back in", 1, {at(2, 3), at(8, 3), out, at(8, 12), at(8, 16)},
       joined(across(3, 2, 8), pixels{{8, 12}, {8, 13}, {8, 14}, {8, 15}, {8, 16}}), {}, {}},
      {"a new press", 1, {at(2, 20), at(6, 20), at(6, 20, 0), at(12, 20), at(15, 20)},
       joined(across(20, 2, 6), across(20, 12, 15)), {}, across(20, 2, 6)},
      // button 3 going down while button 1 is held begins a stroke of its own
      {"a press while held", 1, {at(2, 14), at(6, 14), at(12, 14, 3), at(15, 14, 3)}, across(14, 2, 6),
       across(14, 12, 15), across(14, 2, 6)},
  };
  for (const auto& r : rows) {
    SetUp();
    cbrush = r.brush;
    const figbuf before = stored();
    for (const step& s : r.steps) frame(s.off ? s.x : viewx(s.x), s.off ? s.y : viewy(s.y), s.buttons);
    frame(380, 100, 0);
    figbuf want = before;
    for (const auto& [x, y] : r.want) want[24 * y + x] = 1;
    for (const auto& [x, y] : r.back) want[24 * y + x] = 0;
    EXPECT_EQ(stored(), want) << r.name;
    click(iconx(0), icony(0));   // undo gives back the figure as the last press found it
    figbuf undone = before;
    for (const auto& [x, y] : r.kept) undone[24 * y + x] = 1;
    EXPECT_EQ(stored(), undone) << r.name;
  }
}

TEST_F(animproc, linefollowsthecursoruntilrelease) {
  click(iconx(1), icony(1));
  EXPECT_EQ(animmode, 1);
  frame(viewx(0), viewy(0), 1);
  frame(viewx(10), viewy(20), 1);   // rubber band: this line is replaced by the next
  frame(viewx(5), viewy(2), 1);
  frame(viewx(5), viewy(2), 0);
  const figbuf f = stored();
  EXPECT_EQ(countof(f, 1), 6);
  for (int p : {0, 1, 24 + 2, 24 + 3, 48 + 4, 48 + 5}) EXPECT_EQ(f[p], 1) << p;
  click(viewx(7), viewy(7));   // press and release without moving stamps once
  EXPECT_EQ(countof(stored(), 1), 7);
}

TEST_F(animproc, boxfillandtoolfive) {
  click(iconx(3), icony(3));
  ASSERT_EQ(animmode, 3);
  drag(5, 7, 2, 3, 1);
  figbuf f = stored();
  EXPECT_EQ(countof(f, 1), 20);
  EXPECT_EQ(f[24 * 3 + 2], 1);
  EXPECT_EQ(f[24 * 7 + 5], 1);

  click(iconx(4), icony(4));
  animbcolor = 9;
  click(viewx(20), viewy(20), 2);   // fill with the background colour for button 3
  EXPECT_EQ(countof(stored(), 9), figsize - 20);

  click(iconx(5), icony(5));
  ASSERT_EQ(animmode, 5);
  const figbuf before = stored();
  drag(0, 0, 10, 10, 1);
  frame(viewx(4), viewy(4), 0);   // no preview either: the view shows the figure
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(bsquare, before);
}

TEST_F(animproc, grabcutsauserbrushandreturnstothetool) {
  click(iconx(1), icony(1));   // line, then grab
  click(iconx(2), icony(2));
  ASSERT_EQ(animmode, 2);
  EXPECT_EQ(lastanimmode, 1);
  drag(6, 4, 2, 3, 1);
  EXPECT_EQ(cbrush, 0);
  EXPECT_EQ(bsx, 5);
  EXPECT_EQ(bsy, 2);
  EXPECT_EQ(animmode, 1);
  EXPECT_EQ(userbrush[0], stored()[24 * 3 + 2]);
  EXPECT_EQ(stored(), savesquare);   // a grab with button 1 leaves the figure

  // grab with button 3 cuts: the rectangle becomes the background colour
  click(iconx(3), icony(3));   // box: not a drawing tool, so the grab returns to draw
  click(iconx(2), icony(2));
  animbcolor = 4;
  drag(0, 0, 1, 1, 2);
  EXPECT_EQ(bsx, 2);
  EXPECT_EQ(animmode, 6);
  EXPECT_EQ(countof(stored(), 4), 4);

  // released outside the view: no brush, the tool stays the grab
  click(iconx(2), icony(2));
  frame(viewx(8), viewy(8), 1);
  frame(viewx(9), viewy(9), 1);
  frame(100, 300, 1);
  frame(100, 300, 0);
  EXPECT_EQ(animmode, 2);
  EXPECT_EQ(bsx, 2);
}

TEST_F(animproc, brushiconsandclearundo) {
  click(iconx(3), icony(3));
  click(iconx(10), icony(10));   // brush 3 while boxing: the draw tool comes back
  EXPECT_EQ(cbrush, 3);
  EXPECT_EQ(animmode, 6);
  click(iconx(1), icony(1));
  click(iconx(13), icony(13));   // the line tool keeps its tool
  EXPECT_EQ(cbrush, 6);
  EXPECT_EQ(animmode, 1);
  click(iconx(14), icony(14));   // icons 14 and 15 lie outside the column's area
  EXPECT_EQ(cbrush, 6);

  const figbuf before = stored();
  animbcolor = 7;
  click(iconx(7), icony(7));
  EXPECT_EQ(countof(stored(), 7), figsize);
  EXPECT_EQ(savesquare, before);
  click(iconx(0), icony(0));     // undo, twice
  EXPECT_EQ(stored(), before);
  click(iconx(0), icony(0));
  EXPECT_EQ(countof(stored(), 7), figsize);
}

TEST_F(animproc, colourgridandsliders) {
  frame(397 + 12 * 5 + 3, 257 + 12 * 2 + 3, 1);   // colour 37
  EXPECT_EQ(animcolor, 37);
  frame(397 + 12 * 6 + 3, 257 + 12 * 2 + 3, 1);   // dragged on to 38
  frame(397 + 12 * 6 + 3, 257 + 12 * 2 + 3, 0);
  EXPECT_EQ(animcolor, 38);
  click(397 + 12 * 15 + 3, 257 + 12 * 15 + 3, 2);
  EXPECT_EQ(animbcolor, 255);
  EXPECT_EQ(animcolor, 38);

  struct row { int y, v; };
  uint8_t* green = &gfxsets[0].pal[3 * 38 + 1];
  frame(320, 400, 1);
  for (const row r : {row{400, 54}, row{299, 255}, row{0, 255}, row{427, 0}, row{479, 0}, row{350, 154}}) {
    frame(500, r.y, 1);   // the slider of the press, wherever the cursor goes
    EXPECT_EQ(*green, r.v) << r.y;
  }
  frame(500, 300, 0);
  frame(500, 330, 0);
  EXPECT_EQ(*green, 154);
  EXPECT_EQ(gfxsets[0].pal[3 * 38], 3 * 38);
  EXPECT_EQ(gfxsets[0].pal[3 * 38 + 2], 3 * 38 + 2);
}

TEST_F(animproc, figuregridselectsandcopies) {
  frame(64 + 25 * 3 + 5, 32 + 5, 1);
  frame(64 + 25 * 4 + 5, 32 + 25 + 5, 1);   // dragging with button 1 selects as it goes
  frame(64 + 25 * 4 + 5, 32 + 25 + 5, 0);
  EXPECT_EQ(animbox, 16);
  EXPECT_EQ(animboxx, 65 + 100);
  EXPECT_EQ(animboxy, 58);
  EXPECT_EQ(asquare, stored(16));
  EXPECT_EQ(savesquare, stored(16));

  const figbuf five = stored(5), seventeen = stored(17);
  frame(64 + 25 * 5 + 5, 32 + 5, 2);
  frame(64 + 25 * 5 + 5, 32 + 25 + 5, 2);
  frame(64 + 25 * 5 + 5, 32 + 25 + 5, 0);
  EXPECT_EQ(animbox, 17);
  EXPECT_EQ(stored(17), five);
  EXPECT_EQ(stored(5), five);
  EXPECT_EQ(savesquare, seventeen);
  // a drag that began in the view does not act in the grid
  frame(viewx(1), viewy(1), 2);
  frame(64 + 5, 32 + 5, 2);
  frame(64 + 5, 32 + 5, 0);
  EXPECT_EQ(animbox, 17);
}

TEST_F(animproc, swatchpickandcoordinates) {
  asquare[24 * 4 + 4] = 77;
  putsquare(0, asquare.data());
  click(600, 200, 2);   // background pick armed
  EXPECT_EQ(trapdown, 2);
  click(viewx(4), viewy(4));
  EXPECT_EQ(animbcolor, 77);
  EXPECT_EQ(trapdown, 0);
  EXPECT_EQ(stored()[24 * 4 + 4], 77);   // the picking press drew nothing
  click(600, 200, 1);
  click(100, 400);   // a press elsewhere disarms it without a pick
  EXPECT_EQ(trapdown, 0);
  EXPECT_EQ(animcolor, 1);

  frame(viewx(7), viewy(11), 0);
  EXPECT_EQ(coordx, 7);
  EXPECT_EQ(coordy, 11);
  frame(viewx(7), viewy(11), 1);
  frame(viewx(3), viewy(20), 1);
  EXPECT_EQ(coordx, 5);
  EXPECT_EQ(coordy, 10);
  frame(100, 400, 0);
  EXPECT_EQ(coordx, 99);
}

}  // namespace
