// Two more background styles: a sandstone temple and an ice cave. Each draws its own back
// wall, brick, stone, ladder, rope and frame relief; the rest of the set is drawn alike by
// drawbackground in the style's palette.
#include "mkpics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

constexpr int S = 0;   // the background set

// A groove cut into a face, lit from the top left: the cut is dark and its lower lip catches
// the light.
void carve(int fig, int x, int y, const char* cut, const char* lip) {
  put(S, fig, x, y, col(S, cut));
  if (get(S, fig, x + 1, y + 1) != col(S, cut)) put(S, fig, x + 1, y + 1, col(S, lip));
}

// A bevelled block: lit top and left, dark bottom and right, joint on its far edges; dx, dy
// count from the block's top left, ex, ey from its bottom right.
struct blockcolours { const char *joint, *top, *lit, *face, *dark; };
int bevelcolour(int dx, int dy, int ex, int ey, const blockcolours& k, int face) {
  if (ex == 0 || ey == 0) return col(S, k.joint);
  if (dy == 0 || dx == 0) return col(S, k.top);
  if (dy == 1 || dx == 1) return col(S, k.lit);
  if (ex == 1 || ey == 1) return col(S, k.dark);
  return face;
}

void bevel(int fig, int x0, int y0, int w, int h, const blockcolours& k, int face) {
  for (int y = y0; y < y0 + h; y++)
    for (int x = x0; x < x0 + w; x++)
      put(S, fig, x, y, bevelcolour(x - x0, y - y0, x0 + w - 1 - x, y0 + h - 1 - y, k, face));
}

// Two courses of blocks, the upper from y 0 to 11, the lower from 12 to 23, with their joints
// at the given columns; the blocks run on into the cells beside, and each takes one of the
// three tones.
void courses(int fig, const std::array<std::array<int, 2>, 2>& joints, const blockcolours& k,
             const int tones[3], uint32_t seed) {
  for (int c = 0; c < 2; c++) {
    const std::array<int, 2>& j = joints[size_t(c)];
    for (int y = 12 * c; y < 12 * c + 12; y++)
      for (int x = 0; x < 24; x++) {
        // the block holding x ends at the first joint at or after x, starts after the one before
        int end = x <= j[0] ? j[0] : x <= j[1] ? j[1] : j[0] + 24;
        int start = x > j[1] ? j[1] + 1 : x > j[0] ? j[0] + 1 : j[1] - 23;
        lcg r{seed + uint32_t(97 * c + (start + 24) % 24)};
        put(S, fig, x, y, bevelcolour(x - start, y - 12 * c, end - x, 12 * c + 11 - y, k, tones[r.next(3)]));
      }
  }
}

// ---- the temple: warm sandstone, carved blocks, gold-leaf ladders, chains ---------------

// three courses of long blocks, staggered
int templewall(int x, int y) {
  int c = y / 8, yy = y % 8;
  if (yy == 7) return 1;
  int jx = c == 1 ? 7 : 15;
  if (x == jx || (c == 1 && x == 23)) return 1;
  if (yy == 0) return 2;
  if (x == jx + 1 || (c == 1 && x == 0)) return 2;
  return 0;
}

void templeempty(int fig, int v) {
  paintwall(fig, templewall, "void", "voiddeep", "voidjoint");
  // carvings stay clear of the shadowed top and left edges
  switch (v) {
    case 1:   // a sun disc with rays
      for (int a = 0; a < 16; a++) {
        double t = a * 3.14159265358979 / 8;
        carve(fig, 14 + int(std::lround(3 * std::cos(t))), 13 + int(std::lround(3 * std::sin(t))), "voiddeep", "voidchip");
      }
      for (auto [x, y] : {std::pair{14, 8}, {14, 18}, {9, 13}, {19, 13}, {11, 10}, {17, 10}, {11, 16}, {17, 16}})
        carve(fig, x, y, "voiddeep", "voidchip");
      break;
    case 2:   // waves
      for (int x = 8; x < 21; x++) {
        carve(fig, x, 19 + ((x / 2) % 2), "voiddeep", "voidchip");
        carve(fig, x, 11 + (((x + 1) / 2) % 2), "voiddeep", "voidchip");
      }
      break;
    case 3:   // a stepped zigzag
      for (int x = 8; x < 21; x++) {
        int k = (x - 8) % 6, y = k < 3 ? 17 - k : 12 + k;
        carve(fig, x, y, "voiddeep", "voidchip");
      }
      break;
    default:   // a worn chip
      put(S, fig, 18, 20, col(S, "voidchip"));
      put(S, fig, 19, 20, col(S, "voiddeep"));
      break;
  }
}

