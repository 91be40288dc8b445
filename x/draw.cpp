// Blits and drawing primitives into the off-screen frame, copies to the window, and the font.
#include <vector>

#include "x/xlocal.h"

std::array<uint8_t, 128> fmap;
uint8_t needwhole = 0, needtoptext = 0, needbottomtext = 0;

namespace {

constexpr char fontstring[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.:!?#/\\*-,>< =_";
static_assert(sizeof fontstring - 1 == 51);
constexpr int unknownglyph = 53;

// The cast wraps any int into 0..255, so -1 picks entry 255 and 256 picks entry 0.
unsigned long colourof(int colour) { return xcolors[static_cast<uint8_t>(colour)]; }

unsigned scaled(int v) { return static_cast<unsigned>(zoom * v); }

// a rectangle of the frame in 640x480 pixels, filled at the zoom (opaque with copygc)
void fillframe(GC gc, int x, int y, int w, int h) {
  touch(x, y, w, h, gc == copygc);
  for (const Drawable d : layers())
    XFillRectangle(dp, d, gc, zoom * x, zoom * y, scaled(w), scaled(h));
}

// the box of the figure's pixels in its square (the whole square for the plain drawing)
bool figurebounds(int figure, int& bx, int& by, int& bw, int& bh) {
  bx = by = 0;
  bw = bh = 24;
  if (!plaindraw) figurebox(figure, bx, by, bw, bh);
  return bw > 0;
}

void tileinto(Drawable dst, int x, int y, int figure) {
  if (putshape(dst, x, y, figure)) return;
  const int sx = 24 * (figure % 12), sy = 24 * (figure / 12);
  // mask first (keeps the frame under transparent pixels), then the colours into the hole
  fromsheet(artmask, dst, andgc, sx, sy, 24, 24, x, y);
  fromsheet(artwork, dst, orgc, sx, sy, 24, 24, x, y);
}

// after a scaled write into the frame where no figure lies (the frame's pixels there are the
// backdrop's): the backdrop takes the same pixels in a plain copy
void frametobackdrop(int x, int y, int w, int h) {
  copyzoomed(bgframe, backdrop, copygc, x, y, w, h, x, y);
}

}  // namespace

std::array<Drawable, 2> layers() { return {bgframe, backdrop}; }

void copyzoomed(Drawable src, Drawable dst, GC gc, int sx, int sy, int w, int h, int dx, int dy) {
  XCopyArea(dp, src, dst, gc, zoom * sx, zoom * sy, scaled(w), scaled(h), zoom * dx, zoom * dy);
}

// the pixels outside the figure's box stay as they are in either way of drawing
void puttile(int x, int y, int figure) {
  int bx, by, bw, bh;
  if (!dp || figure < 0 || figure > 383 || !figurebounds(figure, bx, by, bw, bh)) return;
  touch(x + bx, y + by, bw, bh);
  for (const Drawable d : layers()) tileinto(d, x, y, figure);
}

void spritefigure(int x, int y, int figure, int slot) {
  int bx, by, bw, bh;
  if (!dp || figure < 0 || figure > 383 || !figurebounds(figure, bx, by, bw, bh)) return;
  if (windowfigure(x, y, figure, x + bx, y + by, bw, bh, slot)) return;
  touchfigure(x + bx, y + by, bw, bh, slot);
  tileinto(bgframe, x, y, figure);
}

void store(int x, int y, int slot) {
  if (!dp || !goodslot(slot)) return;
  peek(x, y, 24, 24);
  if (mirrored(x, y, slot)) return;  // the slot holds these very pixels
  savefrom(x, y, slot);
}

void copyup() {
  if (!dp) return;
  towindow(0, 0, winw, winh);
  // The whole frame has just gone out, so pending partial or full copies are settled too.
  needwhole = 0;
  needtoptext = 0;
  needbottomtext = 0;
}

void copyupxy(int x, int y) {
  if (!dp) return;
  towindow(x, y, 24, 24);
}

void copyupxysize(int x, int y, int w, int h) {
  if (!dp) return;
  towindow(x, y, w, h);
}

void clear() {
  if (!dp) return;
  XSetForeground(dp, copygc, 0);
  fillframe(copygc, 0, 0, winw, winh);
}

void xflush() {
  if (dp) XFlush(dp);
}

void xsync() {
  if (dp) XSync(dp, False);
}

unsigned long xrequests() { return dp ? NextRequest(dp) - 1 : 0; }

void drawbox(int x, int y, int size, int colour) { drawbox2(x, y, size, size, colour); }

void drawbox2(int x, int y, int w, int h, int colour) {
  if (!dp || w < 0 || h < 0) return;
  XSetForeground(dp, copygc, colourof(colour));
  // the outline of a thin rectangle, w + 1 by h + 1 pixels, as four bands thick as the zoom
  const int edges[4][4] = {{x, y, w + 1, 1}, {x, y + h, w + 1, 1}, {x, y, 1, h + 1}, {x + w, y, 1, h + 1}};
  touch(x, y, w + 1, h + 1);
  std::array<XRectangle, 4> r;
  for (int i = 0; i < 4; i++)
    r[i] = {static_cast<short>(zoom * edges[i][0]), static_cast<short>(zoom * edges[i][1]),
            static_cast<unsigned short>(zoom * edges[i][2]),
            static_cast<unsigned short>(zoom * edges[i][3])};
  for (const Drawable d : layers()) XFillRectangles(dp, d, copygc, r.data(), 4);
}

void drawfillrect(int x, int y, int size, int colour) {
  if (!dp || size <= 0) return;
  XSetForeground(dp, copygc, colourof(colour));
  fillframe(copygc, x, y, size, size);
}

void bigpixel(int x, int y, int colour) { drawfillrect(x, y, 8, colour); }

void invert(int x, int y) {
  if (!dp) return;
  XSetForeground(dp, xorgc, xdepth >= 32 ? ~0ul : (1ul << xdepth) - 1);
  fillframe(xorgc, x, y, 11, 11);
}

void drawsquare(int x, int y, const uint8_t* idx576) {
  if (!dp || !myimage) return;
  for (int r = 0; r < 24; r++)
    for (int c = 0; c < 24; c++) XPutPixel(myimage, c, r, xcolors[idx576[r * 24 + c]]);
  touch(x, y, 24, 24, true);
  if (zoom == 1) {
    for (const Drawable d : layers()) XPutImage(dp, d, copygc, myimage, 0, 0, x, y, 24, 24);
    return;
  }
  // at a zoom: the square at 640x480 scale, then scaled once into the frame
  XPutImage(dp, flat, copygc, myimage, 0, 0, x, y, 24, 24);
  rescaled(flat, 1, bgframe, zoom, x, y, 24, 24, x, y);
  frametobackdrop(x, y, 24, 24);  // opaque: the square is the same in both
}

void drawstring(const char* text, int x, int y, int colour) {
  if (!dp || !text) return;
  XSetForeground(dp, copygc, colourof(colour));
  int n = 0;
  while (text[n]) n++;
  constexpr int above = 20, below = 28;
  const int top = y - above < 0 ? 0 : y - above;
  const int bottom = y + below > winh ? winh : y + below;
  const int h = bottom - top;
  touch(0, top, winw, h);
  if (zoom == 1) {
    for (const Drawable d : layers()) XDrawString(dp, d, copygc, x, y + 12, text, n);
    return;
  }
  // the server's font draws at one size: the band around the line goes down to 640x480
  // scale, takes the text there and goes back up; the backdrop's band likewise where it is
  // not the frame's
  const bool plain = plainlayer(0, top, winw, h);
  if (!plain) {
    rescaled(backdrop, zoom, flat, 1, 0, top, winw, h, 0, top);
    XDrawString(dp, flat, copygc, x, y + 12, text, n);
    rescaled(flat, 1, backdrop, zoom, 0, top, winw, h, 0, top);
  }
  rescaled(bgframe, zoom, flat, 1, 0, top, winw, h, 0, top);
  XDrawString(dp, flat, copygc, x, y + 12, text, n);
  rescaled(flat, 1, bgframe, zoom, 0, top, winw, h, 0, top);
  if (plain) frametobackdrop(0, top, winw, h);
}

int readframe(uint8_t* rgb) {
  if (!dp) return 0;
  // the figures on the window alone join the picture below without going into the frame
  flushmeeting(0, 0, winw, winh);
  // at a zoom the frame is read at 640x480 scale, one pixel of each square
  if (zoom > 1) rescaled(bgframe, zoom, flat, 1, 0, 0, winw, winh, 0, 0);
  XImage* im = XGetImage(dp, zoom > 1 ? flat : bgframe, 0, 0, winw, winh, AllPlanes, ZPixmap);
  if (!im) return 0;
  std::vector<unsigned long> pixels(static_cast<size_t>(winw) * winh);
  for (int y = 0; y < winh; y++)
    for (int x = 0; x < winw; x++) pixels[static_cast<size_t>(y) * winw + x] = XGetPixel(im, x, y);
  XDestroyImage(im);
  windowfigurepixels(pixels.data());
  // the colormap in force on the window tells what the pixel values look like
  pixeltorgb(pixels.data(), winw * winh, mycolormap ? mycolormap : cmap, rgb);
  return 1;
}

// ---- font -------------------------------------------------------------------------------------

void fontinit() {
  fmap.fill(unknownglyph);
  for (int i = 0; fontstring[i]; i++) {
    const char c = fontstring[i];
    fmap[static_cast<uint8_t>(c)] = static_cast<uint8_t>(i);
    // Lower case shares the capitals' glyphs: both B and b map to 1.
    if (c >= 'A' && c <= 'Z') fmap[static_cast<uint8_t>(c - 'A' + 'a')] = static_cast<uint8_t>(i);
  }
}

void writechar(int x, int y, int c) {
  if (!dp) return;
  // bytes past the table (a name read from its file may hold them) show the unknown glyph
  const int g = c >= 0 && c < 128 ? fmap[c] : unknownglyph;
  touch(x, y, 8, 12, true);
  for (const Drawable d : layers())
    fromsheet(artwork, d, copygc, 216 + 8 * (g % 9), 120 + 12 * (g / 9), 8, 12, x, y);
}
