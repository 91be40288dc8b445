// The background set: level tiles in four looks, shadows, the frame, holes, sparkle, icons, font.
#include "mkpics.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int S = 0;   // the background set

// ---- the back wall --------------------------------------------------------------

constexpr int shadowdepth = 6;

// The dim blocks of the back wall, laid out the same in every look so that shadows can
// repeat them darker: 0 face, 1 joint, 2 lit edge below or right of a joint.
int wallpart(int x, int y) {
  if (y == 11 || y == 23) return 1;
  if (y < 11 ? x == 23 : x == 11) return 1;
  if (y == 0 || y == 12) return 2;
  if (y < 11 ? x == 0 : x == 12) return 2;
  return 0;
}

void drawempty(int fig, int v) {
  const int joint = col(S, "voiddeep"), chip = col(S, "voidchip");
  paintwall(fig, wallpart, "void", "voiddeep", "voidjoint");
  // each look differs only away from the shadowed top and left edges
  lcg r{uint32_t(101 + v)};
  switch (v) {
    case 1:   // a few chips in the lower block
      for (int i = 0; i < 5; i++) put(S, fig, 14 + r.next(7), 14 + r.next(7), chip);
      break;
    case 2:   // a hairline crack
      for (int i = 0; i < 6; i++) put(S, fig, 15 + i, 7 + (i * 2) / 3, joint);
      put(S, fig, 16, 14, chip);
      break;
    case 3:   // a chipped block corner and a pit
      for (auto [x, y] : {std::pair{13, 13}, {14, 13}, {15, 13}, {13, 14}, {14, 14}, {13, 15}}) put(S, fig, x, y, chip);
      put(S, fig, 19, 18, chip);
      put(S, fig, 20, 18, joint);
      break;
    default:
      put(S, fig, 17, 4 + 3, chip);
      break;
  }
}

// Shadow m (1 above, 2 above-left, 4 left): the back wall darkened where the caster's shadow
// falls, light coming from the top left.
void drawshadow(int m, int (*wall)(int, int)) {
  const int face = col(S, "shade"), joint = col(S, "shadedeep"), lit = col(S, "shadelit");
  const int d = shadowdepth;
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 24; x++) {
      bool in = ((m & 1) && y < d && x >= y) || ((m & 2) && x < d && y < d) || ((m & 4) && x < d && y >= x);
      if (!in) continue;
      int p = wall(x, y);
      put(S, 48 + m, x, y, p == 1 ? joint : p == 2 ? lit : face);
    }
}

// ---- brick --------------------------------------------------------------------

void drawbrick(int fig, int v) {
  const int mortar = col(S, "mortar"), dark = col(S, "brickdark"), light = col(S, "bricklight");
  const int glint = col(S, "brickglint");
  const int tones[3] = {col(S, "brick"), col(S, "brickwarm"), col(S, "brickpale")};
  lcg r{uint32_t(17 + 31 * v)};
  for (int course = 0; course < 3; course++) {
    int y0 = 8 * course;
    int off = course == 1 ? 6 : 0;   // joints of the middle course are half a brick over
    for (int b = -1; b < 2; b++) {
      int x0 = off + 12 * b, tone = tones[r.next(3)];
      for (int y = y0; y < y0 + 8; y++)
        for (int x = x0; x < x0 + 12; x++) {
          if (x < 0 || x > 23) continue;
          int c = tone;
          if (y == y0 + 7 || x == x0 + 11) c = mortar;
          else if (y == y0) c = x == x0 ? glint : light;
          else if (x == x0) c = light;
          else if (y == y0 + 6 || x == x0 + 10) c = dark;
          put(S, fig, x, y, c);
        }
      // pits and chips on the face
      int n = 1 + r.next(2);
      for (int i = 0; i < n; i++) {
        int px = x0 + 2 + r.next(8), py = y0 + 2 + r.next(4);
        if (px >= 0 && px <= 23) put(S, fig, px, py, r.next(2) ? dark : light);
      }
    }
  }
  if (v == 3) {   // a crack through the lower courses
    const int xs[] = {15, 15, 16, 16, 15, 14, 14};
    for (int i = 0; i < 7; i++) put(S, fig, xs[i], 9 + i, mortar);
  }
  if (v == 2) {   // a broken corner
    put(S, fig, 1, 9, mortar);
    put(S, fig, 2, 9, mortar);
    put(S, fig, 1, 10, dark);
  }
}

// ---- stone: big bevelled blocks, plainly not brick --------------------------------

