// Entities, the sprite list with its erase-save-draw passes, animation figures and the mark list.
#include <algorithm>
#include <tuple>

#include "world/worldlocal.h"
#include "x/x.h"

// handed out when all 16 entries are taken: never in the list, so never drawn
static sprite sparesprite{};

// A hidden entry still flagged as saved is passed over, because its background has yet to go back
// at its old position.
sprite* newsprite() {
  for (auto& s : spritelist)
    if ((s.flags & (sprshown | sprsaved)) == 0) {
      s = sprite{sprshown, 0, 0, 0};
      return &s;
    }
  sparesprite = sprite{sprshown, 0, 0, 0};
  return &sparesprite;
}

// Leaves the saved flag alone, so the next restoresprites still erases the figure.
static void hide(sprite* s) {
  if (s) s->flags &= ~sprshown;
}

// the marks of a square that stays as the window shows it
static void unmark(int x, int y) {
  int n = 0;
  for (int i = 0; i < markpoint; ++i)
    if (marks[i].x != x || marks[i].y != y) marks[n++] = marks[i];
  std::fill(marks.begin() + n, marks.begin() + markpoint, markpair{});
  markpoint = n;
}

void storesprites() {
  std::array<spot, 16> spots;
  for (int i = 0; i < 16; ++i) {
    const sprite& s = spritelist[i];
    spots[i] = (s.flags & sprshown) ? spot{s.x, s.y, s.figure} : spot{0, 0, -1};
  }
  // a sprite that stands as it was drawn keeps its save-under: no store, and no draw or copy
  // when drawsprites finds it still standing
  std::array<uint8_t, 16> kept;
  keepsettled(spots, kept);
  for (int i = 0; i < 16; ++i) {
    sprite& s = spritelist[i];
    if (s.flags & sprshown) {
      if (!kept[i]) store(s.x, s.y, i);
      s.flags |= sprsaved;
    }
  }
}

void drawsprites() {
  for (int i = 15; i >= 0; --i) {
    const sprite& s = spritelist[i];
    if (!(s.flags & sprshown)) continue;
    if (standing(i, s.x, s.y, s.figure)) {
      unmark(s.x, s.y);  // the restore's mark: the square stays as the window shows it
    } else {
      mark(s.x, s.y);
      putsprite(s.x, s.y, s.figure, i);
    }
  }
}

void restoresprites() {
  for (int i = 0; i < 16; ++i) {
    sprite& s = spritelist[i];
    if (s.flags & sprsaved) {
      restore(s.x, s.y, i);
      mark(s.x, s.y);
      s.flags &= ~sprsaved;
    }
  }
}

void spritesoff() {
  restoresprites();
  for (int k = 0; k <= numenemies; ++k) hide(entities[k].spr);
  for (auto& d : diggings)
    if (d.timer != 0) hide(d.spr);
  if (flashat) {
    hide(flashsprite);
    flashat = nullptr;
  }
}

int whichfig(const entity* e) {
  // Steps 0..23 give f 0..11, so each pose has twelve figures: step 7 running left gives 12 + 3 =
  // 15.
  const int f = e->step / 2;
  const uint8_t c = levelbuff[cellat(e->x, e->y)];
  switch (e->dir) {
    case aup: return 72 + f;
    case adown: return (e->flags & efalling) ? 60 + f : 72 + f;
    case aleft: return c == crope ? 36 + f : 12 + f;
    default: return c == crope ? 48 + f : 24 + f;  // right
  }
}

static void place(sprite* s, int x, int y, int figure) {
  if (!s) return;
  s->x = x;
  s->y = y;
  s->figure = figure;
}

void changesprites() {
  if (!playing) return;
  if (heroon) place(entities[0].spr, entities[0].x, entities[0].y, 96 + whichfig(&entities[0]));
  for (int k = 1; k <= numenemies; ++k) {
    const entity& e = entities[k];
    place(e.spr, e.x, e.y, ((e.flags & ehidden) ? 288 : 192) + whichfig(&e));
  }
  for (const auto& d : diggings) {
    const int t = d.timer;
    // Timers 1..24 step through figures 63..68 and 336..359 run from 67 back to 62; in between,
    // the sprite keeps its last figure.
    if (t >= 1 && t <= 24) place(d.spr, d.x, d.y, 63 + (t - 1) / 4);        // digging
    else if (t >= 336) place(d.spr, d.x, d.y, 62 + (359 - t) / 4);         // refilling
  }
  if (flashat) {
    const int ft = flashtimer;
    // Figures rise 56..59 over ticks 0..7, fall 59..56 over 8..15, then rest at 62 until the timer
    // wraps after 63.
    place(flashsprite, flashx, flashy, ft <= 7 ? 56 + ft / 2 : ft <= 15 ? 63 - ft / 2 : 62);
    flashtimer = (ft + 1) & 63;
  }
}

void mark(int x, int y) {
  if (markpoint >= static_cast<int>(marks.size())) {
    needwhole = 1;  // too many squares: the whole frame goes up instead
    return;
  }
  marks[markpoint++] = markpair{x, y};
}

namespace {

struct band {
  int x0, y0, x1, y1;
};

// a and b cover exactly the rectangle around both: side by side or one over the other,
// meeting or overlapping
bool joins(const band& a, const band& b) {
  if (a.y0 == b.y0 && a.y1 == b.y1) return a.x0 <= b.x1 && b.x0 <= a.x1;
  if (a.x0 == b.x0 && a.x1 == b.x1) return a.y0 <= b.y1 && b.y0 <= a.y1;
  return false;
}

}  // namespace

void domarks() {
  // the squares noted go up as the fewest rectangles that cover just them: a sprite that
  // stepped along a row or a column goes up as one band, a square noted twice once
  std::array<band, std::tuple_size_v<decltype(marks)>> bands;
  int n = 0;
  for (int i = 0; i < markpoint; ++i) {
    band b{marks[i].x, marks[i].y, marks[i].x + 24, marks[i].y + 24};
    // each join can make another possible: the grown band is tried against the rest again
    for (int j = 0; j < n;) {
      if (!joins(bands[j], b)) {
        ++j;
        continue;
      }
      b = band{std::min(b.x0, bands[j].x0), std::min(b.y0, bands[j].y0), std::max(b.x1, bands[j].x1),
               std::max(b.y1, bands[j].y1)};
      bands[j] = bands[--n];
      j = 0;
    }
    bands[n++] = b;
  }
  for (int i = 0; i < n; ++i)
    copyupxysize(bands[i].x0, bands[i].y0, bands[i].x1 - bands[i].x0, bands[i].y1 - bands[i].y0);
  dropmarks();
}

void dropmarks() {
  // all zero, not only the count: a frame's end leaves no trace of the squares it noted
  std::fill_n(marks.begin(), markpoint, markpair{});
  markpoint = 0;
}
