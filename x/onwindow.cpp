// Sprites' figures drawn on the window alone. A figure goes straight to the window; the frame
// takes it only when something is to read or write the frame where it lies, or a copy to the
// window would cut it. A sprite that walks then costs the server its figure and the copy that
// takes its old place back, not also a figure in the frame and a copy of it to the window.
#include "x/xlocal.h"

namespace {

struct winfigure {
  int x = 0, y = 0, figure = 0;        // the figure's square and the figure
  int bx = 0, by = 0, bw = 0, bh = 0;  // the box of its pixels on the frame
  bool active = false;                 // on the window alone, the frame without it
  bool onwindow = false;               // drawn on the window since it was put
  bool redraw = false;                 // a copy to the window has covered part of it
};
std::array<winfigure, storeslots> wins;

bool meets(const winfigure& f, int x, int y, int w, int h) {
  return f.active && ::meets(f.bx, f.by, f.bw, f.bh, x, y, w, h);
}

bool inside(const winfigure& f, int x, int y, int w, int h) {
  return f.bx >= x && f.by >= y && f.bx + f.bw <= x + w && f.by + f.bh <= y + h;
}

}  // namespace

void onwindowreset() { wins.fill(winfigure{}); }

void bakewindow(int slot) {
  if (!goodslot(slot) || !wins[slot].active) return;
  winfigure& f = wins[slot];
  f.active = false;
  if (!dp) return;  // the connection is gone, and the frame with it
  // nothing has reached its box since: the frame takes it as it would have when it was put,
  // and the window needs it copied only if it has not drawn it yet
  figurewrite(f.bx, f.by, f.bw, f.bh, slot, !f.onwindow);
  putshape(bgframe, f.x, f.y, f.figure);
}

void bakemeeting(int x, int y, int w, int h, int except) {
  for (int i = 0; i < storeslots; i++)
    if (i != except && meets(wins[i], x, y, w, h)) bakewindow(i);
}

void bakeall() {
  for (int i = 0; i < storeslots; i++) bakewindow(i);
}

bool windowfigure(int x, int y, int figure, int bx, int by, int bw, int bh, int slot) {
  if (!goodslot(slot)) return false;
  // what the frame holds under the box is made what it would be when a figure went there
  peek(bx, by, bw, bh);
  bakewindow(slot);
  if (plaindraw || !shapeready(figure) || !slotclear(slot) || bx < 0 || by < 0 ||
      bx + bw > winw || by + bh > winh)
    return false;
  reached(bx, by, bw, bh);
  wins[slot] = winfigure{x, y, figure, bx, by, bw, bh, true, false, false};
  return true;
}

bool windowbox(int slot, int& x, int& y, int& w, int& h) {
  if (!goodslot(slot) || !wins[slot].active) return false;
  const winfigure& f = wins[slot];
  x = f.bx;
  y = f.by;
  w = f.bw;
  h = f.bh;
  return true;
}

void forgetwindow(int slot) {
  if (goodslot(slot)) wins[slot].active = false;
}

void bakestraddling(int x, int y, int w, int h) {
  for (int i = 0; i < storeslots; i++) {
    const winfigure& f = wins[i];
    if (meets(f, x, y, w, h) && !f.onwindow && !inside(f, x, y, w, h)) bakewindow(i);
  }
}

void windowcopied(int x, int y, int w, int h) {
  for (winfigure& f : wins)
    if (f.onwindow && meets(f, x, y, w, h)) f.redraw = true;
}

void drawwindowfigures(int x, int y, int w, int h) {
  for (winfigure& f : wins) {
    if (!f.active || !(f.redraw || (!f.onwindow && inside(f, x, y, w, h)))) continue;
    shapetowindow(f.x, f.y, f.figure);
    f.onwindow = true;
    f.redraw = false;
  }
}

void windowfigurepixels(unsigned long* pixels) {
  for (const winfigure& f : wins) {
    if (!f.active) continue;
    XImage* im = XGetImage(dp, artwork1, 24 * (f.figure % 12), 24 * (f.figure / 12), 24, 24,
                           AllPlanes, ZPixmap);
    if (!im) continue;
    for (int r = 0; r < 24; r++) {
      const uint32_t bits = shapebits(f.figure, r);
      for (int c = 0; c < 24; c++) {
        const int px = f.x + c, py = f.y + r;
        if ((bits >> c & 1) && px >= 0 && py >= 0 && px < winw && py < winh)
          pixels[static_cast<size_t>(py) * winw + px] = XGetPixel(im, c, r);
      }
    }
    XDestroyImage(im);
  }
}