void stoneblock(int fig, int x0, int y0, int w, int h, lcg& r) {
  const int top = col(S, "stonetop"), light = col(S, "stonelight"), face = col(S, "stone");
  const int mid = col(S, "stonemid"), dark = col(S, "stonedark"), crack = col(S, "stonecrack");
  for (int y = y0; y < y0 + h; y++)
    for (int x = x0; x < x0 + w; x++) {
      int dx = x - x0, dy = y - y0, ex = x0 + w - 1 - x, ey = y0 + h - 1 - y;
      int c = face;
      if (ex == 0 || ey == 0) c = crack;
      else if (dy == 0 || dx == 0) c = top;
      else if (dy == 1 || dx == 1) c = light;
      else if (ex == 1 || ey == 1) c = dark;
      else if (r.next(9) == 0) c = mid;
      else if (r.next(23) == 0) c = dark;
      put(S, fig, x, y, c);
    }
}

void drawstone(int fig, int v) {
  lcg r{uint32_t(77 + 13 * v)};
  switch (v) {
    case 1:
      stoneblock(fig, 0, 0, 24, 12, r);
      stoneblock(fig, 0, 12, 24, 12, r);
      break;
    case 2:
      stoneblock(fig, 0, 0, 12, 12, r);
      stoneblock(fig, 12, 0, 12, 12, r);
      stoneblock(fig, 0, 12, 24, 12, r);
      break;
    default:
      stoneblock(fig, 0, 0, 24, 24, r);
      break;
  }
  const int crack = col(S, "stonecrack"), light = col(S, "stonelight");
  if (v == 3) {
    const int pts[][2] = {{6, 4}, {7, 5}, {7, 6}, {8, 7}, {9, 8}, {9, 9}, {10, 10}, {12, 11}, {13, 12}};
    for (auto& p : pts) { put(S, fig, p[0], p[1], crack); put(S, fig, p[0] + 1, p[1], light); }
  }
  if (v == 0) {   // rivets mark it as a solid, undiggable block
    for (int p : {5, 18}) {
      put(S, fig, p, 5, light);
      put(S, fig, p + 1, 6, crack);
      put(S, fig, p, 18, light);
      put(S, fig, p + 1, 19, crack);
    }
  }
}

// ---- ladders and ropes -------------------------------------------------------------

void woodladder(int fig, int v) {
  const int light = col(S, "woodlight"), face = col(S, "wood"), dark = col(S, "wooddark");
  for (int y = 0; y < 24; y++)
    for (int rail : {2, 19}) {
      put(S, fig, rail, y, light);
      put(S, fig, rail + 1, y, face);
      put(S, fig, rail + 2, y, dark);
    }
  for (int ry = 3; ry < 24; ry += 6)
    for (int x = 5; x < 19; x++) {
      put(S, fig, x, ry, face);
      put(S, fig, x, ry + 1, dark);
      if (x == 5 || x == 18) put(S, fig, x, ry, light);
    }
  if (v == 1) { put(S, fig, 11, 9, light); put(S, fig, 12, 9, light); }   // a rung worn smooth
  if (v == 2) { put(S, fig, 3, 15, dark); put(S, fig, 20, 3, dark); }     // nails
  if (v == 3) { put(S, fig, 9, 22, 0); put(S, fig, 10, 22, dark); }       // a chipped rung
}

// A ladder yet to appear (seen in the level editor only): drawn thin and broken.
void ghostladder(int fig) {
  const int face = col(S, "ghost"), dark = col(S, "ghostdark");
  for (int y = 0; y < 24; y += 2)
    for (int rail : {2, 19}) {
      put(S, fig, rail, y, face);
      put(S, fig, rail + 1, y, face);
      put(S, fig, rail + 2, y, dark);
    }
  for (int ry = 3; ry < 24; ry += 6)
    for (int x = 6; x < 19; x += 2) {
      put(S, fig, x, ry, face);
      put(S, fig, x, ry + 1, dark);
    }
}

void drawrope(int fig, int v) {
  const int light = col(S, "ropelight"), face = col(S, "rope"), dark = col(S, "ropedark");
  for (int x = 0; x < 24; x++)
    for (int y = 2; y <= 4; y++) {
      int k = (x + y) % 4;
      put(S, fig, x, y, k == 0 ? light : k == 3 ? dark : face);
    }
  if (v == 1) {   // a knot
    for (int y = 1; y <= 5; y++)
      for (int x = 11; x <= 13; x++) put(S, fig, x, y, y == 1 || x == 11 ? light : y == 5 || x == 13 ? dark : face);
  }
  if (v == 2) { put(S, fig, 7, 5, dark); put(S, fig, 8, 6, face); }   // a frayed fibre
  if (v == 3) { put(S, fig, 17, 5, dark); }
}

// ---- gold, treasure, sparkle ---------------------------------------------------------