const blockcolours sandstone = {"mortar", "brickglint", "bricklight", "brick", "brickdark"};

void templebrick(int fig, int v) {
  const int tones[3] = {col(S, "brick"), col(S, "brickwarm"), col(S, "brickpale")};
  lcg r{uint32_t(211 + 17 * v)};
  constexpr std::array<std::array<int, 2>, 2> joints = {{{7, 23}, {3, 15}}};
  courses(fig, joints, sandstone, tones, uint32_t(211 + 17 * v));
  // every block carries an engraved panel
  for (int c = 0; c < 2; c++)
    for (int b = 0; b < 2; b++) {
      int start = joints[size_t(c)][size_t(1 - b)] + 1 - (b == 0 ? 24 : 0), end = joints[size_t(c)][size_t(b)];
      int in = end - start > 10 ? 3 : 2, y0 = 12 * c + 3, y1 = 12 * c + 8;
      for (int x = start + in; x <= end - in; x++)
        for (int sh : {-24, 0, 24}) {
          carve(fig, x + sh, y0, "brickdark", "bricklight");
          carve(fig, x + sh, y1, "brickdark", "bricklight");
        }
      for (int y = y0; y <= y1; y++)
        for (int sh : {-24, 0, 24}) {
          carve(fig, start + in + sh, y, "brickdark", "bricklight");
          carve(fig, end - in + sh, y, "brickdark", "bricklight");
        }
    }
  // sand grains
  for (int i = 0; i < 10; i++) put(S, fig, r.next(24), 1 + r.next(22), col(S, r.next(2) ? "brickpale" : "brickwarm"));
  if (v == 2) {   // a broken corner
    for (auto [x, y] : {std::pair{22, 13}, {21, 13}, {22, 14}}) put(S, fig, x, y, col(S, "mortar"));
  }
  if (v == 3) {   // a little carved sun in the middle panel
    for (auto [x, y] : {std::pair{11, 17}, {12, 16}, {13, 17}, {12, 18}}) carve(fig, x, y, "brickdark", "brickglint");
  }
  if (v == 1) {   // a worn-down grain
    put(S, fig, 4, 6, col(S, "brickdark"));
    put(S, fig, 16, 19, col(S, "brickglint"));
  }
}

const blockcolours limestone = {"stonecrack", "stonetop", "stonelight", "stone", "stonedark"};

// pale limestone slabs with gold leaf laid into them: plainly not the red brick
void templestone(int fig, int v) {
  const int face = col(S, "stone"), leaf = col(S, "leaf"), leaflit = col(S, "leaflight"), leafdk = col(S, "leafdark");
  lcg r{uint32_t(301 + 7 * v)};
  if (v == 1) {
    bevel(fig, 0, 0, 24, 12, limestone, face);
    bevel(fig, 0, 12, 24, 12, limestone, face);
  } else {
    bevel(fig, 0, 0, 24, 24, limestone, face);
  }
  for (int i = 0; i < 18; i++) {   // speckles of the granite
    int x = 2 + r.next(20), y = 2 + r.next(20);
    if (get(S, fig, x, y) == face) put(S, fig, x, y, col(S, r.next(3) ? "stonemid" : "stonedark"));
  }
  switch (v) {
    case 1:   // a gold band along each slab
      for (int y0 : {5, 17})
        for (int x = 3; x < 21; x++) { put(S, fig, x, y0, leaflit); put(S, fig, x, y0 + 1, leafdk); }
      break;
    case 2:   // a squared spiral inlaid in gold
      for (auto [x, y] : {std::pair{7, 7}, {8, 7}, {9, 7}, {10, 7}, {11, 7}, {12, 7}, {13, 7}, {14, 7}, {15, 7}, {16, 7},
                          {16, 8}, {16, 9}, {16, 10}, {16, 11}, {16, 12}, {16, 13}, {16, 14}, {16, 15}, {16, 16},
                          {15, 16}, {14, 16}, {13, 16}, {12, 16}, {11, 16}, {10, 16}, {9, 16}, {8, 16}, {7, 16},
                          {7, 15}, {7, 14}, {7, 13}, {7, 12}, {7, 11}, {7, 10}, {8, 10}, {9, 10}, {10, 10}, {11, 10},
                          {12, 10}, {13, 10}, {13, 11}, {13, 12}, {13, 13}, {12, 13}, {11, 13}, {10, 13}}) {
        put(S, fig, x, y, leaf);
        if (get(S, fig, x + 1, y + 1) != leaf) put(S, fig, x + 1, y + 1, leafdk);
      }
      break;
    case 3:   // cracked
      for (auto [x, y] : {std::pair{15, 3}, {14, 4}, {14, 5}, {13, 6}, {13, 7}, {12, 8}, {12, 9}, {13, 10}, {13, 11}, {14, 12}}) {
        put(S, fig, x, y, col(S, "stonecrack"));
        put(S, fig, x + 1, y, col(S, "stonelight"));
      }
      [[fallthrough]];
    default:   // a gold diamond in the middle
      for (int y = -4; y <= 4; y++)
        for (int x = -4; x <= 4; x++) {
          int d = std::abs(x) + std::abs(y);
          if (d > 4) continue;
          int c = d == 4 ? (x + y < 0 ? leaflit : leafdk) : (x + y < 0 ? leaflit : leaf);
          if (v == 3 && d > 2) continue;
          put(S, fig, 12 + x, 12 + y, c);
        }
      break;
  }
}

