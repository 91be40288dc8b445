// Graphics editor figure operations: brushes, line, box, fill, user brush, flips, previews.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "anim/anim.h"
#include "core/grox.h"
#include "files/files.h"
#include "x/x.h"

// Edits 24 x 24 figures held as flat arrays of colour indices; only fixblow draws on the screen.
// getsquare copies a figure out of the current set and putsquare copies it back. Lines go through
// paintbrush, which stamps a built-in brush or the user brush, while box and fill set pixels
// directly. makebrush cuts the user brush, and flipx, flipy and rot90 then change it in place.
// Painting clips its coordinates, but makebrush, crosshair and outline rely on the caller to keep
// theirs within 0 to 23.
std::array<uint8_t, figsize> userbrush{};
int bsx = 0, bsy = 0, bhx = 0, bhy = 0;
int btransp = 0;

namespace {

constexpr int side = 24;   // a figure is side x side pixels

// Whether offset (dx, dy) belongs to built-in brush b.
constexpr bool inbrush(int b, int dx, int dy) {
  const int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  switch (b) {
    case 1: return dx == 0 && dy == 0;                        // one pixel
    case 2: return dx >= 0 && dx <= 1 && dy >= 0 && dy <= 1;  // 2 x 2 from the cursor down-right
    case 3: return ax <= 1 && ay <= 1;                        // 3 x 3
    // An even size has no centre pixel, so the extra column and row lie to the right and below.
    case 4: return dx >= -1 && dx <= 2 && dy >= -1 && dy <= 2;   // 4 x 4
    case 5: return ax <= 2 && ay <= 2 && !(ax == 2 && ay == 2);  // 5 x 5 without corners
    case 6: return ax <= 3 && ay <= 3 && !((ax == 3 && ay >= 2) || (ay == 3 && ax >= 2));  // disc
    default: return false;
  }
}

// The shapes have 1 + 4 + 9 + 16 + 21 + 37 = 88 offsets, so 6 counts and 176 coordinates fill
// brushints exactly. A changed shape needs that constant changed too.
constexpr std::array<int32_t, brushints> makebrushes() {
  std::array<int32_t, brushints> t{};
  int at = 0;
  for (int b = 1; b <= 6; ++b) {
    // Reserves the slot for the count, which is known only after the pairs behind it are written.
    const int countat = at++;
    int k = 0;
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx)
        if (inbrush(b, dx, dy)) {
          t[at++] = dx;
          t[at++] = dy;
          ++k;
        }
    t[countat] = k;
  }
  return t;
}

// Start of figure n's block in a set's pixels (rows 320 bytes apart).
int figoffset(int n) { return side * (n % 12) + picw * side * (n / 12); }

void fromset(uint8_t* buf, int set, int n) {
  const uint8_t* px = gfxsets[set].pixels;
  if (!px || n < 0 || n > 95) {   // a set that never loaded shows as empty
    std::memset(buf, 0, figsize);
    return;
  }
  // Figure 13 is column 1, row 1 of the 12-wide sheet, so with 320-byte rows it starts at 24 + 320
  // * 24 = 7704.
  for (int r = 0; r < side; ++r) std::memcpy(buf + side * r, px + figoffset(n) + picw * r, side);
}

// Each coordinate is tested by itself: x = 24 could still give an index inside the buffer, at the
// start of the next row.
inline void setpixel(uint8_t* buf, int x, int y, int c) {
  if (x >= 0 && x < side && y >= 0 && y < side) buf[side * y + x] = static_cast<uint8_t>(c);
}

// A second call restores the old value, so callers must visit a pixel just once. No bounds are
// checked here.
inline void invertpixel(uint8_t* buf, int x, int y) {
  buf[side * y + x] = static_cast<uint8_t>(255 - buf[side * y + x]);
}

void order(int& a, int& b) {
  if (a > b) std::swap(a, b);
}