void ingot(int fig, int x0, int y0, int w) {
  const int o = col(S, "golddark"), g = col(S, "gold"), l = col(S, "goldlight"), wh = col(S, "goldwhite");
  for (int x = x0 + 2; x < x0 + w - 2; x++) put(S, fig, x, y0, x == x0 + 2 ? wh : l);
  for (int x = x0 + 1; x < x0 + w - 1; x++) put(S, fig, x, y0 + 1, x < x0 + 4 ? wh : l);
  for (int y = y0 + 2; y < y0 + 5; y++)
    for (int x = x0; x < x0 + w; x++) put(S, fig, x, y, x == x0 ? l : x == x0 + w - 1 ? o : g);
  put(S, fig, x0 + 2, y0 + 3, l);
  for (int x = x0; x < x0 + w; x++) put(S, fig, x, y0 + 5, o);
}

void drawgold(int fig, int v) {
  switch (v) {
    case 1:
      ingot(fig, 3, 18, 9); ingot(fig, 12, 18, 9); ingot(fig, 8, 12, 9);
      break;
    case 2:
      ingot(fig, 2, 18, 10); ingot(fig, 12, 18, 10); ingot(fig, 6, 12, 10);
      break;
    case 3:
      ingot(fig, 4, 18, 8); ingot(fig, 12, 18, 8); ingot(fig, 7, 12, 9);
      put(S, fig, 21, 22, col(S, "goldlight")); put(S, fig, 21, 23, col(S, "golddark"));
      break;
    default:
      ingot(fig, 3, 18, 9); ingot(fig, 12, 18, 9); ingot(fig, 7, 12, 9);
      break;
  }
}

// A star of size k (0 small glint .. 3 full sparkle) centred at (cx, cy).
void star(int fig, int cx, int cy, int k) {
  const int w = col(S, "spark"), y = col(S, "sparkwarm");
  const int arm[4] = {1, 2, 4, 6};
  int a = arm[k];
  for (int i = 1; i <= a; i++) {
    int c = i <= a / 2 ? w : y;
    put(S, fig, cx + i, cy, c); put(S, fig, cx - i, cy, c);
    put(S, fig, cx, cy + i, c); put(S, fig, cx, cy - i, c);
  }
  for (int i = 1; i < k; i++) {
    put(S, fig, cx + i, cy + i, y); put(S, fig, cx - i, cy - i, y);
    put(S, fig, cx + i, cy - i, y); put(S, fig, cx - i, cy + i, y);
  }
  put(S, fig, cx, cy, w);
}

// ---- holes -------------------------------------------------------------------------

// Figure 62 + k (k = 1..6): the brick dug away down to row 4k, ragged at the digging edge; the
// brick still standing stays transparent, so the brick of the cell's own look shows through,
// and the dug part shows the back wall in shadow. Figure 68 is the open hole; refilling shows
// the same frames backwards, and 62, the hole filled, is all brick (nothing drawn).
void drawhole(int k, int (*wall)(int, int)) {
  const int fig = 62 + k, lining = col(S, "holedirt"), crumb = col(S, "brickdark"), crumb2 = col(S, "bricklight");
  const int face = col(S, "shade"), joint = col(S, "shadedeep"), lit = col(S, "shadelit");
  static const int rag[24] = {1, 0, 1, 2, 1, 0, 0, 1, 2, 2, 1, 0, 1, 1, 0, 2, 1, 0, 1, 2, 1, 0, 1, 1};
  static const int rim[24] = {1, 1, 2, 1, 1, 1, 2, 2, 1, 1, 1, 2, 1, 1, 2, 1, 1, 1, 2, 1, 1, 2, 1, 1};
  for (int x = 0; x < 24; x++) {
    int bottom = k == 6 ? 24 : 4 * k - rag[x];
    for (int y = 0; y < bottom; y++) {
      int left = rim[y], right = 23 - rim[(y + 7) % 24];
      if (x < left || x > right) continue;
      int p = wall(x, y), c = p == 1 ? joint : p == 2 ? lit : face;
      if (x == left || x == right) c = lining;
      if (k < 6 && y == bottom - 1) c = (x * 7 + k) % 3 ? lining : (x % 2 ? crumb : crumb2);
      put(S, fig, x, y, c);
    }
  }
  if (k == 6) {   // rubble left at the bottom of the open hole
    const int pts[][2] = {{4, 23}, {5, 23}, {5, 22}, {9, 23}, {13, 23}, {14, 23}, {18, 23}, {19, 22}, {19, 23}};
    for (auto& p : pts) put(S, fig, p[0], p[1], (p[0] + p[1]) % 3 ? lining : crumb);
  }
}

// ---- the frame around the playfield ------------------------------------------------

