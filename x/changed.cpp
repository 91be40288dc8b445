// Only the pixels that change: the sprites' save-unders are held by the backdrop (the frame
// without the figures) until something else is drawn over their squares, a restore copies back
// only the figures' boxes, and a copy to the window takes only the parts of its rectangle
// written since they were last shown.
#include "x/xlocal.h"

namespace {

struct rect {
  int x = 0, y = 0, w = 0, h = 0;
};

bool blank(const rect& r) { return r.w <= 0 || r.h <= 0; }

long area(const rect& r) { return blank(r) ? 0 : static_cast<long>(r.w) * r.h; }

rect cut(const rect& a, const rect& b) {
  const int x0 = a.x > b.x ? a.x : b.x, y0 = a.y > b.y ? a.y : b.y;
  const int x1 = a.x + a.w < b.x + b.w ? a.x + a.w : b.x + b.w;
  const int y1 = a.y + a.h < b.y + b.h ? a.y + a.h : b.y + b.h;
  return x1 > x0 && y1 > y0 ? rect{x0, y0, x1 - x0, y1 - y0} : rect{};
}

// the rectangle around both (a blank one adds nothing)
rect around(const rect& a, const rect& b) {
  if (blank(a)) return b;
  if (blank(b)) return a;
  const int x0 = a.x < b.x ? a.x : b.x, y0 = a.y < b.y ? a.y : b.y;
  const int x1 = a.x + a.w > b.x + b.w ? a.x + a.w : b.x + b.w;
  const int y1 = a.y + a.h > b.y + b.h ? a.y + a.h : b.y + b.h;
  return rect{x0, y0, x1 - x0, y1 - y0};
}

bool within(const rect& a, const rect& b) {
  return !blank(b) && a.x >= b.x && a.y >= b.y && a.x + a.w <= b.x + b.w && a.y + a.h <= b.y + b.h;
}

// a less b: at most four rectangles (the bands above and below b, then its two sides)
int minus(const rect& a, const rect& b, std::array<rect, 4>& out) {
  const rect c = cut(a, b);
  if (blank(c)) {
    out[0] = a;
    return 1;
  }
  int n = 0;
  const auto add = [&](rect r) {
    if (!blank(r)) out[n++] = r;
  };
  add({a.x, a.y, a.w, c.y - a.y});
  add({a.x, c.y + c.h, a.w, a.y + a.h - c.y - c.h});
  add({a.x, c.y, c.x - a.x, c.h});
  add({c.x + c.w, c.y, a.x + a.w - c.x - c.w, c.h});
  return n;
}

rect squareat(int x, int y) { return rect{x, y, 24, 24}; }

// What a slot's save-under holds. The backdrop is the frame without the sprites' figures; a
// slot's square there stays as it was at the store until something other than a figure is to
// be drawn over it, and then the slot takes it (own). A square that met a figure at the store
// is taken from the frame at once, as before.
struct saving {
  int x = 0, y = 0;
  bool stored = false;
  bool own = false;  // the slot holds the square; else the backdrop does
};
std::array<saving, storeslots> saves;

// the box of each slot's figure on the frame, until a restore covers it (blank: none)
std::array<rect, storeslots> figures;

// parts of the frame written since a copy to the window last took them
constexpr int maxchanged = 64;
std::array<rect, maxchanged> changed;
int nchanged = 0;
bool allchanged = true;  // too many to list: every copy takes its whole rectangle

// the slot takes its square from the backdrop (from the frame when fromframe)
void take(int slot, bool fromframe) {
  saving& s = saves[slot];
  copyzoomed(fromframe ? bgframe : backdrop, storeage, copygc, s.x, s.y, 24, 24, 0, 24 * slot);
  s.own = true;
}

bool onfigure(const rect& r) {
  for (const rect& f : figures)
    if (!blank(cut(f, r))) return true;
  return false;
}

// the figures' boxes inside r are gone from the frame
void unfigure(const rect& r) {
  for (rect& f : figures)
    if (within(f, r)) f = rect{};
}

void note(const rect& w) {
  const rect r = cut(w, rect{0, 0, winw, winh});
  if (allchanged || blank(r)) return;
  int n = 0;
  for (int i = 0; i < nchanged; i++) {
    if (within(r, changed[i])) return;
    if (!within(changed[i], r)) changed[n++] = changed[i];
  }
  nchanged = n;
  if (nchanged == maxchanged) {
    allchanged = true;
    nchanged = 0;
    return;
  }
  changed[nchanged++] = r;
}

// the window has taken the rectangle r: what was changed there is no longer
void taken(const rect& r) {
  if (within(rect{0, 0, winw, winh}, r)) {
    nchanged = 0;
    allchanged = false;
    return;
  }
  if (allchanged) return;
  std::array<rect, maxchanged> left;
  int n = 0;
  for (int i = 0; i < nchanged; i++) {
    std::array<rect, 4> bits;
    const int k = minus(changed[i], r, bits);
    if (n + k > maxchanged) {
      allchanged = true;
      nchanged = 0;
      return;
    }
    for (int j = 0; j < k; j++) left[n++] = bits[j];
  }
  changed = left;
  nchanged = n;
}

void copyout(const rect& r) {
  windowcopied(r.x, r.y, r.w, r.h);
  XCopyArea(dp, bgframe, wi, copygc, zoom * r.x, zoom * r.y, static_cast<unsigned>(zoom * r.w),
            static_cast<unsigned>(zoom * r.h), zoomx0 + zoom * r.x, zoomy0 + zoom * r.y);
}

}  // namespace