// cedar rails, rungs laid with gold leaf
void templeladder(int fig, int v) {
  const int rl = col(S, "woodlight"), rf = col(S, "wood"), rd = col(S, "wooddark");
  const int gl = col(S, "leaflight"), gf = col(S, "leaf"), gd = col(S, "leafdark");
  for (int y = 0; y < 24; y++)
    for (int rail : {2, 19}) {
      bool band = (y + 1) % 6 < 2 || (y + 1) % 6 == 5;
      put(S, fig, rail, y, band ? gl : rl);
      put(S, fig, rail + 1, y, band ? gf : rf);
      put(S, fig, rail + 2, y, band ? gd : rd);
    }
  for (int ry = 4; ry < 24; ry += 6)
    for (int x = 5; x < 19; x++) {
      put(S, fig, x, ry, x == 5 ? gf : gl);
      put(S, fig, x, ry + 1, gd);
    }
  if (v == 1) { put(S, fig, 10, 10, gf); put(S, fig, 11, 10, gf); }   // leaf rubbed thin
  if (v == 2) { put(S, fig, 3, 8, rd); put(S, fig, 20, 14, rd); }     // pegs
  if (v == 3) { put(S, fig, 15, 16, rf); put(S, fig, 16, 16, gd); }   // a chipped rung
}

// a bronze chain of round links and links seen edge on
void templerope(int fig, int v) {
  const int l = col(S, "ropelight"), f = col(S, "rope"), d = col(S, "ropedark");
  for (int x0 = 0; x0 < 24; x0 += 8) {
    for (int x = 1; x <= 3; x++) { put(S, fig, x0 + x, 1, l); put(S, fig, x0 + x, 5, d); }
    for (int y = 2; y <= 4; y++) { put(S, fig, x0, y, y == 2 ? l : f); put(S, fig, x0 + 4, y, y == 4 ? d : f); }
    for (int x = 5; x <= 7; x++) { put(S, fig, x0 + x, 2, l); put(S, fig, x0 + x, 3, f); put(S, fig, x0 + x, 4, d); }
  }
  if (v == 1) {   // a hanging ring
    for (auto [x, y] : {std::pair{13, 6}, {12, 7}, {14, 7}, {12, 8}, {14, 8}, {13, 9}})
      put(S, fig, x, y, y < 8 ? l : d);
  }
  if (v == 2) { put(S, fig, 10, 2, f); put(S, fig, 10, 4, l); }   // a worn link
  if (v == 3) { put(S, fig, 19, 6, d); put(S, fig, 19, 7, f); }   // a loose pin
}

// a stepped, carved frame with a round boss in every piece
double templeframe(int d, double rx, double ry) {
  static const double profile[24] = {0, 1, 2, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 2, 1, 0};
  double h = profile[std::min(d, 23)];
  double r2 = rx * rx + ry * ry;   // a round boss in every piece
  if (r2 < 14) h += 2.6 * (1 - r2 / 14);
  return h;
}

// ---- the ice cave: frozen walls, ice bricks, frosted stone, icicle ropes ---------------

