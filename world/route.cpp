// Enemy route rating: column masks, goal masks relative to the hero, and the choice of direction.
#include <bit>

#include "world/worldlocal.h"

int* enterable = enterableo.data() + 1;

void rethink() {
  for (int j = 0; j < 24; ++j) {
    cantascend[j] = 1;
    stable[j] = enterable[j] = cantdescend[j] = 0;
    for (int r = 1; r <= 15; ++r) {
      const uint8_t c = levelbuff[gridw * r + j + 2];
      const uint8_t b = levelbuff[gridw * (r + 1) + j + 2];
      const int rb = 1 << r;
      if (inset(setenterable, c)) enterable[j] |= rb;
      if (c != cladder) cantascend[j] |= rb;
      if (inset(setnodescent, b)) cantdescend[j] |= rb;
      if (c == cladder || c == crope || inset(setfloor, b)) stable[j] |= rb;
    }
  }
  enterable[-1] = enterable[24] = 0;
  calced = 0;
}

void recalc() {
  calced = 1;
  herocol = xcomp[entities[0].x] - 2;
  herorow = ycomp[entities[0].y];
  belowplayer = -(1 << herorow);
  aboveplayer = (2 << herorow) - 1;
  for (int j = 0; j < 24; ++j) {
    const int n = j < herocol ? j + 1 : j > herocol ? j - 1 : j;  // one step toward the hero
    const int side = stable[j] & stable[n] & enterable[n];
    upgoal[j] = (aboveplayer & side) | cantascend[j];
    downgoal[j] = (belowplayer & side) | cantdescend[j];
  }
}

// shared tail of uprate and downrate once the stop row g is known
static int rate(int g, int dist) {
  g &= mask;
  if (g == 0) return 1;  // no better than the best so far
  if (g & aboveplayer) {
    const int m = aboveplayer & ~((g << 1) - 1);  // rows below g down to the hero's row
    if (m != 0) {
      mask = m;
      bestdir = thisdir;
      return 1;
    }
    mask = 1 << herorow;  // g is the hero's row
    if (bestdist > dist) {
      bestdist = dist;
      bestdir = thisdir;
    }
    return 0;
  }
  mask = g - 1;  // below the hero: only rows above g are better
  bestdir = thisdir;
  return 1;
}

int uprate(int goal, int dist) {
  if (goal == 0) return 1;
  return rate(1 << (31 - std::countl_zero(static_cast<unsigned>(goal))), dist);
}

int downrate(int goal, int dist) {
  if (goal == 0) return 1;
  return rate(goal & -goal, dist);
}

// the three tests of one column of a sideways scan; false ends the scan
static bool sideways(int k, int eb, int dist) {
  if (!(cantdescend[k] & eb) && downrate(downgoal[k] & belowenemy, dist) == 0) return false;
  if (!(stable[k] & eb)) return false;  // it would fall there
  if (!(cantascend[k] & eb) && uprate(upgoal[k] & aboveenemy, dist) == 0) return false;
  return true;
}

int findbest(int x, int y) {
  const int ec = xcomp[x] - 2;
  const int er = ycomp[y];
  const int eb = 1 << er;
  if (herorow == er) {
    if (ec == herocol) return 0;
    bool open = true;
    if (ec < herocol) {
      for (int k = ec + 1; k <= herocol && open; ++k) open = (enterable[k] & stable[k] & eb) != 0;
      if (open) return aright;
    } else {
      for (int k = ec - 1; k >= herocol && open; --k) open = (enterable[k] & stable[k] & eb) != 0;
      if (open) return aleft;
    }
  }
  belowenemy = -(2 << er);
  aboveenemy = eb - 1;
  bestdist = 100;
  mask = 0xFFFF;
  bestdir = 0;
  if (!(cantascend[ec] & eb)) {
    thisdir = aup;
    if (uprate(upgoal[ec] & aboveenemy, 0) == 0) return bestdir;
  }
  if (!(cantdescend[ec] & eb)) {
    thisdir = adown;
    if (downrate(downgoal[ec] & belowenemy & mask, 0) == 0) return bestdir;
  }
  thisdir = aleft;
  for (int k = ec - 1; enterable[k] & eb; --k)
    if (!sideways(k, eb, ec - k)) break;
  thisdir = aright;
  for (int k = ec + 1; enterable[k] & eb; ++k)
    if (!sideways(k, eb, k - ec)) return bestdir;
  return bestdir;
}
