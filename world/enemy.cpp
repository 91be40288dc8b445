// The enemies' tick: schedule, falling, holes, gold, death and return, the hidden enemy.
#include "world/worldlocal.h"
#include "x/x.h"

// Bit i of an entry: enemy i + 1 moves in that tick. With n enemies the entries n - 1, n + 15
// and n + 7 are used in turn, so every enemy moves in two ticks of every three.
const std::array<uint8_t, 26> rotbytes = {
    0, 1, 3, 3, 7, 15, 0, 0,   // first tick of the cycle, 1 to 6 enemies
    1, 2, 6, 13, 25, 51, 0, 0, // third tick
    1, 3, 5, 14, 30, 60, 0, 0, // second tick
    0, 0,
};

// gold carried off by an enemy is gone: it counts as taken
static void losegold() { decgold(); }

static bool aligned(const entity& e) { return centerx[e.x] == 0 && centery[e.y] == 0; }

// The enemy falls (or climbs down) 2 pixels; an open hole it settles in traps it.
static void falldown(entity& e, int c0) {
  e.x += centerx[e.x];
  e.y += 2;
  if (levelbuff[c0] != chole || !aligned(e)) return;
  e.flags |= etrapped;
  if (!(e.flags & ehidden)) playflags |= 0x01;
  e.counter = 0;
  levelbuff[c0] = cstone;
  e.hole = &levelbuff[c0];
  enterable[c0 % gridw - 2] &= ~(1 << (c0 / gridw));
  calced = 0;
  if (e.flags & egold) {
    e.flags &= ~egold;
    const int above = c0 - gridw;
    if (levelbuff[above] == cempty) {
      levelbuff[above] = (e.flags & ehidden) ? ctreasure : cgold;
      fix(&levelbuff[above]);
    } else if (!(e.flags & ehidden)) {
      losegold();  // nowhere to leave it; a treasure is simply gone
    }
  }
}

// Sideways step; blocked by an enemy with a higher record number in its own cell, or by one
// in the cell at its leading edge that does not share its cell. The hero never blocks.
static bool sidestep(entity& e, int c0, int dx) {
  const int own = e.bit;
  const int m0 = movings[c0];
  const int d = movings[cellat(e.x + (dx < 0 ? -12 : 12), e.y)];
  if (((m0 & (own - 1)) | (d & ~m0)) & (0x7F - own)) return false;
  e.x += dx;
  if (!(e.flags & etrapped)) e.y += centery[e.y];
  return true;
}

// The dead enemy reappears at the first empty cell of the top row from column 2 + randcount.
static bool comeback(entity& e) {
  for (int n = 0; n < 24; ++n) {
    const int col = 2 + (randcount + n) % 24;
    if (levelbuff[gridw + col] == cempty) {
      e.x = 24 * col - 16;
      e.y = 60;
      return true;
    }
  }
  return false;  // the top row is full: it stays dead and tries again next tick
}

enum class next { act, hold, change };  // go on at: acting, the held test, the cell change