void changedreset() {
  saves.fill(saving{});
  figures.fill(rect{});
  nchanged = 0;
  allchanged = true;
  onwindowreset();
}

void towrite(int x, int y, int w, int h, bool opaque) {
  const rect r{x, y, w, h};
  for (int i = 0; i < storeslots; i++)
    if (saves[i].stored && !saves[i].own && !blank(cut(r, squareat(saves[i].x, saves[i].y))))
      take(i, false);
  note(r);
  if (opaque) unfigure(r);
}

bool plainlayer(int x, int y, int w, int h) { return !onfigure(rect{x, y, w, h}); }

void figurewrite(int x, int y, int w, int h, int slot, bool show) {
  const rect r{x, y, w, h};
  if (show) note(r);
  figures[slot] = around(figures[slot], r);
}

bool slotclear(int slot) { return blank(figures[slot]); }

void savefrom(int x, int y, int slot) {
  saves[slot] = saving{x, y, true, false};
  // a figure in the square, or the plain drawing: the frame's pixels now
  if (plaindraw || onfigure(squareat(x, y))) take(slot, true);
}

void putback(int x, int y, int slot) {
  saving& s = saves[slot];
  const rect to = squareat(x, y);
  // the other slots' figures on the window alone that lie under the square were put before
  bakemeeting(x, y, 24, 24, slot);
  if (!s.stored) s = saving{x, y, true, true};  // never stored: the slot as it is
  if (!s.own && (plaindraw || s.x != x || s.y != y)) take(slot, false);
  rect win;
  if (windowbox(slot, win.x, win.y, win.w, win.h)) {
    // its figure never reached the frame: with no other figure in the square the frame is as
    // the restore would leave it, and only the window has to take the box back
    if (!s.own && within(win, to) && !onfigure(to)) {
      forgetwindow(slot);
      note(win);
      return;
    }
    bakewindow(slot);
  }
  if (!s.own) {
    // the frame differs from the backdrop only where figures lie
    rect r;
    for (const rect& f : figures) r = around(r, cut(f, to));
    if (!blank(r)) {
      note(r);
      copyzoomed(backdrop, bgframe, copygc, r.x, r.y, r.w, r.h, r.x, r.y);
      unfigure(r);
    }
    return;
  }
  // the slot's pixels go to the frame and to the backdrop alike
  towrite(x, y, 24, 24, true);
  for (const Drawable d : layers()) copyzoomed(storeage, d, copygc, 0, 24 * slot, 24, 24, x, y);
  s.x = x;
  s.y = y;
}

void copyparts(int x, int y, int w, int h) {
  const rect band{x, y, w, h};
  // the whole frame goes whole: the window may have lost its pixels (an exposure, a new size)
  if (plaindraw || allchanged || within(rect{0, 0, winw, winh}, band)) {
    copyout(band);
    taken(band);
    return;
  }
  // the changed parts inside the band; two that overlap much go as the rectangle around both
  std::array<rect, maxchanged> parts;
  int n = 0;
  for (int i = 0; i < nchanged; i++) {
    const rect c = cut(changed[i], band);
    if (!blank(c)) parts[n++] = c;
  }
  for (bool merged = true; merged;) {
    merged = false;
    for (int i = 0; i < n && !merged; i++)
      for (int j = i + 1; j < n && !merged; j++) {
        const rect a = around(parts[i], parts[j]);
        if (area(a) > area(parts[i]) + area(parts[j])) continue;
        parts[i] = a;
        parts[j] = parts[--n];
        merged = true;
      }
  }
  for (int i = 0; i < n; i++) copyout(parts[i]);
  taken(band);
}
