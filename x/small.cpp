// Figures at half size for previews: the figure sheet and its mask keeping every other pixel
// of every other row, made once after the figures or the zoom change.
#include <cstdlib>

#include "x/xlocal.h"

uint8_t smallstale = 1;

namespace {

constexpr int smallw = sheetw / 2, smallh = sheeth / 2, smallfig = 12;

Pixmap halfwork = 0, halfmask = 0;     // the halved sheets at 640x480 scale
Pixmap zoomwork = 0, zoommask = 0;     // the same at the zoom of the frame, above zoom 1
int smallzoom = 0;                     // the zoom they were made for

void freepixmap(Pixmap& p) {
  if (p) XFreePixmap(dp, p);
  p = 0;
}

// One sheet halved: src (sheetw x sheeth, at zoom 1) into dst (smallw x smallh).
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
  if (!halfwork) halfwork = XCreatePixmap(dp, wi, smallw, smallh, d);
  if (!halfmask) halfmask = XCreatePixmap(dp, wi, smallw, smallh, d);
  if (!halve(artwork1, halfwork) || !halve(artmask1, halfmask)) return false;
  freepixmap(zoomwork);
  freepixmap(zoommask);
  if (zoom > 1) {
    const unsigned w = static_cast<unsigned>(zoom * smallw), h = static_cast<unsigned>(zoom * smallh);
    zoomwork = XCreatePixmap(dp, wi, w, h, d);
    zoommask = XCreatePixmap(dp, wi, w, h, d);
    rescaled(halfwork, 1, zoomwork, zoom, 0, 0, smallw, smallh, 0, 0);
    rescaled(halfmask, 1, zoommask, zoom, 0, 0, smallw, smallh, 0, 0);
  }
  smallzoom = zoom;
  smallstale = 0;
  return true;
}

}  // namespace

void putsmall(int x, int y, int figure) {
  if (!dp || figure < 0 || figure > 383) return;
  if ((smallstale || smallzoom != zoom) && !makesmall()) return;
  const Pixmap work = zoom > 1 ? zoomwork : halfwork, mask = zoom > 1 ? zoommask : halfmask;
  const int sx = smallfig * (figure % 12), sy = smallfig * (figure / 12);
  const unsigned n = static_cast<unsigned>(zoom * smallfig);
  touch(x, y, smallfig, smallfig);
  for (const Drawable d : layers()) {
    XCopyArea(dp, mask, d, andgc, zoom * sx, zoom * sy, n, n, zoom * x, zoom * y);
    XCopyArea(dp, work, d, orgc, zoom * sx, zoom * sy, n, n, zoom * x, zoom * y);
  }
}

void smallclose() {
  freepixmap(halfwork);
  freepixmap(halfmask);
  freepixmap(zoomwork);
  freepixmap(zoommask);
  smallzoom = 0;
  smallstale = 1;
}