static void doenemy(int k) {
  entity& e = entities[k];
  bool moved = false;
  int act = anone;
  const int c0 = cellat(e.x, e.y);
  const int best = findbest(e.x, e.y);
  const int oldflags = e.flags;
  e.flags &= ~efalling;
  next go = next::hold;

  if (oldflags & etrapped) {
    if (!((e.flags & ehidden) && !(e.flags & egold))) ++e.counter;
    if (e.counter <= 110) {
      go = next::change;  // waiting in the hole
    } else if (e.counter <= 122) {
      const int a = e.hole ? cellindex(e.hole) - gridw : c0 - gridw;
      if (levelbuff[a] == cbrick || (movings[a] & 0x7F & ~e.bit)) {
        --e.counter;
      } else if (findbest(cellx(a), celly(a)) == 0 && !(movings[a] & 0x80)) {
        --e.counter;  // no reason to leave
      } else {
        act = aup;
      }
      go = next::act;
    } else if (e.counter == 130) {
      e.flags &= ~etrapped;
      if (e.hole && *e.hole == cstone) {
        *e.hole = chole;
        const int h = cellindex(e.hole);
        enterable[h % gridw - 2] |= 1 << (h / gridw);
        calced = 0;
      }
    } else {
      act = best;
      go = next::act;
    }
  }

  if (go == next::hold && (e.flags & edead)) {
    act = anone;
    go = next::act;
    bool back = true;
    if (e.counter == 0) {
      if (e.flags & ehidden) {  // the released enemy leaves play (it is always the last)
        --rotnum;
        --numenemies;
        movings[c0] &= ~e.bit;
        if (levelbuff[c0 - gridw] == ctreasure) {
          levelbuff[c0 - gridw] = cempty;
          fix(&levelbuff[c0 - gridw]);
        }
        if (e.spr) e.spr->flags &= ~sprshown;
        return;
      }
      if (e.flags & egold) {
        e.flags &= ~egold;
        losegold();
      }
      back = comeback(e);
    }
    if (back && e.counter++ == 20) {
      e.flags &= ~edead;
      go = next::hold;
    }
  }

  if (go == next::hold) {
    const bool held = inset(setsupport, levelbuff[cellat(e.x, e.y + 12)]) ||
                      levelbuff[cellat(e.x, e.y)] == cladder ||
                      (levelbuff[cellat(e.x, e.y + 11)] == crope && centery[e.y] == 0);
    if (held) {
      act = best;
    } else {
      act = anone;
      e.flags |= efalling;
    }
    go = next::act;
  }

  if (go == next::act) {
    switch (act) {
      case anone:
        if (e.flags & efalling) {
          falldown(e, c0);
          moved = true;
        }
        break;
      case adown:
        falldown(e, c0);
        moved = true;
        break;
      case aup:
        if (inset(setpassable, levelbuff[cellat(e.x, e.y - 14)])) {
          e.x += centerx[e.x];
          e.y -= 2;
          moved = true;
        } else {
          act = anone;
        }
        break;
      case aleft:
      case aright:
        if (sidestep(e, c0, act == aleft ? -2 : 2)) moved = true;
        else act = anone;
        break;
      default:
        act = anone;
        break;
    }
    if (act != anone) e.dir = static_cast<uint8_t>(act);
  }

  const int c1 = cellat(e.x, e.y);
  if (c1 != c0) {
    movings[c0] &= ~e.bit;
    movings[c1] |= e.bit;
    // fell straight through an open hole while carrying: the gold is gone
    if (levelbuff[c0] == chole && c1 == c0 + gridw && (e.flags & egold)) {
      e.flags &= ~egold;
      if (!(e.flags & ehidden)) losegold();
    }
  }

  if (moved && aligned(e)) {
    if ((e.flags & egold) && !(e.flags & ehidden)) {
      if (e.droptimer) --e.droptimer;
      const uint8_t under = levelbuff[c1 + gridw];
      if (levelbuff[c1] == cempty && e.droptimer == 0 &&
          (under == cbrick || under == cstone || under == cladder || under == chole ||
           under == cborder)) {
        e.flags &= ~egold;
        levelbuff[c1] = cgold;
        fix(&levelbuff[c1]);
      }
    } else if (levelbuff[c1] == cgold && &levelbuff[c1] != flashat && !(e.flags & ehidden)) {
      levelbuff[c1] = cempty;
      fix(&levelbuff[c1]);
      e.flags |= egold;
      e.droptimer = randcount;
    }
  }

  e.step = act != anone ? static_cast<uint8_t>((e.step + 1) % 24) : 0;
}

void doenemies() {
  if (!calced) recalc();
  if (numenemies == 0) return;
  if (rotnum < 0 || rotnum >= static_cast<int>(rotbytes.size())) rotnum = numenemies - 1;
  unsigned byte = rotbytes[rotnum];
  const int old = rotnum;
  rotnum -= 8;
  if (rotnum < 0) rotnum = old + 16;
  for (int k = 1; k <= numenemies; ++k, byte >>= 1)
    if (byte & 1) doenemy(k);
}

void killenemy(entity* e) {
  if (e->flags & edead) return;
  e->flags &= ~etrapped;
  e->flags |= edead;
  if (!(e->flags & ehidden)) playflags |= 0x02;
  e->counter = 0;
}

entity& addenemy(int cell, uint8_t dir) {
  const int k = ++numenemies;
  entity& e = entities[k];
  e = entity{};
  e.x = cellx(cell);
  e.y = celly(cell);
  e.spr = newsprite();
  e.startcell = &levelbuff[cell];
  e.dir = dir;
  e.bit = static_cast<uint8_t>(0x80 >> k);
  movings[cell] |= e.bit;
  return e;
}

void createhidden(int cell) {
  if (numenemies >= static_cast<int>(entities.size()) - 1) return;  // no record left for it
  ++rotnum;
  entity& e = addenemy(cell, aleft);
  e.hole = e.startcell;
  e.flags = egold | etrapped | ehidden;  // sits in the brick being dug and climbs out
}
