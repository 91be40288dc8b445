// Blits and drawing primitives into the off-screen frame, copies to the window, and the font.
#include <vector>

#include "x/xlocal.h"

std::array<uint8_t, 128> fmap;
uint8_t needwhole = 0, needtoptext = 0, needbottomtext = 0;

namespace {

constexpr char fontstring[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.:!?#/\\*-,>< =_";
static_assert(sizeof fontstring - 1 == 51);
constexpr int unknownglyph = 53;

unsigned long colourof(int colour) { return xcolors[static_cast<uint8_t>(colour)]; }

bool goodslot(int slot) { return slot >= 0 && slot < storeslots; }

}  // namespace

void puttile(int x, int y, int figure) {
  if (!dp || figure < 0 || figure > 383) return;
  const int sx = 24 * (figure % 12), sy = 24 * (figure / 12);
  // mask first (keeps the frame under transparent pixels), then the colours into the hole
  XCopyArea(dp, artmask, bgframe, andgc, sx, sy, 24, 24, x, y);
  XCopyArea(dp, artwork, bgframe, orgc, sx, sy, 24, 24, x, y);
}

void store(int x, int y, int slot) {
  if (!dp || !goodslot(slot)) return;
  XCopyArea(dp, bgframe, storeage, copygc, x, y, 24, 24, 0, 24 * slot);
}

void restore(int x, int y, int slot) {
  if (!dp || !goodslot(slot)) return;
  XCopyArea(dp, storeage, bgframe, copygc, 0, 24 * slot, 24, 24, x, y);
}

void copyup() {
  if (!dp) return;
  towindow(0, 0, winw, winh);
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
  XFillRectangle(dp, bgframe, copygc, 0, 0, winw, winh);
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
  XDrawRectangle(dp, bgframe, copygc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

void drawfillrect(int x, int y, int size, int colour) {
  if (!dp || size <= 0) return;
  XSetForeground(dp, copygc, colourof(colour));
  XFillRectangle(dp, bgframe, copygc, x, y, static_cast<unsigned>(size),
                 static_cast<unsigned>(size));
}

void bigpixel(int x, int y, int colour) { drawfillrect(x, y, 8, colour); }

void invert(int x, int y) {
  if (!dp) return;
  XSetForeground(dp, xorgc, xdepth >= 32 ? ~0ul : (1ul << xdepth) - 1);
  XFillRectangle(dp, bgframe, xorgc, x, y, 11, 11);
}

void drawsquare(int x, int y, const uint8_t* idx576) {
  if (!dp || !myimage) return;
  for (int r = 0; r < 24; r++)
    for (int c = 0; c < 24; c++) XPutPixel(myimage, c, r, xcolors[idx576[r * 24 + c]]);
  XPutImage(dp, bgframe, copygc, myimage, 0, 0, x, y, 24, 24);
}

void drawstring(const char* text, int x, int y, int colour) {
  if (!dp || !text) return;
  XSetForeground(dp, copygc, colourof(colour));
  int n = 0;
  while (text[n]) n++;
  XDrawString(dp, bgframe, copygc, x, y + 12, text, n);
}

int readframe(uint8_t* rgb) {
  if (!dp) return 0;
  XImage* im = XGetImage(dp, bgframe, 0, 0, winw, winh, AllPlanes, ZPixmap);
  if (!im) return 0;
  std::vector<unsigned long> pixels(static_cast<size_t>(winw) * winh);
  for (int y = 0; y < winh; y++)
    for (int x = 0; x < winw; x++) pixels[static_cast<size_t>(y) * winw + x] = XGetPixel(im, x, y);
  XDestroyImage(im);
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
    if (c >= 'A' && c <= 'Z') fmap[static_cast<uint8_t>(c - 'A' + 'a')] = static_cast<uint8_t>(i);
  }
}

void writechar(int x, int y, int c) {
  if (!dp) return;
  // bytes past the table (a name read from its file may hold them) show the unknown glyph
  const int g = c >= 0 && c < 128 ? fmap[c] : unknownglyph;
  XCopyArea(dp, artwork, bgframe, copygc, 216 + 8 * (g % 9), 120 + 12 * (g / 9), 8, 12, x, y);
}
