// The hero's tick: moving, standing on enemies, digging, taking gold; the life of holes.
#include <cstdlib>

#include "sound/sound.h"
#include "world/worldlocal.h"
#include "x/x.h"

// Advances the hero by one tick and ages the holes he digs. doplayer takes the wanted action,
// decides whether something holds him up, applies the move or dig, then settles gold, capture and
// sounds from the cell he ends in. newdig only books a hole in diggings; dodiggings later counts
// its timer up and turns the brick to stone, to a hole and back. They share levelbuff for what a
// cell holds and movings for who is in it: bit 0x80 for the hero, the low seven bits for enemies.
int onenemy(entity* e, int a) {
  for (int k = 1; k <= numenemies; ++k) {
    const entity& en = entities[k];
    const int dx = std::abs(en.x - e->x);
    const int dv = en.y - e->y;
    if (dv < 16 || dv > 28 || dx > 17) continue;
    if (centery[e->y] == 0 && (a == aleft || a == aright)) {
      e->counter = 0;  // running across heads restarts the grace period
      e->flags |= honhead;
      return 1;
    }
    if (dv <= 24) return 1;
  }
  const int m = movings[cellat(e->x, e->y) + gridw] & 0x7F;
  if (m == 0) return 0;
  for (int k = 1; k <= numenemies; ++k)
    if (m & entities[k].bit) return entities[k].y == e->y + 24;
  return 0;
}

void doplayer(entity* e, int a) {
  // The previous tick's state is kept so that the sound code at the end can tell a fall's start
  // from its finish.
  if (e->flags & hfalling) e->flags |= hwasfalling;
  else e->flags &= ~hwasfalling;
  // The wanted action is recorded before any test overrules it, so a replay feeds the same input
  // through the same rules.
  recordaction(a);
  const int c0 = cellat(e->x, e->y);
  const int dy = centery[e->y];

  bool act = true;  // false: the tick is spent digging
  if (e->flags & hdigging) {
    e->x += centerx[e->x];
    e->y += dy;
    // The counter reads 0 to 22 on the 23 blocked ticks, in which he only slides into line with
    // his cell.
    if (e->counter++ != 23) {
      a = anone;
      act = false;
    } else {
      e->flags &= ~hdigging;  // he may act again on the 24th tick
    }
  }

  if (act) {
    bool grace = false;
    if (e->flags & honhead) {
      // This has to run before onenemy, which may set the counter back to 0. Values 0 to 5 pass,
      // so he keeps his footing for six ticks as long as he goes on in headdir.
      if (e->counter++ <= 5 && a == e->headdir) grace = true;
    }
    // onenemy changes flags and counter, and is reached only if floor, ladder and rope do not hold
    // him. The floor test reads his own row until he is aligned: y 58 gives 70, still row 1, while
    // y 60 gives 72, row 2.
    const bool held = inset(setsupport, levelbuff[cellat(e->x, e->y + 12)]) ||
                      levelbuff[c0] == cladder ||
                      (levelbuff[c0] == crope && dy == 0 && a != adown) || onenemy(e, a) || grace;
    if (held) {
      e->flags &= ~hfalling;
    } else {
      a = anone;
      e->flags |= hfalling;
    }

    switch (a) {
      case anone:
        if (e->flags & hfalling) {
          e->y += 2;
          e->x += centerx[e->x];
        }
        break;
      case aup:
        if (numgold == 0 && e->y == 60 && levelbuff[xcomp[e->x] + gridw] == cladder) {
          bump(wonflag);  // out at the top: nothing else of this tick happens to him
          return;
        }
        // The test at y + 10 lets him climb off a ladder's top and stop there: at y 62 it reads
        // 72, the ladder's row 2, but at y 60 it reads 70, his own row 1.
        if (inset(setpassable, levelbuff[cellat(e->x, e->y - 14)]) &&
            (levelbuff[c0] == cladder || levelbuff[cellat(e->x, e->y + 10)] == cladder)) {
          e->y -= 2;
          e->x += centerx[e->x];
        } else {
          a = anone;
        }
        break;
      case adown: {
        const uint8_t below = levelbuff[cellat(e->x, e->y + 12)];
        if (inset(setpassable, below) || below == cfalse) {
          e->y += 2;
          e->x += centerx[e->x];
        } else {
          a = anone;
        }
        break;
      }
      case aleft:
      case aright: {
        // The grace test has already counted up, so a counter of 0 here means onenemy reset it in
        // this very tick.
        if ((e->flags & honhead) && e->counter == 0) e->headdir = a;
        // The offsets differ because a column runs from 12 before its aligned x to 11 after it.
        // From x 32, 18 is column 1 and 44 is column 3; from 34 going left, 20 is still his own
        // column 2.
        const int ahead = a == aleft ? cellat(e->x - 14, e->y) : cellat(e->x + 12, e->y);
        if (inset(setpassable, levelbuff[ahead])) {
          e->x += a == aleft ? -2 : 2;
          e->y += dy;
        } else {
          a = anone;
        }
        break;
      }
      case adigleft:
      case adigright: {
        const int p = c0 + (a == adigleft ? -1 : 1);
        if (levelbuff[p + gridw] == cbrick && (levelbuff[p] == cempty || levelbuff[p] == chole) &&
            !(e->flags & hfalling) && (movings[p] & 0x7F) == 0) {
          newdig(&levelbuff[p + gridw]);
          e->flags |= hdigging;
          e->counter = 0;
        }
        a = anone;
        break;
      }
      default:
        a = anone;
        break;
    }
  }

  const int c1 = cellat(e->x, e->y);
  if (levelbuff[c1] == cbrick) bump(lostflag);  // a hole closed over him
  if ((levelbuff[c1] == cgold || levelbuff[c1] == ctreasure) && centerx[e->x] == 0 &&
      centery[e->y] == 0) {
    makesound(spickup);
    if (levelbuff[c1] == cgold) {
      levelbuff[c1] = cempty;
      score += &levelbuff[c1] == flashat ? 8000 : 250;
      bump(mtflag);
      fix(&levelbuff[c1]);
      decgold();
      if (flashat) {  // the flashing ends with the first gold taken, whichever it is
        flashat = nullptr;
        flashsprite->flags &= ~sprshown;
      }
    } else {
      // Treasure is not counted in numgold, so decgold must not be called for it.
      levelbuff[c1] = cempty;
      score += 10000;
      bump(mtflag);
      fix(&levelbuff[c1]);
    }
  }
  // The goal masks are built from his row and column, so a change of cell makes them stale.
  if (c1 != c0) {
    calced = 0;
    movings[c0] &= ~0x80;
    movings[c1] |= 0x80;
  }
  if (movings[c1] & 0x7F) bump(lostflag);  // caught
  e->step = a != anone ? static_cast<uint8_t>((e->step + 1) % 24) : 0;
  if (a != anone) e->dir = static_cast<uint8_t>(a);
  if ((e->flags & hfalling) && !(e->flags & hwasfalling)) fallsound = makesound(sfall);
  else if (!(e->flags & hfalling) && (e->flags & hwasfalling)) stopsound(fallsound);
}

