// Graphics editor figure operations, without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "anim/anim.h"
#include "files/files.h"

namespace {

using point = std::pair<int, int>;

// The graphics sets keep raw pointers into this storage, so it has static lifetime and outlives
// each test that uses it.
std::array<std::array<uint8_t, picsize>, 4> setpixels;

class animtools : public ::testing::Test {
 protected:
  // Starts each test from blank sets of its own. Nothing here resets the user brush or the undo
  // copy, so the tests that expect no brush cut yet, or a zero savesquare, rely on animinit for
  // it.
  void SetUp() override {
    animinit();
    for (int s = 0; s < 4; ++s) {
      setpixels[s].fill(0);
      gfxsets[s].pixels = setpixels[s].data();
    }
    buf.fill(0);
  }
  // The picture pointers are dropped so that no set still refers to this file's array after a
  // test.
  void TearDown() override {
    for (auto& s : gfxsets) s.pixels = nullptr;
  }
  figbuf buf{};
};

int countof(const figbuf& b, int colour) { return static_cast<int>(std::count(b.begin(), b.end(), colour)); }

// Turns buffer indices back into (column, row): index 74 gives (2, 3). A set has no order or
// repeats, so it tells which pixels were painted, not in what sequence or how often.
std::set<point> pixelsof(const figbuf& b, int colour) {
  std::set<point> s;
  for (int i = 0; i < figsize; ++i)
    if (b[i] == colour) s.insert({i % 24, i / 24});
  return s;
}

// A figure whose every pixel is distinct enough to show any misplaced one.
figbuf patterned() {
  figbuf b{};
  // The values run from 1 to 251, never 0, so a pixel left at 0 was not written. Right neighbours
  // differ by 7 and vertical ones by 169, modulo 251, which exposes a shift by one column or row.
  for (int i = 0; i < figsize; ++i) b[i] = static_cast<uint8_t>((i * 7 + i / 24) % 251 + 1);
  return b;
}

// The counts follow from how far each brush reaches around the cursor. Brush 3 reaches one pixel
// each way, so at (0, 0) only 2 x 2 of its 9 remain. Brush 2 reaches only right and down, so it is
// whole at (0, 0) but leaves one pixel at (23, 23).
TEST_F(animtools, builtinbrushesclipattheedges) {
  struct row { int brush, x, y, painted; };
  const row rows[] = {
      {1, 0, 0, 1},   {1, 23, 23, 1},  {2, 23, 23, 1},  {2, 22, 22, 4},  {2, 0, 0, 4},
      {3, 0, 0, 4},   {3, 12, 12, 9},  {4, 23, 23, 4},  {4, 0, 0, 9},    {4, 12, 12, 16},
      {5, 12, 12, 21}, {5, 0, 0, 8},   {6, 12, 12, 37}, {6, 0, 0, 13},   {6, 23, 0, 13},
      {6, 23, 12, 22},
  };
  for (const row& r : rows) {
    buf.fill(0);
    cbrush = r.brush;
    animcolor = 9;
    paintbrush(buf.data(), r.x, r.y, 1);
    EXPECT_EQ(countof(buf, 9), r.painted) << "brush " << r.brush << " at " << r.x << "," << r.y;
    // Pixels outside the painted count must still hold 0, so a clipped brush may not write any
    // other colour either.
    EXPECT_EQ(countof(buf, 0), figsize - r.painted);
  }
  // the table's records hold 1, 4, 9, 16, 21, 37 offsets, 182 ints in all
  int at = 0;
  for (int k : {1, 4, 9, 16, 21, 37}) {
    EXPECT_EQ(brushes[at], k);
    // A record is its count followed by that many pairs of ints, so the records start at 0, 3, 12,
    // 31, 64 and 107.
    at += 1 + 2 * k;
  }
  EXPECT_EQ(at, brushints);
}

TEST_F(animtools, builtinbrushcolourbybutton) {
  struct row { int bits, expect; };
  // Bit 1 alone chooses the colour: 0 and 1 give the foreground, 2 and 3 the background, even with
  // both buttons held.
  for (const row r : {row{0, 5}, row{1, 5}, row{2, 3}, row{3, 3}}) {
    buf.fill(0);
    cbrush = 2;
    animcolor = 5;
    animbcolor = 3;
    paintbrush(buf.data(), 4, 4, r.bits);
    EXPECT_EQ(pixelsof(buf, r.expect), (std::set<point>{{4, 4}, {5, 4}, {4, 5}, {5, 5}})) << r.bits;
  }
}

TEST_F(animtools, emptyandtransparentuserbrushpaintnothing) {
  cbrush = 0;
  buf.fill(7);
  paintbrush(buf.data(), 5, 5, 1);   // no brush cut yet
  paintbrush(buf.data(), 5, 5, 2);
  EXPECT_EQ(countof(buf, 7), figsize);

  figbuf src{};
  src.fill(0);
  src[24 * 3 + 4] = 42;
  animbcolor = 42;   // the cut pixel has the background colour, which the brush never paints
  makebrush(src.data(), 4, 3, 4, 3);
  // A width of 1 proves a brush was really cut, so the strokes below paint nothing because of
  // transparency and not because the brush is empty.
  EXPECT_EQ(bsx, 1);
  EXPECT_EQ(btransp, 42);
  paintbrush(buf.data(), 10, 10, 1);
  paintbrush(buf.data(), 10, 10, 2);
  EXPECT_EQ(countof(buf, 7), figsize);
}

TEST_F(animtools, userbrushhotspotclippingandrotation) {
  figbuf src{};
  src.fill(0);
  // a 4 x 3 brush at columns 10..13, rows 20..22, pixel values 1..12 row after row
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i) src[24 * (20 + j) + 10 + i] = static_cast<uint8_t>(1 + 4 * j + i);
  animbcolor = 0;
  makebrush(src.data(), 13, 22, 10, 20);   // corners in reverse order
  ASSERT_EQ(bsx, 4);
  ASSERT_EQ(bsy, 3);
  // The hot spot is half the size rounded down: 4 / 2 = 2 and 3 / 2 = 1. That is index 4 * 1 + 2 =
  // 6, which holds the value 7.
  EXPECT_EQ(bhx, 2);
  EXPECT_EQ(bhy, 1);
  // The cut rows are packed at the brush's own width, not at the figure's 24.
  EXPECT_EQ(std::vector<uint8_t>(userbrush.begin(), userbrush.begin() + 12),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

  cbrush = 0;
  paintbrush(buf.data(), 5, 5, 1);   // the hot spot (pixel 7) lands on the cursor
  EXPECT_EQ(buf[24 * 5 + 5], 7);
  // Brush pixel (0, 0) lands at the cursor minus the hot spot: (5 - 2, 5 - 1) = (3, 4).
  EXPECT_EQ(buf[24 * 4 + 3], 1);
  EXPECT_EQ(buf[24 * 6 + 6], 12);
  EXPECT_EQ(countof(buf, 0), figsize - 12);

  buf.fill(0);
  paintbrush(buf.data(), 0, 0, 1);   // top row and two left columns fall outside
  EXPECT_EQ(buf[0], 7);
  EXPECT_EQ(buf[1], 8);
  EXPECT_EQ(buf[24], 11);
  EXPECT_EQ(countof(buf, 0), figsize - 4);

  buf.fill(0);
  animbcolor = 99;   // button 3 paints the shape in the background colour
  // The brush would span columns 21 to 24 and rows 22 to 24, so column 24 and row 24 are cut off
  // and 3 x 2 pixels remain. Transparency still goes by the 0 stored at the cut, not by the new
  // background 99.
  paintbrush(buf.data(), 23, 23, 2);
  EXPECT_EQ(pixelsof(buf, 99), (std::set<point>{{21, 22}, {22, 22}, {23, 22}, {21, 23}, {22, 23}, {23, 23}}));

  rot90();
  ASSERT_EQ(bsx, 3);
  ASSERT_EQ(bsy, 4);
  EXPECT_EQ(bhx, 1);
  EXPECT_EQ(bhy, 2);
  // a quarter turn clockwise: the old left column, bottom first, is the new top row
  EXPECT_EQ(std::vector<uint8_t>(userbrush.begin(), userbrush.begin() + 12),
            (std::vector<uint8_t>{9, 5, 1, 10, 6, 2, 11, 7, 3, 12, 8, 4}));
  buf.fill(0);
  paintbrush(buf.data(), 5, 5, 1);   // the new hot spot still holds pixel 7
  EXPECT_EQ(buf[24 * 5 + 5], 7);
  // With the hot spot now (1, 2), the turned brush's first pixel goes to (5 - 1, 5 - 2) = (4, 3).
  EXPECT_EQ(buf[24 * 3 + 4], 9);
  EXPECT_EQ(buf[24 * 6 + 6], 4);
}

TEST_F(animtools, userbrushtransparentcolourskipped) {
  figbuf src{};
  src.fill(4);
  src[1] = 8;
  animbcolor = 4;
  // Three columns put the hot spot at column 1, so the 8 falls exactly on the cursor.
  makebrush(src.data(), 0, 0, 2, 0);   // 4 8 4, 4 is transparent
  animbcolor = 6;                      // later changes of the background do not matter
  cbrush = 0;
  buf.fill(1);
  paintbrush(buf.data(), 10, 10, 1);
  EXPECT_EQ(pixelsof(buf, 8), (std::set<point>{{10, 10}}));
  EXPECT_EQ(countof(buf, 1), figsize - 1);
}

TEST_F(animtools, flipsandrotationsgiveidentity) {
  const figbuf pat = patterned();
  animbcolor = 0;
  // The sizes cover unequal sides, a single column, and the whole figure.
  for (auto [w, h] : {std::pair{4, 3}, std::pair{1, 7}, std::pair{24, 24}, std::pair{5, 2}}) {
    makebrush(pat.data(), 0, 0, w - 1, h - 1);
    // The whole array is copied, so the later comparisons also cover the bytes beyond the w * h in
    // use.
    const auto before = userbrush;
    const int hx = bhx, hy = bhy;
    for (int i = 0; i < 4; ++i) rot90();
    EXPECT_EQ(userbrush, before) << w << "x" << h;
    EXPECT_EQ(bsx, w);
    EXPECT_EQ(bhx, hx);
    EXPECT_EQ(bhy, hy);
    flipx();
    // Mirroring a single column changes nothing, so the 1 x 7 brush would fail this check without
    // the guard. The height guard below follows the same rule.
    if (w > 1) {
      EXPECT_NE(userbrush, before);
    }
    flipx();
    EXPECT_EQ(userbrush, before);
    flipy();
    if (h > 1) {
      EXPECT_NE(userbrush, before);
    }
    flipy();
    EXPECT_EQ(userbrush, before);
    // A single turn swaps width and height, which only shows when they differ.
    rot90();
    if (w != h) {
      EXPECT_EQ(bsx, h);
    }
  }

  asquare = pat;
  boxrot90();
  EXPECT_EQ(asquare[0], pat[24 * 23]);   // old bottom-left becomes top-left
  EXPECT_EQ(asquare[23], pat[0]);        // old top-left becomes top-right
  // Three more turns complete the full circle begun above.
  for (int i = 0; i < 3; ++i) boxrot90();
  EXPECT_EQ(asquare, pat);
  boxflipx();
  EXPECT_EQ(asquare[0], pat[23]);
  boxflipx();
  EXPECT_EQ(asquare, pat);
  boxflipy();
  EXPECT_EQ(asquare[0], pat[24 * 23]);
  boxflipy();
  EXPECT_EQ(asquare, pat);
  EXPECT_EQ(savesquare, figbuf{});   // none of them touches the undo copy
}

TEST_F(animtools, linepoints) {
  struct row { int x0, y0, x1, y1; std::set<point> points; };
  const std::vector<row> rows = {
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},   // the tie steps along the minor axis
      {3, 5, 0, 5, {{3, 5}, {2, 5}, {1, 5}, {0, 5}}},
      {7, 7, 7, 7, {{7, 7}}},
      {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      {4, 4, 1, 1, {{4, 4}, {3, 3}, {2, 2}, {1, 1}}},
      {5, 2, 0, 0, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {2, 0, 2, 3, {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
  };
  // Brush 1 stamps a single pixel, so the painted set is exactly the points the line visits.
  cbrush = 1;
  animcolor = 1;
  for (const row& r : rows) {
    buf.fill(0);
    animline(buf.data(), r.x0, r.y0, r.x1, r.y1, 1);
    EXPECT_EQ(pixelsof(buf, 1), r.points) << r.x0 << "," << r.y0 << " to " << r.x1 << "," << r.y1;
  }
  // with a wide brush the line stamps it at every point, also past the edge
  cbrush = 2;
  buf.fill(0);
  // The stamp at (22, 23) covers columns 22 and 23, and the one at (23, 23) loses its right half.
  // Both lose their lower row, 24.
  animline(buf.data(), 22, 23, 23, 23, 1);
  EXPECT_EQ(pixelsof(buf, 1), (std::set<point>{{22, 23}, {23, 23}}));
}

// Reference: every pixel 4-connected to (x, y) through the old colour.
figbuf reffill(figbuf b, int x, int y, int colour) {
  const int old = b[24 * y + x];
  // Without this return a recoloured pixel would still match the old colour, and the loop below
  // would never end.
  if (old == colour) return b;
  std::vector<int> stack{24 * y + x};
  while (!stack.empty()) {
    const int p = stack.back();
    stack.pop_back();
    // A position can be pushed by several neighbours. The test on popping lets it spread once,
    // since it no longer has the old colour afterwards.
    if (b[p] != old) continue;
    b[p] = static_cast<uint8_t>(colour);
    // The column tests keep the fill from wrapping between rows: index 23 + 1 is the start of the
    // next row, not a neighbour.
    if (p % 24 > 0) stack.push_back(p - 1);
    if (p % 24 < 23) stack.push_back(p + 1);
    if (p >= 24) stack.push_back(p - 24);
    if (p < figsize - 24) stack.push_back(p + 24);
  }
  return b;
}

TEST_F(animtools, fill) {
  for (point start : {point{0, 0}, point{23, 23}, point{11, 12}, point{0, 23}, point{17, 3}}) {
    buf.fill(2);
    animfill(buf.data(), start.first, start.second, 5);
    EXPECT_EQ(countof(buf, 5), figsize) << start.first << "," << start.second;
  }
  const figbuf pat = patterned();
  buf = pat;
  animfill(buf.data(), 3, 3, buf[24 * 3 + 3]);   // its own colour: nothing changes
  EXPECT_EQ(buf, pat);

  // a closed ring keeps the fill inside; a diagonal gap does not let it through
  buf.fill(0);
  // Outlining inverts, so the zeros become 255. The 6 x 5 ring has 18 pixels, 17 after its corner
  // is opened, around a 4 x 3 inside.
  outline(buf.data(), 5, 5, 10, 9);   // ring of colour 255
  buf[24 * 5 + 5] = 0;                // corner opened: only diagonally connected
  animfill(buf.data(), 7, 7, 3);
  EXPECT_EQ(countof(buf, 3), 4 * 3);
  // The opened corner touches the outside along its edges, so this fill takes it too: 576 - 12 -
  // 17 = 547 pixels.
  animfill(buf.data(), 0, 0, 4);
  EXPECT_EQ(countof(buf, 4), figsize - 4 * 3 - 17);

  // walls that keep more than 64 positions pending at once, from the centre
  const char* const maze[24] = {
      ".....#.#..#.#.#....#..#.",
      ".##...##.....#..#...###.",
      ".#.#.......##....##.#...",
      "####.#...#.#......#.##.#",
      ".###...#.#..##..#..#.#..",
      ".###....#..#.......#.#..",
      "#....#..##...#.#..#....#",
      ".#.#..#.#....#####.....#",
      "............#..........#",
      ".#...###..#.##.#..##...#",
      "##.....#..#..#...#..##..",
      "....#...###............#",
      ".#.#.....#..#.####..#...",
      "#...##.###..#.###..#...#",
      "#............#.....#..#.",
      "##....###.#...#.......##",
      "#.#..#.##..##.#........#",
      "#..#..#...#.........###.",
      ".##..#....#..........#.#",
      ".#....#.#.........##..##",
      "#.######.......####.##.#",
      ".#..#.##..#...#..#..####",
      "..#.###.##...#..#.######",
      "..#..##.#.#...##..##.#.#",
  };
  for (int i = 0; i < figsize; ++i) buf[i] = maze[i / 24][i % 24] == '#' ? 1 : 0;
  {
    // The reference works on a copy and must run first, because animfill changes buf in place.
    const figbuf want = reffill(buf, 11, 11, 2);
    animfill(buf.data(), 11, 11, 2);
    EXPECT_EQ(countof(buf, 2), 324);
    EXPECT_EQ(buf, want);
  }

  // figures with walls against the reference fill
  std::mt19937 gen(7);
  for (int round = 0; round < 300; ++round) {
    // Wall density cycles through 0 to 40 percent, with 60 rounds at each step; density 0 is an
    // empty figure.
    const int density = round % 5;
    for (auto& p : buf) p = static_cast<uint8_t>(gen() % 10 < static_cast<unsigned>(density) ? 1 : 0);
    // The start may fall on a wall, in which case both fills spread through the connected walls
    // instead. Colour 9 is neither wall nor floor, so the fill is never a no-op.
    const int x = gen() % 24, y = gen() % 24;
    const figbuf want = reffill(buf, x, y, 9);
    animfill(buf.data(), x, y, 9);
    ASSERT_EQ(buf, want) << "round " << round;
  }
}

TEST_F(animtools, rectangleorderandcolour) {
  const std::set<point> want = [] {
    std::set<point> s;
    for (int y = 3; y <= 7; ++y)
      for (int x = 2; x <= 5; ++x) s.insert({x, y});
    return s;
  }();
  animcolor = 8;
  animbcolor = 6;
  // Opposite corners are given in all four orders, and each must fill the same inclusive 4 x 5
  // block.
  for (auto [a, b] : {std::pair{point{5, 7}, point{2, 3}}, std::pair{point{2, 3}, point{5, 7}},
                      std::pair{point{2, 7}, point{5, 3}}, std::pair{point{5, 3}, point{2, 7}}}) {
    buf.fill(0);
    animrect(buf.data(), a.first, a.second, b.first, b.second, 1);
    EXPECT_EQ(pixelsof(buf, 8), want);
    buf.fill(0);
    animrect(buf.data(), a.first, a.second, b.first, b.second, 2);
    EXPECT_EQ(pixelsof(buf, 6), want);
  }
}

// An inverted 10 reads 245. Each border pixel must be inverted exactly once, since a second time
// would restore it: the full figure gives 4 * 24 - 4 = 92, and a single row gives 24, not 0.
TEST_F(animtools, outlineandcrosshaircounts) {
  struct row { int x0, y0, x1, y1, inverted; };
  for (const row r : {row{0, 0, 23, 23, 92}, row{4, 4, 4, 4, 1}, row{0, 5, 23, 5, 24}, row{6, 0, 6, 23, 24},
                      row{3, 3, 5, 5, 8}, row{9, 2, 8, 1, 4}, row{10, 20, 2, 12, 32}}) {
    buf.fill(10);
    outline(buf.data(), r.x0, r.y0, r.x1, r.y1);
    EXPECT_EQ(countof(buf, 245), r.inverted) << r.x0 << "," << r.y0 << " " << r.x1 << "," << r.y1;
    EXPECT_EQ(countof(buf, 10), figsize - r.inverted);
    // Drawing the same outline again, corners swapped, takes it away without a saved copy.
    outline(buf.data(), r.x1, r.y1, r.x0, r.y0);
    EXPECT_EQ(countof(buf, 10), figsize);
  }
  for (point p : {point{0, 0}, point{23, 23}, point{7, 15}}) {
    buf.fill(200);
    crosshair(buf.data(), p.first, p.second);
    // A full row and a full column share one pixel, so 24 + 24 - 1 = 47. The shared pixel is
    // inverted once, or it would read 200 again.
    EXPECT_EQ(countof(buf, 55), 47);
    EXPECT_EQ(buf[24 * p.second + p.first], 55);
    // The diagonal neighbour, wrapped at the edge, lies on neither line and must keep its value.
    EXPECT_EQ(buf[24 * ((p.second + 1) % 24) + (p.first + 1) % 24], 200);
  }
}

TEST_F(animtools, fixblowdrawsonlywhatchanged) {
  const figbuf pat = patterned();
  EXPECT_EQ(fixblow(pat.data()), 1);
  EXPECT_EQ(bsquare, pat);
  EXPECT_EQ(fixblow(pat.data()), 0);
  figbuf one = pat;
  // One changed bit in one pixel is enough to count as a difference.
  one[300] ^= 1;
  EXPECT_EQ(fixblow(one.data()), 1);
  EXPECT_EQ(bsquare, one);
  EXPECT_EQ(fixblow(one.data()), 0);
  bsquare.fill(0);
  figbuf zero{};
  // The answer depends only on comparison with bsquare: a blank figure against a blank copy
  // reports nothing to draw.
  EXPECT_EQ(fixblow(zero.data()), 0);
}

TEST_F(animtools, figurecopiesfollowthefigurenumbering) {
  const figbuf pat = patterned();
  workingon = 2;
  putsquare(13, pat.data());   // figure 13: column 1, row 1 of the set
  for (int r = 0; r < 24; ++r)
    for (int c = 0; c < 24; ++c) ASSERT_EQ(setpixels[2][320 * (24 + r) + 24 + c], pat[24 * r + c]);
  // The pattern has no 0, so the count of zeros is exactly the pixels outside the figure.
  EXPECT_EQ(std::count(setpixels[2].begin(), setpixels[2].end(), 0), picsize - figsize);   // nothing else
  getsquare(buf.data(), 13);
  EXPECT_EQ(buf, pat);
  getsquare0(buf.data(), 13);   // set 0 whatever set is edited
  EXPECT_EQ(buf, figbuf{});
  // Figure 95 is column 11, row 7, so its last pixel is at x = 11 * 24 + 23 = 287 and y = 7 * 24 +
  // 23 = 191.
  setpixels[0][320 * 191 + 287] = 77;   // last pixel of figure 95 of set 0
  getsquare0(buf.data(), 95);
  EXPECT_EQ(buf[figsize - 1], 77);
  copysquare(buf.data(), pat.data());
  EXPECT_EQ(buf, pat);
}

}  // namespace