// Pending positions of the flood fill. A figure with walls can hold more than 64 fronts at
// once, so the ring has room for every pixel: each is queued at most once.
constexpr int fillring = figsize;
figbuf rotscratch{};             // copy taken before a rotation

}  // namespace

const std::array<int32_t, brushints> brushes = makebrushes();
// Brush 1 fills entries 0 to 2 with a count and one pair, which puts the count of brush 2 at entry
// 3.
static_assert(makebrushes()[0] == 1 && makebrushes()[3] == 4, "brush 1 is one pixel, brush 2 four");

void getsquare0(uint8_t* buf, int n) { fromset(buf, 0, n); }

void getsquare(uint8_t* buf, int n) { fromset(buf, workingon, n); }

void putsquare(int n, const uint8_t* buf) {
  uint8_t* px = gfxsets[workingon].pixels;
  if (!px || n < 0 || n > 95) return;
  for (int r = 0; r < side; ++r) std::memcpy(px + figoffset(n) + picw * r, buf + side * r, side);
}

void copysquare(uint8_t* dst, const uint8_t* src) { std::memmove(dst, src, figsize); }

void paintbrush(uint8_t* buf, int x, int y, int bits) {
  if (cbrush >= 1 && cbrush <= 6) {
    const int colour = (bits & 2) ? animbcolor : animcolor;
    int at = 0;
    // For brush 3 the position goes from 0 to 3 and then to 3 + 1 + 2 * 4 = 12, where its count of
    // 9 stands.
    for (int b = 1; b < cbrush; ++b) at += 1 + 2 * brushes[at];   // skip the records before
    const int k = brushes[at++];
    for (int i = 0; i < k; ++i, at += 2) setpixel(buf, x + brushes[at], y + brushes[at + 1], colour);
    return;
  }
  const int left = x - bhx, top = y - bhy;
  for (int j = 0; j < bsy; ++j)
    for (int i = 0; i < bsx; ++i) {
      const int c = userbrush[bsx * j + i];
      if (c == btransp) continue;
      // With bit 1 set the user brush acts as a stencil: its shape stays, but every painted pixel
      // takes the background colour.
      setpixel(buf, left + i, top + j, (bits & 2) ? animbcolor : c);
    }
}

void animline(uint8_t* buf, int x0, int y0, int x1, int y1, int bits) {
  linewalk w = linestart(x0, y0, x1, y1);
  // Stamping comes before the first step, so the starting point is painted too.
  do paintbrush(buf, w.x, w.y, bits);
  while (linestep(w));
}

void animrect(uint8_t* buf, int x0, int y0, int x1, int y1, int bits) {
  order(x0, x1);
  order(y0, y1);
  const int colour = (bits & 2) ? animbcolor : animcolor;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) setpixel(buf, x, y, colour);
}

void animfill(uint8_t* buf, int x, int y, int colour) {
  if (x < 0 || x >= side || y < 0 || y >= side) return;
  const uint8_t old = buf[side * y + x], fill = static_cast<uint8_t>(colour);
  // Without this return, visit would leave pixels still equal to old, queue them again and never
  // finish.
  if (old == fill) return;
  std::array<int16_t, fillring> ring{};
  int take = 0, put = 0;
  auto visit = [&](int p) {
    if (buf[p] != old) return;
    buf[p] = fill;   // coloured when queued, so never queued twice
    ring[put] = static_cast<int16_t>(p);
    put = (put + 1) % fillring;
  };
  visit(side * y + x);
  // Equal indices mean an empty ring. A full one would look the same, but one entry is taken
  // before neighbours are added, so at most 575 of the 576 are ever waiting.
  do {
    const int p = ring[take];
    take = (take + 1) % fillring;
    const int col = p % side, row = p / side;
    // The column tests keep p - 1 and p + 1 from slipping into the neighbouring row; the row tests
    // keep p inside the buffer.
    if (col != 0) visit(p - 1);
    if (row != 0) visit(p - side);
    if (col <= side - 2) visit(p + 1);
    if (row <= side - 2) visit(p + side);
  } while (put != take);
}

