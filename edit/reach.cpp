// Whether a level can be won at all: the cells the hero can reach over the grid as it stands,
// the gold among them and a way out from each piece of gold.
#include "edit/edit.h"

#include <cstdio>

#include "world/world.h"

namespace {

bool inset(int set, uint8_t c) { return (bits[c & 15] & set) != 0; }

// the grid as play begins: starts and hidden bricks become what stands in their place
grid playform(const grid& g) {
  grid p = g;
  for (uint8_t& c : p) {
    if (c == chero || c == cenemy || c == cescape) c = cempty;
    else if (c == chidden) c = cbrick;
    else if (c == cflash) c = cgold;
  }
  return p;
}

bool topexit(const std::array<bool, gridsize>& seen, const grid& g) {
  for (int c = 2; c <= 25; ++c)
    if (seen[gridw + c] && g[gridw + c] == cladder) return true;
  return false;
}

}  // namespace

std::array<bool, gridsize> reachfrom(const grid& g, int start, bool dig) {
  std::array<bool, gridsize> seen{};
  std::array<int, gridsize> todo;
  int left = 0;
  todo[left++] = start;
  seen[start] = true;
  while (left > 0) {
    const int i = todo[--left];
    auto go = [&](int j) {
      if (j >= 0 && j < gridsize && !seen[j]) {
        seen[j] = true;
        todo[left++] = j;
      }
    };
    if (i < gridw || i >= gridsize - gridw) continue;   // the border holds nobody
    const uint8_t here = g[i], below = g[i + gridw];
    const bool held = inset(setsupport, below) || here == cladder || here == crope;
    if (inset(setpassable, below) || below == cfalse) go(i + gridw);
    if (!held) continue;
    if (inset(setpassable, g[i - 1])) go(i - 1);
    if (inset(setpassable, g[i + 1])) go(i + 1);
    // a brick over a ladder may be a hole dug from above, the way back out of a pit
    if (here == cladder && (inset(setpassable, g[i - gridw]) || g[i - gridw] == cbrick)) go(i - gridw);
    if (!dig || !inset(setsupport, below)) continue;
    for (int s : {-1, 1}) {
      const uint8_t p = g[i + s];
      if ((p == cempty || p == chole || p == cgold) && g[i + s + gridw] == cbrick) go(i + s + gridw);
    }
  }
  return seen;
}

void reachlevel(const grid& stored, reachreport& r) {
  r = reachreport{};
  int hero = -1;
  for (int i = 0; i < gridsize; ++i) {
    if (stored[i] == chero && hero < 0) hero = i;
    if (i >= gridw && i < 2 * gridw && (stored[i] == cladder || stored[i] == cescape)) r.topladder = true;
  }
  if (hero < 0) return;
  const grid p = playform(stored);
  const auto seen = reachfrom(p, hero);
  r.seen = seen;
  // once the gold is taken the escape ladders stand
  grid out = p;
  for (int i = 0; i < gridsize; ++i)
    if (stored[i] == cescape) out[i] = cladder;
  const auto walked = reachfrom(p, hero, false);
  bool anygold = false;
  for (int i = 0; i < gridsize; ++i) {
    if (p[i] != cgold) continue;
    anygold = true;
    r.diggedcount += seen[i] && !walked[i];
    if (!seen[i]) {
      r.cut[i] = true;
      r.cutcount++;
    } else if (!topexit(reachfrom(out, i), out)) {
      r.stuck[i] = true;
      r.stuckcount++;
    }
  }
  // without gold the escape ladders are out from the start
  r.exitfromstart = topexit(reachfrom(anygold ? p : out, hero), anygold ? p : out);
  if (!anygold && !r.exitfromstart) r.noexit = true;
  if (!r.topladder) r.noexit = true;
}

const char* reachwarning(const grid& stored) {
  static std::array<char, 80> text;
  reachreport r;
  reachlevel(stored, r);
  auto at = [](const std::array<bool, gridsize>& cells) {
    for (int i = 0; i < gridsize; ++i)
      if (cells[i]) return i;
    return 0;
  };
  if (r.noexit) return "warning: no way out can be reached";
  if (r.cutcount > 0) {
    const int i = at(r.cut);
    std::snprintf(text.data(), text.size(), "warning: gold at row %d column %d cannot be reached", i / gridw,
                  i % gridw - 1);
    return text.data();
  }
  if (r.stuckcount > 0) {
    const int i = at(r.stuck);
    std::snprintf(text.data(), text.size(), "warning: no way out from the gold at row %d column %d", i / gridw,
                  i % gridw - 1);
    return text.data();
  }
  return nullptr;
}