// Height of the frame at (x, y) of piece (pr, pc) of its 3x3 layout; x may stray one pixel
// past the piece, and edge pieces repeat along their length.
double frameheight(double (*relief)(int, double, double), int pr, int pc, int x, int y) {
  if (pc == 1) x = (x + 24) % 24;
  if (pr == 1) y = (y + 24) % 24;
  int X = 24 * pc + x, Y = 24 * pr + y;
  int d = std::min(std::min(X, Y), std::min(71 - X, 71 - Y));
  if (d < 0) return 0;
  return relief(d, x - 11.5, y - 11.5);
}

// the bronze frame: a raised band with two grooves, and a rivet in every piece
double bronzerelief(int d, double rx, double ry) {
  double h;
  if (d == 0 || d >= 23) h = 0;
  else if (d <= 3) h = d;
  else if (d >= 20) h = 23 - d;
  else if (d == 6 || d == 17) h = 2;   // two grooves along the frame
  else h = 3;
  double r2 = rx * rx + ry * ry;
  if (r2 < 8) h += 2.2 * (1 - r2 / 8);
  return h;
}

void drawframe(double (*relief)(int, double, double)) {
  const int shade[6] = {col(S, "bronze0"), col(S, "bronze1"), col(S, "bronze2"),
                        col(S, "bronze3"), col(S, "bronze4"), col(S, "bronze5")};
  for (int pr = 0; pr < 3; pr++)
    for (int pc = 0; pc < 3; pc++) {
      if (pr == 1 && pc == 1) continue;   // the middle place holds the treasure
      int fig = 72 + 3 * pr + pc;
      for (int y = 0; y < 24; y++)
        for (int x = 0; x < 24; x++) {
          auto height = [&](int u, int v) { return frameheight(relief, pr, pc, u, v); };
          double h = height(x, y);
          if (h <= 0) { put(S, fig, x, y, shade[0]); continue; }
          double l = (height(x - 1, y) - height(x + 1, y)) + (height(x, y - 1) - height(x, y + 1));
          int level = 3 + int(std::lround(l * 0.8));
          put(S, fig, x, y, shade[std::clamp(level, 1, 5)]);
        }
    }
}

// ---- icons and font --------------------------------------------------------------------

void drawicons() {
  for (int k = 0; k < 16; k++)
    drawpattern(S, 84 + k / 4, 12 * (k % 2), 12 * ((k % 4) / 2), "icons." + std::to_string(k));
}

void drawfont() {
  const int ink[10] = {col(S, "ink1"), col(S, "ink1"), col(S, "ink2"), col(S, "ink2"), col(S, "ink2"),
                       col(S, "ink3"), col(S, "ink3"), col(S, "ink3"), col(S, "ink4"), col(S, "ink4")};
  for (int g = 0; g < 54; g++) {
    const pattern& p = pat("font." + std::to_string(g));
    int x0 = 216 + 8 * (g % 9), y0 = 120 + 12 * (g / 9);
    for (int y = 0; y < 12; y++)
      for (int x = 0; x < 8; x++) putpx(S, x0 + x, y0 + y, 0);
    for (int y = 0; y < p.h; y++)
      for (int x = 0; x < p.w; x++)
        if (p.rows[y][x] == 'X') putpx(S, x0 + x, y0 + 1 + y, ink[y]);
  }
}

}  // namespace

void drawbackground(const backlook& look) {
  for (int v = 0; v < 4; v++) {
    look.empty(12 * v, v);
    look.brick(1 + 12 * v, v);
    look.stone(2 + 12 * v, v);
    look.ladder(3 + 12 * v, v);
    look.rope(4 + 12 * v, v);
    look.brick(5 + 12 * v, v);    // false brick: looks just like brick
    ghostladder(6 + 12 * v);
    drawgold(7 + 12 * v, v);
    drawmarker(S, 8 + 12 * v, 2);
    drawmarker(S, 9 + 12 * v, 1);
    look.brick(10 + 12 * v, v);   // hidden enemy: looks just like brick
    drawgold(11 + 12 * v, v);
    star(11 + 12 * v, 16, 12, 3);
  }
  for (int m = 1; m <= 7; m++) drawshadow(m, look.wall);
  for (int k = 0; k < 4; k++) star(56 + k, 16, 14, k);
  for (int k = 1; k <= 6; k++) drawhole(k, look.wall);
  drawframe(look.frame);
  drawpattern(S, 76, 0, 0, "treasure");
  drawicons();
  drawfont();
}

void paintwall(int fig, int (*wall)(int, int), const char* face, const char* joint, const char* lit) {
  const int f = col(S, face), j = col(S, joint), l = col(S, lit);
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 24; x++) {
      int p = wall(x, y);
      put(S, fig, x, y, p == 1 ? j : p == 2 ? l : f);
    }
}

const backlook redbricklook = {"redbrick.lbm", "palettes.txt", wallpart, drawempty, drawbrick,
                               drawstone, woodladder, drawrope, bronzerelief};
