// The solver: a beam search for a winning game over the game's own rules. The hero's input is
// searched in moves from cell to cell (walk, climb, drop, dig, wait); each candidate is played
// tick by tick on a copy of the world, so every enemy, hole and piece of gold behaves exactly
// as in the game. Used by groxsolve, groxtool solve and the level editor's child process.
#include "edit/edit.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "core/grox.h"
#include "world/world.h"

namespace {

bool inset(int set, uint8_t c) { return (bits[c & 15] & set) != 0; }
bool aligned() { return centerx[entities[0].x] == 0 && centery[entities[0].y] == 0; }
int herocell() { return ycomp2[entities[0].y] + xcomp[entities[0].x]; }

// Cost of the hero's way from his cell to the nearest goal over the grid as it is now: walks,
// climbs and drops cost 1 a cell, a dig and the drop into it 4. Gold (or, with none lying
// about, the enemies carrying it) are the goals; with no gold left the ladders of the top row.
int distance() {
  std::array<int, gridsize> d;
  d.fill(1 << 20);
  std::array<bool, gridsize> goal{};
  bool any = false;
  if (numgold > 0) {
    for (int i = 0; i < gridsize; ++i)
      if (levelbuff[i] == cgold) goal[i] = any = true;
    if (!any)
      for (int k = 1; k <= numenemies; ++k)
        if (entities[k].flags & egold) goal[ycomp2[entities[k].y] + xcomp[entities[k].x]] = any = true;
  } else {
    for (int c = 2; c <= 25; ++c)
      if (levelbuff[gridw + c] == cladder) goal[gridw + c] = any = true;
  }
  if (!any) return 1000;
  // Dijkstra with small integer costs: buckets
  std::vector<std::vector<int>> bucket(4096);
  const int start = herocell();
  d[start] = 0;
  bucket[0].push_back(start);
  for (int cost = 0; cost < int(bucket.size()); ++cost) {
    for (size_t q = 0; q < bucket[cost].size(); ++q) {
      const int i = bucket[cost][q];
      if (d[i] != cost) continue;
      auto go = [&](int j, int w) {
        if (j < 0 || j >= gridsize || cost + w >= int(bucket.size())) return;
        if (d[j] > cost + w) {
          d[j] = cost + w;
          bucket[cost + w].push_back(j);
        }
      };
      const uint8_t here = levelbuff[i], below = levelbuff[i + gridw];
      // an open hole refills, so it is judged as the brick it becomes as well as the hole it
      // is: a way over a hole that an enemy is about to fill is not lost for good
      const bool held = inset(setsupport, below) || below == chole || here == cladder || here == crope;
      if (inset(setpassable, below) || below == cfalse) go(i + gridw, 1);
      if (!held) continue;
      if (inset(setpassable, levelbuff[i - 1])) go(i - 1, 1);
      if (inset(setpassable, levelbuff[i + 1])) go(i + 1, 1);
      if (here == cladder && inset(setpassable, levelbuff[i - gridw])) go(i - gridw, 1);
      if (below != crope && !inset(setsupport, below)) continue;
      for (int s : {-1, 1}) {
        const uint8_t p = levelbuff[i + s];
        if ((p == cempty || p == chole || p == cgold) && levelbuff[i + s + gridw] == cbrick) go(i + s + gridw, 4);
      }
    }
  }
  // the nearest goal; none at all when a piece of lying gold can no longer be reached
  int best = 1000;
  for (int i = 0; i < gridsize; ++i) {
    if (levelbuff[i] == cgold && d[i] >= (1 << 20)) return -1;
    if (goal[i]) best = std::min(best, d[i]);
  }
  return best >= (1 << 20) ? -1 : best;
}

struct node {
  int parent;
  std::vector<uint8_t> runs;   // count, action pairs of this move
  int ticks;
};

// One frame of play with the action given directly, as the game's loop plays it.
void frame(int a) {
  playtick(a);
  dodiggings();
  dectime();
}

// Plays action a for one frame and notes it into runs; false when the hero was caught.
bool step(std::vector<uint8_t>& runs, int a, int& ticks) {
  if (runs.size() >= 2 && runs[runs.size() - 1] == a && runs[runs.size() - 2] < 255) ++runs[runs.size() - 2];
  else {
    runs.push_back(1);
    runs.push_back(uint8_t(a));
  }
  frame(a);
  ++ticks;
  return !lostflag;
}

// One move from the current state: false when it does nothing new or the hero is caught.
bool move(int m, std::vector<uint8_t>& runs, int& ticks) {
  const entity& h = entities[0];
  const int x0 = h.x, y0 = h.y;
  if (m == 7) {  // wait a little, for an enemy to come or go
    for (int k = 0; k < 8; ++k)
      if (!step(runs, anone, ticks) || wonflag) return !lostflag;
  } else if (m == adigleft || m == adigright) {
    if (!step(runs, m, ticks)) return false;
    if (!(h.flags & hdigging)) return false;
    while ((h.flags & hdigging) && !wonflag)
      if (!step(runs, anone, ticks)) return false;
  } else {
    for (int k = 0; k < 40; ++k) {
      const int px = h.x, py = h.y;
      if (!step(runs, m, ticks)) return false;
      if (wonflag) return true;
      if (h.x == px && h.y == py && !(h.flags & hfalling)) break;  // blocked
      if (aligned() && (h.x != x0 || h.y != y0)) break;
    }
    if (h.x == x0 && h.y == y0) return false;
  }
  // a move that leaves him falling goes on until he lands
  for (int k = 0; k < 400 && (h.flags & hfalling) && !wonflag; ++k)
    if (!step(runs, anone, ticks)) return false;
  return !lostflag;
}

uint64_t key() {
  uint64_t k = 1469598103934665603ull;
  auto mix = [&](uint64_t v) { k = (k ^ v) * 1099511628211ull; };
  for (int i = gridw; i < gridsize - gridw; ++i) mix(levelbuff[i]);
  mix(uint64_t(entities[0].x) << 16 | uint64_t(entities[0].y));
  for (int e = 1; e <= numenemies; ++e)
    mix(uint64_t(entities[e].x / 6) << 24 | uint64_t(entities[e].y / 6) << 8 | uint64_t(entities[e].flags & 0x38));
  return k;
}

struct cand {
  int node;
  long rank;
  worldstate s;
};

// One search from start value r: the winning node's index into nodes, or -1.
int search(const grid& g, int r, int beam, std::vector<node>& nodes, const solvewatch& watch, int attempt) {
  corereset();
  worldreset();
  maketables();
  resourcename.fill(0);  // no file: initplay finds no stored movie and keeps randcount
  levelbuff = g;
  clevel = 1;
  recording = 0;
  playing = 1;
  randcount = uint8_t(r);
  initplay(clevel, randcount2);
  nodes.clear();
  nodes.push_back({-1, {}, 0});
  // a state is large, so the candidates stay where they were made and only their order is sorted
  std::vector<cand> frontier(1), next;
  std::vector<int> order;
  frontier[0].node = 0;
  saveworld(frontier[0].s);
  std::unordered_set<uint64_t> seen;
  int won = -1;
  for (int depth = 0; depth < 1500 && !frontier.empty() && won < 0; ++depth) {
    next.clear();
    next.reserve(frontier.size() * 7);
    for (const cand& c : frontier) {
      for (int m = 1; m <= 7 && won < 0; ++m) {
        if (m == 7 && depth == 0) continue;  // play starts with a move
        restoreworld(c.s);
        node nd{c.node, {}, nodes[c.node].ticks};
        if (!move(m, nd.runs, nd.ticks)) continue;
        if (nd.ticks > 30000) continue;
        const uint64_t k = key();
        if (!wonflag && !seen.insert(k).second) continue;
        nodes.push_back(std::move(nd));
        if (wonflag) {
          won = int(nodes.size()) - 1;
          break;
        }
        const int dist = distance();
        if (dist < 0) continue;  // gold left behind for good: a dead end
        cand& n = next.emplace_back();
        n.node = int(nodes.size()) - 1;
        n.rank = long(numgold) * 4000 + dist * 16 + nodes.back().ticks / 48;
        saveworld(n.s);
      }
      if (won >= 0) break;
    }
    order.resize(next.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&next](int a, int b) { return next[a].rank < next[b].rank; });
    if (watch.each && !next.empty()) {
      restoreworld(next[order[0]].s);
      solvestep s{attempt, depth, int(next.size()), next[order[0]].rank, numgold, herocell()};
      watch.each(s, watch.data);
    }
    frontier.resize(std::min(int(order.size()), beam));
    for (size_t i = 0; i < frontier.size(); ++i) frontier[i] = next[order[i]];
  }
  return won;
}

}  // namespace

