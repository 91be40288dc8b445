// Entities, the sprite list with its erase-save-draw passes, animation figures and the mark list.
#include <algorithm>

#include "world/worldlocal.h"
#include "x/x.h"

// handed out when all 16 entries are taken: never in the list, so never drawn
static sprite sparesprite{};

sprite* newsprite() {
  for (auto& s : spritelist)
    if ((s.flags & (sprshown | sprsaved)) == 0) {
      s = sprite{sprshown, 0, 0, 0};
      return &s;
    }
  sparesprite = sprite{sprshown, 0, 0, 0};
  return &sparesprite;
}

static void hide(sprite* s) {
  if (s) s->flags &= ~sprshown;
}

void storesprites() {
  for (int i = 0; i < 16; ++i) {
    sprite& s = spritelist[i];
    if (s.flags & sprshown) {
      store(s.x, s.y, i);
      s.flags |= sprsaved;
    }
  }
}

void drawsprites() {
  for (int i = 15; i >= 0; --i) {
    const sprite& s = spritelist[i];
    if (s.flags & sprshown) {
      mark(s.x, s.y);
      puttile(s.x, s.y, s.figure);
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
    if (t >= 1 && t <= 24) place(d.spr, d.x, d.y, 63 + (t - 1) / 4);        // digging
    else if (t >= 336) place(d.spr, d.x, d.y, 62 + (359 - t) / 4);         // refilling
  }
  if (flashat) {
    const int ft = flashtimer;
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

void domarks() {
  // a square noted twice (a sprite that stood still was taken off and put back) goes up once
  for (int i = 0; i < markpoint; ++i) {
    bool again = false;
    for (int j = 0; j < i && !again; ++j)
      again = marks[j].x == marks[i].x && marks[j].y == marks[i].y;
    if (!again) copyupxy(marks[i].x, marks[i].y);
  }
  dropmarks();
}

void dropmarks() {
  // all zero, not only the count: a frame's end leaves no trace of the squares it noted
  std::fill_n(marks.begin(), markpoint, markpair{});
  markpoint = 0;
}