void makebrush(const uint8_t* buf, int x0, int y0, int x1, int y1) {
  order(x0, x1);
  order(y0, y1);
  // The background colour at the moment of the cut becomes the transparent one; later changes of
  // animbcolor do not affect it.
  btransp = animbcolor;
  // Rows are packed bsx apart, not 24. A cut from (3, 2) to (7, 5) gives a 5 x 4 brush with its
  // hot spot at (2, 2).
  bsx = x1 - x0 + 1;
  bsy = y1 - y0 + 1;
  for (int y = y0; y <= y1; ++y)
    std::memcpy(userbrush.data() + bsx * (y - y0), buf + side * y + x0, bsx);
  bhx = bsx / 2;
  bhy = bsy / 2;
}

void flipx() {
  for (int j = 0; j < bsy; ++j) {
    uint8_t* row = userbrush.data() + bsx * j;
    // Stopping at half the width matters, as going on would swap the pixels back. An odd middle
    // column stays put.
    for (int i = 0; i < bsx / 2; ++i) std::swap(row[i], row[bsx - 1 - i]);
  }
}

void flipy() {
  for (int j = 0; j < bsy / 2; ++j)
    for (int i = 0; i < bsx; ++i) std::swap(userbrush[bsx * j + i], userbrush[bsx * (bsy - 1 - j) + i]);
}

void rot90() {
  // The copy is needed because the row length changes while pixels are written. Rows abc, def
  // become da, eb, fc.
  std::memcpy(rotscratch.data(), userbrush.data(), bsx * bsy);
  // new row i is old column i read from the bottom up; the new width is the old height
  for (int i = 0; i < bsx; ++i)
    for (int c = 0; c < bsy; ++c) userbrush[bsy * i + c] = rotscratch[bsx * (bsy - 1 - c) + i];
  std::swap(bsx, bsy);
  // Each half size follows its dimension, so the hot spot stays in the middle.
  std::swap(bhx, bhy);
}

void boxflipx() {
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side / 2; ++c) std::swap(asquare[side * r + c], asquare[side * r + side - 1 - c]);
}

void boxflipy() {
  for (int r = 0; r < side / 2; ++r)
    for (int c = 0; c < side; ++c) std::swap(asquare[side * r + c], asquare[side * (side - 1 - r) + c]);
}

// Old column r, read from the bottom up, becomes row r, so the top-left pixel ends at the top
// right.
void boxrot90() {
  rotscratch = asquare;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) asquare[side * r + c] = rotscratch[side * (side - 1 - c) + r];
}

void crosshair(uint8_t* buf, int x, int y) {
  for (int c = 0; c < side; ++c) invertpixel(buf, c, y);
  // Row y already inverted the crossing pixel, and doing it again would cancel the mark there.
  for (int r = 0; r < side; ++r)
    if (r != y) invertpixel(buf, x, r);
}

void outline(uint8_t* buf, int x0, int y0, int x1, int y1) {
  order(x0, x1);
  order(y0, y1);
  for (int x = x0; x <= x1; ++x) {
    invertpixel(buf, x, y0);
    if (y1 != y0) invertpixel(buf, x, y1);
  }
  // The corners were done with the rows. The tests for equal ends keep a rectangle one pixel wide
  // or high from being inverted back.
  for (int y = y0 + 1; y < y1; ++y) {
    invertpixel(buf, x0, y);
    if (x1 != x0) invertpixel(buf, x1, y);
  }
}

// bsquare records what the view shows, so it is updated with each pixel drawn. Pixel (23, 23)
// becomes an 8 pixel block at (565, 217). The result lets showsquare skip the thumbnail when
// nothing differed.
int fixblow(const uint8_t* buf) {
  int drawn = 0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int i = side * y + x;
      if (buf[i] == bsquare[i]) continue;
      bsquare[i] = buf[i];
      bigpixel(381 + 8 * x, 33 + 8 * y, buf[i]);
      drawn = 1;
    }
  return drawn;
}