void newdig(uint8_t* cell) {
  digsound = makesound(sdig);
  const int i = cellindex(cell);
  for (int h = 0; h < hiddennum; ++h) {
    if (hiddens[h] != i) continue;
    hiddens[h] = hiddens[hiddennum - 1];
    --hiddennum;
    // the enemy comes out of the first hidden brick dug while randcount is odd, else the last
    if (hiddennum == 0 || (randcount & 1)) {
      createhidden(i);
      hiddennum = 0;
    }
    break;
  }
  for (auto& d : diggings)
    if (d.timer == 0) {
      // Timer 0 marks a free slot, so a new hole starts at -1 and its first step in dodiggings
      // skips 0 and lands on 1.
      d = digging{cellx(i), celly(i), cell, nullptr, -1};
      return;
    }
}

static void hidesprite(digging& d) {
  if (d.spr) d.spr->flags &= ~sprshown;
  d.spr = nullptr;
}

// the first enemy in record order with its centre in cell i, or null
static entity* enemyin(int i) {
  const int m = movings[i] & 0x7F;
  for (int k = 1; k <= numenemies && m; ++k)
    if (m & entities[k].bit) return &entities[k];
  return nullptr;
}

void dodiggings() {
  for (auto& d : diggings) {
    if (d.timer == 0) continue;
    if (++d.timer == 0) d.timer = 1;
    const int t = d.timer;
    const int i = cellindex(d.cell);
    // Anyone in the cell above stops the dig, the hero included. Clearing hdigging lets him act
    // again without waiting out the 24 ticks.
    if (t <= 11 && (levelbuff[i - gridw] == cbrick || movings[i - gridw] != 0)) {
      stopsound(digsound);  // covered before it was through: the brick is back
      *d.cell = cbrick;
      hidesprite(d);
      entities[0].flags &= ~hdigging;
      d.timer = 0;
      continue;
    }
    switch (t) {
      case 1:
        *d.cell = cstone;
        d.spr = newsprite();
        break;
      case 25:
        hidesprite(d);
        if ((movings[i] & 0x7F) == 0) {  // else a released enemy sits in it: stays stone
          *d.cell = chole;
          openbrick(d.cell);
        }
        addmodify(i, 68);
        break;
      case 336:
        d.spr = newsprite();
        addmodify(i, cbrick + 12 * randoms[i]);
        break;
      // The brick is put back before the enemy in it is killed. A hero in the cell is not handled
      // here: doplayer finds the brick around him and sets lostflag.
      case 360: {
        hidesprite(d);
        d.timer = 0;
        *d.cell = cbrick;
        closebrick(d.cell);
        if (entity* victim = enemyin(i)) killenemy(victim);
        break;
      }
      default:
        break;
    }
  }
}

static void holebit(uint8_t* cell, bool on) {
  // Each column has one mask with one bit per row, as rethink lays them out: column 7, row 5 is
  // bit 32 of enterable[5].
  const int i = cellindex(cell);
  const int bit = 1 << (i / gridw);
  if (on) enterable[i % gridw - 2] |= bit;
  else enterable[i % gridw - 2] &= ~bit;
  calced = 0;
}

void openbrick(uint8_t* cell) { holebit(cell, true); }
void closebrick(uint8_t* cell) { holebit(cell, false); }

void decgold() {
  if (--numgold != 0) return;
  // levelback still has the escape codes that initplay blanked in levelbuff. rethink comes last,
  // since the column masks must see the new ladders.
  for (int i = 0; i < gridsize; ++i)
    if (levelback[i] == cescape) {
      levelbuff[i] = cladder;
      addmodify(i, cladder + 12 * randoms[i]);
    }
  rethink();
}