int32_t levelbonus(int t1, int flags) {
  int32_t b = 100 * t1;
  if (!(flags & 0x01)) b += 20000;
  else if (!(flags & 0x02)) b += 10000;
  return b;
}

int solvelevel(const grid& g, int start, int beam, solvegame& out, const solvewatch& watch) {
  out = solvegame{};
  std::vector<node> nodes;
  const int tries = start >= 0 ? 3 : 6;
  for (int t = 0; t < tries; ++t) {
    const int r = start >= 0 ? (start + t) % 24 : (t * 7 + 5) % 24;
    const int won = search(g, r, beam, nodes, watch, t + 1);
    if (watch.failed && won < 0) watch.failed(r, solvenowin, watch.data);
    if (won < 0) continue;
    // the winning state: its score and bonuses, as the tally computes them
    const int32_t total = score + levelbonus(time1, playflags);
    std::vector<int> chain;
    for (int n = won; n > 0; n = nodes[n].parent) chain.push_back(n);
    std::vector<uint8_t> runs;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
      for (size_t k = 0; k + 1 < nodes[*it].runs.size(); k += 2) {
        const uint8_t cnt = nodes[*it].runs[k], act = nodes[*it].runs[k + 1];
        if (runs.size() >= 2 && runs.back() == act && runs[runs.size() - 2] + cnt <= 255)
          runs[runs.size() - 2] += cnt;
        else {
          runs.push_back(cnt);
          runs.push_back(act);
        }
      }
    if (moviehead + runs.size() > size_t(moviemax)) {
      if (watch.failed) watch.failed(r, solvetoolong, watch.data);
      continue;
    }
    out.score = total;
    out.start = r;
    out.ticks = nodes[won].ticks;
    out.runlen = int(runs.size());
    std::copy(runs.begin(), runs.end(), out.runs.begin());
    return 1;
  }
  return 0;
}

int solverecord(const solvegame& s, const char* holder, uint8_t* rec) {
  moviehdr h;
  h.score = s.score;
  for (size_t i = 0; i < h.name.size() && holder[i]; ++i) h.name[i] = holder[i];
  h.start = uint8_t(s.start);
  writemoviehdr(h, rec);
  std::copy(s.runs.begin(), s.runs.begin() + s.runlen, rec + moviehead);
  return moviehead + s.runlen;
}
