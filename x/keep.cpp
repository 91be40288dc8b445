// Sprites that stand still stay on the frame: a sprite's restore waits until something reaches
// its square, and one drawn where it stood, with the figure it had, over a square nothing has
// touched since, is neither restored, stored, drawn nor copied again.
#include "x/xlocal.h"

bool plaindraw = false;

namespace {

struct square {
  int x = 0, y = 0;
  int slot = 0;
  bool held = false;  // left standing by keepsettled: dropped when drawsprites finds it so
};

// restores asked and not yet done, in the order asked
std::array<square, storeslots> pending;
int npending = 0;

// what each slot's sprite last put on the frame
struct drawing {
  int x = 0, y = 0, figure = 0;
  bool whole = false;   // nothing has reached the square since the figure was drawn
  bool shown = false;   // and a copy to the window has taken it
  bool kept = false;    // left standing by the last keepsettled
};
std::array<drawing, storeslots> drawn;

// the slot's save-under and the frame's square at x, y hold the same pixels (the slot was just
// put back there and nothing has reached the square since): a store there would copy nothing new
struct mirror {
  int x = 0, y = 0;
  bool same = false;
};
std::array<mirror, storeslots> mirrors;

bool meetssquare(int x, int y, int w, int h, int sx, int sy) {
  return meets(x, y, w, h, sx, sy, 24, 24);
}

}  // namespace

// a write into the rectangle: the sprites drawn there and the save-unders mirrored there go
void reached(int x, int y, int w, int h) {
  for (auto& d : drawn)
    if (d.whole && meetssquare(x, y, w, h, d.x, d.y)) d.whole = d.kept = false;
  for (auto& m : mirrors)
    if (m.same && meetssquare(x, y, w, h, m.x, m.y)) m.same = false;
}

namespace {

// the restores asked, done now in their order (those held too, unless keepheld); each one
// reaches the squares it covers
void flushpending(bool keepheld = false) {
  const int n = npending;
  npending = 0;
  for (int i = 0; i < n; i++) {
    const square p = pending[i];
    if (keepheld && p.held) {
      pending[npending++] = p;
      continue;
    }
    reached(p.x, p.y, 24, 24);
    putback(p.x, p.y, p.slot);
    mirrors[p.slot] = mirror{p.x, p.y, true};
  }
}

bool pendingmeets(int x, int y, int w, int h) {
  for (int i = 0; i < npending; i++)
    if (meetssquare(x, y, w, h, pending[i].x, pending[i].y)) return true;
  return false;
}

}  // namespace

void keepreset() {
  changedreset();
  npending = 0;
  drawn.fill(drawing{});
  mirrors.fill(mirror{});
}

void flushmeeting(int x, int y, int w, int h) {
  if (npending && pendingmeets(x, y, w, h)) flushpending();
}

void peek(int x, int y, int w, int h) {
  flushmeeting(x, y, w, h);
  bakemeeting(x, y, w, h);
}

void touch(int x, int y, int w, int h, bool opaque) {
  peek(x, y, w, h);
  reached(x, y, w, h);
  towrite(x, y, w, h, opaque);
}

void touchfigure(int x, int y, int w, int h, int slot) {
  peek(x, y, w, h);
  reached(x, y, w, h);
  figurewrite(x, y, w, h, slot);
}

bool mirrored(int x, int y, int slot) {
  const mirror& m = mirrors[slot];
  return !plaindraw && m.same && m.x == x && m.y == y;
}

void shown(int x, int y, int w, int h) {
  for (auto& d : drawn)
    if (d.whole && d.x >= x && d.y >= y && d.x + 24 <= x + w && d.y + 24 <= y + h) d.shown = true;
}

void restore(int x, int y, int slot) {
  if (!dp || !goodslot(slot)) return;
  drawn[slot].kept = false;
  if (plaindraw) {
    touch(x, y, 24, 24);
    putback(x, y, slot);
    return;
  }
  // a second restore of the slot comes after the first
  for (int i = 0; i < npending; i++)
    if (pending[i].slot == slot) flushpending();
  if (npending == storeslots) flushpending();
  pending[npending++] = square{x, y, slot, false};
}

void putsprite(int x, int y, int figure, int slot) {
  if (!dp || !goodslot(slot)) return;
  spritefigure(x, y, figure, slot);
  drawn[slot] = drawing{x, y, figure, true, false, false};
}

int standing(int slot, int x, int y, int figure) {
  if (!goodslot(slot)) return 0;
  const drawing& d = drawn[slot];
  if (!d.kept || !d.whole || d.x != x || d.y != y || d.figure != figure) return 0;
  // its restore, held since keepsettled, is dropped now
  int n = 0;
  for (int i = 0; i < npending; i++)
    if (!(pending[i].held && pending[i].slot == slot)) pending[n++] = pending[i];
  npending = n;
  return 1;
}

void keepsettled(const std::array<spot, 16>& spots, std::array<uint8_t, 16>& kept) {
  kept.fill(0);
  if (!dp) return;
  // the restore of slot i still waits: nothing has reached its square since it was asked
  std::array<int, 16> waiting;
  waiting.fill(-1);
  for (int i = 0; i < npending; i++)
    if (pending[i].slot < 16) waiting[pending[i].slot] = i;
  for (int i = 0; i < 16; i++) {
    const drawing& d = drawn[i];
    const spot& s = spots[i];
    const int w = waiting[i];
    kept[i] = !plaindraw && s.figure >= 0 && w >= 0 && pending[w].x == s.x &&
              pending[w].y == s.y && d.whole && d.shown && d.x == s.x && d.y == s.y &&
              d.figure == s.figure;
  }
  // a sprite that is put back or drawn anew over a kept one takes it along
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < 16; i++) {
      if (!kept[i]) continue;
      bool reached = false;
      for (int j = 0; j < 16 && !reached; j++)
        if (!kept[j] && spots[j].figure >= 0)
          reached = meetssquare(spots[j].x, spots[j].y, 24, 24, spots[i].x, spots[i].y);
      for (int k = 0; k < npending && !reached; k++)
        if (pending[k].slot >= 16 || !kept[pending[k].slot])
          reached = meetssquare(pending[k].x, pending[k].y, 24, 24, spots[i].x, spots[i].y);
      if (reached) {
        kept[i] = 0;
        changed = true;
      }
    }
  }
  // the kept ones' restores are held until drawsprites finds them standing (anything that
  // reaches their squares first does them after all); the others are done now, before the stores
  for (int k = 0; k < npending; k++)
    pending[k].held = pending[k].slot < 16 && kept[pending[k].slot];
  flushpending(true);
  for (int i = 0; i < 16; i++) drawn[i].kept = kept[i] != 0;
}
