// The zoomed figure sheets hold each square of the 640x480-scale sheets in tall columns, so that
// a figure's rows lie together in the server's memory: a copy from them then reads a few pages
// in a row instead of one page a row.
#include <array>

#include "x/xlocal.h"

namespace {

constexpr int cells = (sheetw / 24) * (sheeth / 24);
constexpr int maxside = 32767;  // a pixmap's largest side

// squares a column holds at zoom n: the columns a pixmap's side allows, filled evenly
int percolumn(int n) {
  const int most = maxside / (24 * n), columns = (cells + most - 1) / most;
  return (cells + columns - 1) / columns;
}

}  // namespace

void zoomedsheetsize(int n, int& w, int& h) {
  const int k = percolumn(n);
  w = 24 * n * ((cells + k - 1) / k);
  h = 24 * n * k;
}

void sheetspot(int sx, int sy, int& zx, int& zy) {
  if (zoom == 1) {
    zx = sx;
    zy = sy;
    return;
  }
  const int cell = (sy / 24) * (sheetw / 24) + sx / 24, k = percolumn(zoom);
  zx = zoom * (24 * (cell / k) + sx % 24);
  zy = zoom * (24 * (cell % k) + sy % 24);
}

void zoomsheets(int x, int y, int w, int h) {
  if (zoom == 1) return;
  std::array<piece, cells> squares;
  int n = 0;
  for (int cy = y / 24 * 24; cy < y + h && cy < sheeth; cy += 24)
    for (int cx = x / 24 * 24; cx < x + w && cx < sheetw; cx += 24) {
      int zx, zy;
      sheetspot(cx, cy, zx, zy);
      squares[n++] = piece{cx, cy, 24, 24, zx / zoom, zy / zoom};
    }
  rescaledpieces(artwork1, 1, artwork, zoom, squares.data(), n);
  rescaledpieces(artmask1, 1, artmask, zoom, squares.data(), n);
}

void fromsheetat(Pixmap sheet, Drawable dst, GC gc, int sx, int sy, int w, int h, int px, int py) {
  int zx, zy;
  sheetspot(sx, sy, zx, zy);
  XCopyArea(dp, sheet, dst, gc, zx, zy, static_cast<unsigned>(zoom * w),
            static_cast<unsigned>(zoom * h), px, py);
}

void fromsheet(Pixmap sheet, Drawable dst, GC gc, int sx, int sy, int w, int h, int dx, int dy) {
  fromsheetat(sheet, dst, gc, sx, sy, w, h, zoom * dx, zoom * dy);
}
