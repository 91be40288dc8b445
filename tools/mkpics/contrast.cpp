// The high-contrast background style, for low vision and colour-blind players: light pieces
// ringed in thick black on a near-black wall; brick is small courses in heavy mortar, stone a
// hatched slab with a heavy rim, so they differ in pattern as well as in colour.
#include "mkpics.h"

#include <utility>

namespace {

constexpr int S = 0;   // the background set

// a plain dark wall of large panels, whose joints show only faintly
int contrastwall(int x, int y) {
  if (y == 23 || x == 23) return 1;
  if (y == 0 || x == 0) return 2;
  return 0;
}

void contrastempty(int fig, int v) {
  paintwall(fig, contrastwall, "void", "voidjoint", "voidchip");
  // a faint rivet per look, away from the shadowed top and left edges
  const int chip = col(S, "voidchip");
  static const std::pair<int, int> rivets[4] = {{17, 17}, {12, 16}, {18, 11}, {14, 19}};
  auto [x, y] = rivets[v & 3];
  put(S, fig, x, y, chip);
  put(S, fig, x + 1, y, chip);
  if (v & 1) put(S, fig, x, y + 1, chip);
}

// Four courses of bricks six pixels high in two-pixel black mortar, each course half a brick
// on from the one above: the pattern says brick in any colour.
void contrastbrick(int fig, int v) {
  const int mortar = col(S, "mortar"), lit = col(S, "bricklight"), dark = col(S, "brickdark");
  const int tones[3] = {col(S, "brick"), col(S, "brickwarm"), col(S, "brickpale")};
  lcg r{uint32_t(503 + 31 * v)};
  for (int c = 0; c < 4; c++) {
    const int shift = (c % 2) * 6 + (v % 2) * 3;
    const int tone = tones[r.next(3)];
    for (int y = 6 * c; y < 6 * c + 6; y++)
      for (int x = 0; x < 24; x++) {
        const int bx = (x + shift) % 12, by = y - 6 * c;
        int p = tone;
        if (by >= 4 || bx >= 10) p = mortar;
        else if (by == 0) p = lit;
        else if (by == 3 || bx == 9) p = dark;
        put(S, fig, x, y, p);
      }
  }
  if (v >= 2) put(S, fig, 4 + 4 * v, 8, dark);   // a chip in a brick
}

// One slab with a three-pixel black rim and diagonal hatching: the pattern says stone.
void contraststone(int fig, int v) {
  const int rim = col(S, "stonecrack"), face = col(S, "stone"), hatch = col(S, "stonedark");
  const int top = col(S, "stonetop"), lit = col(S, "stonelight");
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 24; x++) {
      int p = face;
      if (x < 2 || y < 2 || x > 21 || y > 21) p = rim;
      else if (x == 2 || y == 2) p = top;
      else if (x == 21 || y == 21) p = hatch;
      else if ((x + y + v) % 6 == 0) p = lit;
      put(S, fig, x, y, p);
    }
}

// white rails and rungs, each ringed in black
void contrastladder(int fig, int v) {
  const int ink = col(S, "wooddark"), rail = col(S, "woodlight"), rung = col(S, "leaf");
  for (int y = 0; y < 24; y++)
    for (int x : {2, 18}) {
      put(S, fig, x, y, ink);
      for (int k = 1; k <= 3; k++) put(S, fig, x + k, y, rail);
      put(S, fig, x + 4, y, ink);
    }
  for (int ry = 3 + (v % 2); ry < 24; ry += 6)
    for (int x = 7; x < 18; x++) {
      put(S, fig, x, ry - 1, ink);
      put(S, fig, x, ry, rung);
      put(S, fig, x, ry + 1, rung);
      put(S, fig, x, ry + 2, ink);
    }
  if (v >= 2) put(S, fig, 3 + 16 * (v - 2), 12, col(S, "wood"));
}

// a bold white cord along the top, ringed in black, with a knot per look
void contrastrope(int fig, int v) {
  const int ink = col(S, "ropedark"), cord = col(S, "ropelight"), shade = col(S, "rope");
  for (int x = 0; x < 24; x++) {
    put(S, fig, x, 0, ink);
    put(S, fig, x, 1, cord);
    put(S, fig, x, 2, cord);
    put(S, fig, x, 3, shade);
    put(S, fig, x, 4, ink);
  }
  const int kx = 4 + 5 * v;
  for (int y = 5; y <= 6; y++) {
    put(S, fig, kx, y, ink);
    put(S, fig, kx + 1, y, cord);
    put(S, fig, kx + 2, y, ink);
  }
}

// a flat frame of two steps, so nothing in it competes with the playfield
double contrastframe(int d, double, double) { return d < 4 ? 3 : d < 20 ? 1 : 0; }

}  // namespace

const backlook contrastlook = {"contrast.lbm", "palette-contrast.txt", contrastwall, contrastempty,
                               contrastbrick, contraststone, contrastladder, contrastrope,
                               contrastframe};