int icejoint(int x) { return 11 + ((x / 6) % 2); }   // the wavering seam between the slabs

int icewall(int x, int y) {
  int seam = icejoint(x);
  if (y == seam || y == 23) return 1;
  int jx = y < seam ? 16 + y / 3 : 6 + (y - 12) / 3;
  if (x == jx) return 1;
  if (y == 0 || y == seam + 1) return 2;
  if (x == jx + 1) return 2;
  return 0;
}

void iceempty(int fig, int v) {
  paintwall(fig, icewall, "void", "voiddeep", "voidjoint");
  const int frost = col(S, "voidchip"), deep = col(S, "voiddeep");
  switch (v) {
    case 1:   // a frost crystal
      for (int i = -3; i <= 3; i++) {
        put(S, fig, 14 + i, 17, frost);
        put(S, fig, 14 + i / 2, 17 + i, frost);
        put(S, fig, 14 - i / 2, 17 + i, frost);
      }
      break;
    case 2:   // bubbles frozen into the ice
      for (auto [x, y] : {std::pair{12, 15}, {14, 15}, {11, 16}, {15, 16}, {12, 17}, {14, 17}, {18, 19}, {19, 18}, {19, 20}, {20, 19}})
        put(S, fig, x, y, frost);
      put(S, fig, 13, 14, col(S, "voidjoint"));
      break;
    case 3:   // a crack
      for (auto [x, y] : {std::pair{9, 14}, {10, 15}, {11, 15}, {12, 16}, {13, 17}, {14, 17}, {15, 18}, {16, 19}, {17, 19}}) {
        put(S, fig, x, y, deep);
        put(S, fig, x, y + 1, frost);
      }
      break;
    default:   // a sheen across the lower slab
      for (int i = 0; i < 5; i++) put(S, fig, 14 + i, 20 - i, col(S, "voidjoint"));
      break;
  }
}

const blockcolours iceblock = {"mortar", "brickglint", "bricklight", "brick", "brickdark"};

void icebrick(int fig, int v) {
  const int tones[3] = {col(S, "brick"), col(S, "brickwarm"), col(S, "brickpale")};
  courses(fig, {{{11, 23}, {5, 17}}}, iceblock, tones, uint32_t(401 + 29 * v));
  // a glossy streak across every block
  const int shine = col(S, "bricklight");
  for (auto [x0, y0] : {std::pair{0, 0}, {12, 0}, {-6, 12}, {6, 12}, {18, 12}})
    for (int i = 0; i < 6; i++) {
      put(S, fig, x0 + 3 + i, y0 + 8 - i, shine);
      if (i % 2 == 0) put(S, fig, x0 + 4 + i, y0 + 8 - i, shine);
    }
  const int deep = col(S, "brickdark");
  if (v == 1) {   // bubbles
    put(S, fig, 8, 5, deep); put(S, fig, 9, 4, col(S, "brickglint"));
    put(S, fig, 14, 18, deep);
  }
  if (v == 2) {   // a crack
    for (auto [x, y] : {std::pair{15, 2}, {16, 3}, {16, 4}, {17, 5}, {18, 6}, {18, 7}}) put(S, fig, x, y, deep);
  }
  if (v == 3) {   // frost feathers
    for (auto [x, y] : {std::pair{10, 17}, {11, 16}, {12, 17}, {11, 18}, {11, 17}}) put(S, fig, x, y, col(S, "brickglint"));
  }
}

const blockcolours rock = {"stonecrack", "stonelight", "stonelight", "stone", "stonedark"};

