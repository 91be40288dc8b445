// The figures' shapes as clip regions held on the server at the zoom, so that a figure goes into
// the frame in one plain copy through its shape instead of a mask pass and a colour pass.
#include <X11/extensions/Xfixes.h>

#include <array>

#include "x/xlocal.h"

namespace {

constexpr int figures = 384;
constexpr uint32_t fullrow = (1u << 24) - 1;
constexpr int maxrects = 24 * 12;  // a row of 24 pixels holds at most 12 runs

// bit x of row y: pixel x, y of the figure is not transparent
std::array<std::array<uint32_t, 24>, figures> shaperows{};
std::array<XserverRegion, figures> regions{};
std::array<bool, figures> known{};  // the figure has been put since the sheets were made
bool fixes = false;
GC shapegc = nullptr;

bool opaque(int f) {
  for (const uint32_t r : shaperows[f])
    if (r != fullrow) return false;
  return true;
}

bool empty(int f) {
  for (const uint32_t r : shaperows[f])
    if (r) return false;
  return true;
}

// the rectangles of the shape at the zoom: runs of each band of equal rows
int shaperects(int f, std::array<XRectangle, maxrects>& out) {
  const auto& rows = shaperows[f];
  const int n = zoom;
  int count = 0;
  for (int y = 0; y < 24;) {
    int y1 = y + 1;
    while (y1 < 24 && rows[y1] == rows[y]) y1++;
    for (int x = 0; x < 24;) {
      if (!(rows[y] >> x & 1)) {
        x++;
        continue;
      }
      int x1 = x + 1;
      while (x1 < 24 && (rows[y] >> x1 & 1)) x1++;
      out[count++] = {static_cast<short>(n * x), static_cast<short>(n * y),
                      static_cast<unsigned short>(n * (x1 - x)),
                      static_cast<unsigned short>(n * (y1 - y))};
      x = x1;
    }
    y = y1;
  }
  return count;
}

}  // namespace

void shapesopen() {
  int ev = 0, err = 0;
  fixes = XFixesQueryExtension(dp, &ev, &err);
  if (fixes) {
    int major = 0, minor = 0;
    XFixesQueryVersion(dp, &major, &minor);
    // regions and clipping a GC by one came with version 2
    fixes = major >= 2;
  }
  regions.fill(0);
  known.fill(false);
  if (!fixes) return;
  XGCValues gv;
  gv.graphics_exposures = False;
  shapegc = XCreateGC(dp, wi, GCGraphicsExposures, &gv);
}

void shapesclose() {
  if (shapegc) XFreeGC(dp, shapegc);
  shapegc = nullptr;
  fixes = false;
  regions.fill(0);  // the server frees the regions with the connection
  known.fill(false);
}

void shaperow(int sheetfig, int y, uint32_t bits) {
  if (sheetfig < 0 || sheetfig >= figures || y < 0 || y >= 24) return;
  shaperows[sheetfig][y] = bits & fullrow;
  known[sheetfig] = true;
}

void makeshape(int sheetfig) {
  if (!fixes || sheetfig < 0 || sheetfig >= figures) return;
  std::array<XRectangle, maxrects> rects;
  const int n = shaperects(sheetfig, rects);
  if (!regions[sheetfig])
    regions[sheetfig] = XFixesCreateRegion(dp, rects.data(), n);
  else
    XFixesSetRegion(dp, regions[sheetfig], rects.data(), n);
}

void makeshapes() {
  for (int f = 0; f < figures; f++)
    if (known[f]) makeshape(f);
}

void figurebox(int figure, int& x, int& y, int& w, int& h) {
  x = y = 0;
  w = h = 24;
  if (figure < 0 || figure >= figures || !known[figure]) return;
  uint32_t cols = 0;
  int top = 24, bottom = 0;
  for (int r = 0; r < 24; r++) {
    const uint32_t bits = shaperows[figure][r];
    if (!bits) continue;
    cols |= bits;
    if (r < top) top = r;
    bottom = r + 1;
  }
  if (!cols) {
    w = h = 0;
    return;
  }
  int left = 0, right = 24;
  while (!(cols >> left & 1)) left++;
  while (!(cols >> (right - 1) & 1)) right--;
  x = left;
  y = top;
  w = right - left;
  h = bottom - top;
}

bool shapeready(int figure) {
  return fixes && !plaindraw && figure >= 0 && figure < figures && known[figure] &&
         (empty(figure) || opaque(figure) || regions[figure]);
}

uint32_t shapebits(int figure, int y) {
  return figure >= 0 && figure < figures && y >= 0 && y < 24 ? shaperows[figure][y] : 0;
}

namespace {

// the figure's square through its shape at dx, dy of dst (pixels of dst, at the zoom)
bool shapeat(Drawable dst, int dx, int dy, int figure) {
  if (!shapeready(figure)) return false;
  // nothing to draw, or every pixel: then no shape is needed
  if (empty(figure)) return true;
  const bool whole = opaque(figure);
  if (!whole) XFixesSetGCClipRegion(dp, shapegc, dx, dy, regions[figure]);
  fromsheetat(artwork, dst, whole ? copygc : shapegc, 24 * (figure % 12), 24 * (figure / 12), 24,
              24, dx, dy);
  return true;
}

}  // namespace

void shapetowindow(int x, int y, int figure) {
  shapeat(wi, zoomx0 + zoom * x, zoomy0 + zoom * y, figure);
}

bool putshape(Drawable dst, int x, int y, int figure) {
  return shapeat(dst, zoom * x, zoom * y, figure);
}
