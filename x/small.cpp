// Figures at half size for previews: a copy of the figure sheet and its mask keeping every
// other pixel of every other row, made once after the figures change.
#include <cstdlib>

#include "x/xlocal.h"

uint8_t smallstale = 1;

namespace {

constexpr int smallw = sheetw / 2, smallh = sheeth / 2, smallfig = 12;

Pixmap smallwork = 0, smallmask = 0;

// One sheet halved: src (sheetw x sheeth) into dst (smallw x smallh).
bool halve(Pixmap src, Pixmap dst) {
  XImage* big = XGetImage(dp, src, 0, 0, sheetw, sheeth, AllPlanes, ZPixmap);
  if (!big) return false;
  XImage* half = XCreateImage(dp, visual, static_cast<unsigned>(xdepth), ZPixmap, 0, nullptr, smallw, smallh, 32, 0);
  if (!half) {
    XDestroyImage(big);
    return false;
  }
  half->data = static_cast<char*>(std::calloc(static_cast<size_t>(half->bytes_per_line) * smallh, 1));
  if (half->data) {
    for (int y = 0; y < smallh; y++)
      for (int x = 0; x < smallw; x++) XPutPixel(half, x, y, XGetPixel(big, 2 * x, 2 * y));
    XPutImage(dp, dst, copygc, half, 0, 0, 0, 0, smallw, smallh);
  }
  const bool ok = half->data != nullptr;
  XDestroyImage(half);   // frees the pixels too
  XDestroyImage(big);
  return ok;
}

bool makesmall() {
  const unsigned d = static_cast<unsigned>(xdepth);
  if (!smallwork) smallwork = XCreatePixmap(dp, wi, smallw, smallh, d);
  if (!smallmask) smallmask = XCreatePixmap(dp, wi, smallw, smallh, d);
  if (!halve(artwork, smallwork) || !halve(artmask, smallmask)) return false;
  smallstale = 0;
  return true;
}

}  // namespace

void putsmall(int x, int y, int figure) {
  if (!dp || figure < 0 || figure > 383) return;
  if (smallstale && !makesmall()) return;
  const int sx = smallfig * (figure % 12), sy = smallfig * (figure / 12);
  XCopyArea(dp, smallmask, bgframe, andgc, sx, sy, smallfig, smallfig, x, y);
  XCopyArea(dp, smallwork, bgframe, orgc, sx, sy, smallfig, smallfig, x, y);
}

void smallclose() {
  if (smallwork) XFreePixmap(dp, smallwork);
  if (smallmask) XFreePixmap(dp, smallmask);
  smallwork = smallmask = 0;
  smallstale = 1;
}