// grey rock under a cap of snow: plainly not ice
void icestone(int fig, int v) {
  const int face = col(S, "stone"), snow = col(S, "stonetop"), under = col(S, "stonelight");
  lcg r{uint32_t(503 + 11 * v)};
  struct slab { int x, y, w, h; };
  static const std::array<std::array<slab, 2>, 4> layouts = {{{{{0, 0, 24, 24}, {0, 0, 0, 0}}},
                                                             {{{0, 0, 24, 12}, {0, 12, 24, 12}}},
                                                             {{{0, 0, 13, 24}, {13, 0, 11, 24}}},
                                                             {{{0, 0, 24, 24}, {0, 0, 0, 0}}}}};
  for (const slab& s : layouts[size_t(v)]) {
    if (!s.w) continue;
    bevel(fig, s.x, s.y, s.w, s.h, rock, face);
    // rounded corners
    for (auto [x, y] : {std::pair{s.x, s.y}, {s.x + s.w - 1, s.y}, {s.x, s.y + s.h - 1}, {s.x + s.w - 1, s.y + s.h - 1}})
      put(S, fig, x, y, col(S, "stonecrack"));
    // snow on top, uneven at its lower edge
    for (int x = s.x + 1; x < s.x + s.w - 1; x++) {
      int depth = 2 + ((x * 7 + v) % 5 == 0) + ((x * 3 + v) % 7 == 0);
      for (int y = s.y; y < s.y + depth; y++) put(S, fig, x, y, snow);
      put(S, fig, x, s.y + depth, under);
    }
    for (int i = 0; i < 10; i++) {   // grit in the rock
      int x = s.x + 2 + r.next(std::max(1, s.w - 4)), y = s.y + 5 + r.next(std::max(1, s.h - 7));
      if (get(S, fig, x, y) == face) put(S, fig, x, y, col(S, r.next(2) ? "stonemid" : "stonedark"));
    }
  }
  if (v == 3)   // a frozen crack
    for (auto [x, y] : {std::pair{8, 8}, {9, 9}, {9, 10}, {10, 11}, {11, 12}, {11, 13}, {12, 14}, {13, 15}, {14, 16}}) {
      put(S, fig, x, y, col(S, "stonecrack"));
      put(S, fig, x + 1, y, snow);
    }
}

// frosted steel rails with rungs, frost knobs where they meet
void iceladder(int fig, int v) {
  const int l = col(S, "woodlight"), f = col(S, "wood"), d = col(S, "wooddark"), frost = col(S, "frost");
  for (int y = 0; y < 24; y++)
    for (int rail : {3, 19}) {
      put(S, fig, rail, y, l);
      put(S, fig, rail + 1, y, d);
    }
  for (int ry = 3; ry < 24; ry += 6) {
    for (int x = 5; x < 19; x++) {
      put(S, fig, x, ry, x % 5 == 2 ? l : f);
      put(S, fig, x, ry + 1, d);
    }
    for (int rail : {3, 19}) { put(S, fig, rail, ry, frost); put(S, fig, rail + 1, ry, frost); }
  }
  if (v == 1 || v == 3) {   // icicles under a rung
    int ry = v == 1 ? 11 : 17;
    for (auto [x, n] : {std::pair{8, 3}, {12, 2}, {15, 3}})
      for (int i = 0; i < n; i++) put(S, fig, x, ry + i, i == n - 1 ? frost : l);
  }
  if (v == 2) { put(S, fig, 11, 15, frost); put(S, fig, 12, 15, frost); }
}

// a rope frozen stiff, icicles hanging from it
void icerope(int fig, int v) {
  const int l = col(S, "ropelight"), f = col(S, "rope"), d = col(S, "ropedark"), frost = col(S, "frost");
  for (int x = 0; x < 24; x++)
    for (int y = 2; y <= 4; y++) {
      int k = (x + y) % 4;
      put(S, fig, x, y, k == 0 ? l : k == 3 ? d : f);
    }
  static const int at[4][3] = {{3, 11, 18}, {6, 13, 20}, {2, 9, 16}, {5, 12, 19}};
  static const int len[4][3] = {{4, 2, 3}, {3, 5, 2}, {2, 3, 5}, {5, 2, 4}};
  for (int i = 0; i < 3; i++) {
    int x = at[v][i], n = len[v][i];
    for (int y = 0; y < n; y++) {
      put(S, fig, x, 5 + y, y == n - 1 ? frost : l);
      if (y < n / 2) put(S, fig, x + 1, 5 + y, d);
    }
  }
}

// a smooth, glassy frame with a faceted crystal in every piece
double iceframe(int d, double rx, double ry) {
  if (d >= 23) return 0;
  double h = 3.6 * std::sin(3.14159265358979 * d / 23.0);
  double k = std::max(std::fabs(rx), std::fabs(ry));
  if (k < 3.5) h += 1.2 + 0.8 * (3.5 - k);
  return h;
}

}  // namespace

const backlook templelook = {"temple.lbm", "palette-temple.txt", templewall, templeempty, templebrick,
                             templestone, templeladder, templerope, templeframe};
const backlook icecavelook = {"icecave.lbm", "palette-icecave.txt", icewall, iceempty, icebrick,
                              icestone, iceladder, icerope, iceframe};
