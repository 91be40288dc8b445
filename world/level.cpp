// Level grid, start-up tables, the built-in level, loading and tile painting.
#include "files/files.h"
#include "world/worldlocal.h"
#include "x/x.h"

// Builds the lookup tables, moves levels between packed records and the cell grid, and paints
// cells. maketables has to run before positions are looked up or cells painted, because both read
// its tables. loadlevel fills levelbuff through unpacklevel; paintgrid then draws a whole grid,
// while fix redraws a single cell of levelbuff after a change. Both painters lay ground first,
// then shadow, then the cell's own figure, and share randoms, so a repainted cell keeps its
// variant.
grid randoms{};
std::array<uint8_t, 16> smap{};
const std::array<int, 16> bits = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080,
                                  0x0100, 0x0200, 0x0400, 0x0800, 0x1000, 0x2000, 0x4000, 0x8000};
std::array<int, 640> xcomp{}, centerx{};
std::array<int, 480> ycomp{}, ycomp2{}, centery{};

// The built-in level 0: for rows 1..15, 12 bytes each, two cells per byte (high nibble first).
const std::array<uint8_t, levelrecsize> demolevel0 = {
    0x04, 0x44, 0x44, 0x07, 0x00, 0x06, 0x60, 0x00, 0x70, 0x44, 0x44, 0x40,  // row 1
    0x30, 0x00, 0x00, 0x1a, 0x00, 0x06, 0x60, 0x00, 0x11, 0x00, 0x00, 0x03,  // row 2
    0x30, 0x44, 0x40, 0x00, 0x09, 0x06, 0x60, 0x80, 0x80, 0x84, 0x44, 0x03,  // row 3
    0x31, 0x00, 0x01, 0x11, 0x11, 0x12, 0x21, 0x11, 0x11, 0x10, 0x00, 0x13,  // row 4
    0x30, 0x00, 0x00, 0x01, 0x11, 0x11, 0x11, 0x11, 0x10, 0x00, 0x00, 0x03,  // row 5
    0x31, 0x00, 0x00, 0x0b, 0x11, 0x11, 0x11, 0x11, 0x70, 0x00, 0x00, 0x13,  // row 6
    0x30, 0x00, 0x70, 0x00, 0xb1, 0x11, 0x11, 0x1b, 0x00, 0x07, 0x00, 0x03,  // row 7
    0x31, 0x11, 0xa0, 0x00, 0x00, 0x11, 0x11, 0x00, 0x00, 0x0a, 0x11, 0x13,  // row 8
    0x30, 0x00, 0x00, 0x00, 0x00, 0x01, 0x10, 0x00, 0x00, 0x00, 0x00, 0x03,  // row 9
    0x30, 0x70, 0x00, 0x04, 0x44, 0x00, 0x00, 0x44, 0x40, 0x00, 0x70, 0x03,  // row 10
    0x31, 0x11, 0x11, 0x10, 0x00, 0x31, 0x13, 0x00, 0x01, 0x11, 0x11, 0x13,  // row 11
    0x31, 0x11, 0x11, 0x10, 0x03, 0x11, 0x11, 0x30, 0x01, 0x11, 0x11, 0x13,  // row 12
    0x30, 0x00, 0x00, 0x00, 0x31, 0x11, 0x11, 0x13, 0x00, 0x00, 0x00, 0x03,  // row 13
    0x30, 0x00, 0x00, 0x03, 0x11, 0x11, 0x11, 0x11, 0x30, 0x00, 0x00, 0x03,  // row 14
    0x30, 0x00, 0x70, 0x31, 0x11, 0x11, 0x11, 0x11, 0x13, 0x07, 0x00, 0x03,  // row 15
};

// A 16-bit linear feedback shift register: seed 1 gives 0xB400, then 0x5A00. A seed of 0 would
// yield 0 for ever.
int stepseed() {
  const int s = seed;
  int n = s >> 1;
  if (s & 1) n ^= 0xB400;
  seed = n;
  return n;
}

void maketables() {
  smap.fill(0);
  for (const uint8_t c : {cbrick, cstone, chidden, cfalse, chole}) smap[c] = 1;
  // The fixed seed gives every cell the same variant, 0 to 3, on each run; seed is left advanced
  // by one step per cell.
  seed = 1;
  for (auto& v : randoms) v = static_cast<uint8_t>(stepseed() & 3);
  for (int x = 0; x < 640; ++x) {
    // x 20 to 43 map to column 2, whose aligned x is 32. centerx is the step back to it: -2 at 34,
    // +2 at 30. Positions must stay even, since 33 and 31 would step past 32 to each other without
    // end.
    xcomp[x] = (x + 28) / 24;
    const int r = (x + 16) % 24;
    centerx[x] = r == 0 ? 0 : r < 12 ? -2 : 2;
  }
  for (int y = 0; y < 480; ++y) {
    ycomp[y] = (y - 24) / 24;  // truncates toward zero: entry 0 is -1, entries 1..47 are 0
    ycomp2[y] = gridw * ycomp[y];
    const int r = (y + 12) % 24;
    centery[y] = r == 0 ? 0 : r < 12 ? -2 : 2;
  }
}

// Writes only rows 1 to 15, columns 2 to 25, so the caller must set the border first. A byte 0x1a
// at k 3 puts 1 in column 8 and 10 in column 9.
void unpacklevel(const uint8_t* rec, grid& g) {
  for (int row = 1; row <= 15; ++row)
    for (int k = 0; k < 12; ++k) {
      const uint8_t b = rec[12 * (row - 1) + k];
      g[gridw * row + 2 + 2 * k] = b >> 4;
      g[gridw * row + 3 + 2 * k] = b & 15;
    }
}

// The inverse of unpacklevel; a code above 15 keeps only its low four bits.
void packlevel(const grid& g, uint8_t* rec) {
  for (int row = 1; row <= 15; ++row)
    for (int k = 0; k < 12; ++k)
      rec[12 * (row - 1) + k] = static_cast<uint8_t>(((g[gridw * row + 2 + 2 * k] & 15) << 4) |
                                                     (g[gridw * row + 3 + 2 * k] & 15));
}

int loadlevel(int n) {
  // Filled before the checks, so a failed load leaves a grid of nothing but border.
  levelbuff.fill(cborder);
  std::array<uint8_t, levelrecsize> rec{};
  if (n == 0) {
    rec = demolevel0;
  } else {
    // Levels and movie records alternate: level 1 is resource 0 and its movie resource 1, level 2
    // is resource 2.
    if (n < 1 || 2 * n - 2 >= maxresources) return 0;
    if (getresource(2 * n - 2, rec.data(), levelrecsize) != levelrecsize) return 0;
  }
  unpacklevel(rec.data(), levelbuff);
  return 1;
}

// shadow mask of cell i of g: casters above (1), above-left (2) and left (4)
static int shadowmask(const grid& g, int i) {
  // Reads the row above and the column to the left, so the cell must not lie on the grid's top or
  // left edge.
  return smap[g[i - gridw] & 15] + 2 * smap[g[i - gridw - 1] & 15] + 4 * smap[g[i - 1] & 15];
}

// Ground and shadows of the whole grid are painted before the cell figures, which go on top.
void paintgrid(const grid& g, int x0, int y0, int size) {
  void (*const put)(int, int, int) = size == 24 ? puttile : putsmall;
  const auto at = [&](int i, int f) { put(x0 + size * (i % gridw - 1), y0 + size * (i / gridw), f); };
  for (int row = 1; row <= 15; ++row)
    for (int col = 2; col <= 25; ++col) {
      const int i = gridw * row + col;
      const uint8_t c = g[i];
      if (c == cbrick || c == cstone || c == cfalse || c == chidden) continue;  // walls hide it
      at(i, 12 * randoms[i]);
      if (const int m = shadowmask(g, i)) at(i, 48 + m);
    }
  for (int row = 1; row <= 15; ++row)
    for (int col = 2; col <= 25; ++col) {
      const int i = gridw * row + col;
      // The figure is the code plus 12 per variant: code 4 in variant 2 is figure 28. A zero cell
      // shows just its ground.
      if (const uint8_t c = g[i]) at(i, (c & 15) + 12 * randoms[i]);
    }
  // the frame: its rows and columns are those of the border cells
  for (int col = 2; col <= 25; ++col) {
    at(col, 73);
    at(gridw * 16 + col, 79);
  }
  for (int row = 1; row <= 15; ++row) {
    at(gridw * row + 1, 75);
    at(gridw * row + 26, 77);
  }
  at(1, 72);
  at(26, 74);
  at(gridw * 16 + 26, 80);
  at(gridw * 16 + 1, 78);
}

// This origin puts column 2, row 1 at (32, 60), where centerx and centery are both 0.
void paintlevel() { paintgrid(levelbuff, 8, 36, 24); }

// Leaves no mark, so it suits further layers on a square that addmodify has already marked for
// domarks.
void addmodifyq(int i, int f) { puttile(cellx(i), celly(i), f); }

void addmodify(int i, int f) {
  mark(cellx(i), celly(i));
  puttile(cellx(i), celly(i), f);
}

void fix(uint8_t* cell) {
  const int i = cellindex(cell);
  const uint8_t c = *cell;
  // Border cells have no neighbours that shadowmask could read on every side.
  if (c == cborder) return;
  const int v = randoms[i];
  // The ground goes first because it wipes the old figure. Only this square is redrawn; shadows on
  // its neighbours stay as they were.
  addmodify(i, 12 * v);
  if (const int m = shadowmask(levelbuff, i)) addmodifyq(i, 48 + m);
  if (c != cempty) addmodifyq(i, c == ctreasure ? 76 : (c & 15) + 12 * v);
}
