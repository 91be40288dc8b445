// The route finder: a beam search over the hero's moves from cell to cell (walk, climb, drop,
// dig, wait), each candidate played tick by tick on a copy of the world, so every enemy, hole
// and piece of gold behaves exactly as in the game.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "core/grox.h"
#include "edit/edit.h"
#include "tools/groxgen/groxgen.h"
#include "tools/groxtool/levtext.h"

namespace {

bool inset(int set, uint8_t c) { return (bits[c & 15] & set) != 0; }
bool aligned() { return centerx[entities[0].x] == 0 && centery[entities[0].y] == 0; }
int herocell() { return ycomp2[entities[0].y] + xcomp[entities[0].x]; }

// every cell the hero can reach from cell start over the grid as it is without digging a hole
// (walks, climbs, drops); the editor's reachfrom is the one with digs
std::array<bool, gridsize> reachnodig(int start) {
  std::array<bool, gridsize> seen{};
  std::array<int, gridsize> todo;
  int n = 0;
  todo[n++] = start;
  seen[start] = true;
  while (n > 0) {
    const int i = todo[--n];
    const uint8_t here = levelbuff[i], below = levelbuff[i + gridw];
    const bool held = inset(setsupport, below) || here == cladder || here == crope;
    std::array<int, 4> next{};
    int k = 0;
    if (inset(setpassable, below) || below == cfalse) next[k++] = i + gridw;
    if (held) {
      if (inset(setpassable, levelbuff[i - 1])) next[k++] = i - 1;
      if (inset(setpassable, levelbuff[i + 1])) next[k++] = i + 1;
      if (here == cladder && inset(setpassable, levelbuff[i - gridw])) next[k++] = i - gridw;
    }
    for (int q = 0; q < k; ++q)
      if (next[q] >= 0 && next[q] < gridsize && !seen[next[q]]) {
        seen[next[q]] = true;
        todo[n++] = next[q];
      }
  }
  return seen;
}

int startcell(const grid& g) {
  for (int i = 0; i < gridsize; ++i)
    if (g[i] == chero) return i;
  return -1;
}

// Cost of the hero's way from his cell to the nearest goal over the grid as it is now: walks,
// climbs and drops cost 1 a cell, a dig and the drop into it 4. Gold (or, with none lying
// about, the enemies carrying it) are the goals; with no gold left the ladders of the top row.
// Dial's buckets in a ring: no cost step is more than 4, so five buckets hold every open cost.
int distance() {
  constexpr int far = 1 << 20, ring = 5;
  std::array<int, gridsize> d;
  d.fill(far);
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
  static std::array<std::array<int, 6 * gridsize>, ring> bucket;  // a cell is entered from at most 6 others
  std::array<int, ring> fill{};
  const int start = herocell();
  d[start] = 0;
  bucket[0][fill[0]++] = start;
  int open = 1;
  for (int cost = 0; open > 0; ++cost) {
    auto& b = bucket[cost % ring];
    int& nb = fill[cost % ring];
    for (int q = 0; q < nb; ++q) {
      const int i = b[q];
      if (d[i] != cost) continue;
      auto go = [&](int j, int w) {
        if (j < 0 || j >= gridsize || d[j] <= cost + w) return;
        d[j] = cost + w;
        bucket[(cost + w) % ring][fill[(cost + w) % ring]++] = j;
        ++open;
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
    open -= nb;
    nb = 0;
  }
  // the nearest goal; none at all when a piece of lying gold can no longer be reached
  int best = 1000;
  for (int i = 0; i < gridsize; ++i) {
    if (levelbuff[i] == cgold && d[i] >= far) return -1;
    if (goal[i]) best = std::min(best, d[i]);
  }
  return best >= far ? -1 : best;
}

struct node {
  int parent;
  int from, count;   // its runs: count, action pairs at runs[from..from+count)
  int ticks;
};

// Plays action a for one frame and notes it into the runs of the move being made (those from
// index from on); false when the hero was caught.
bool step(std::vector<uint8_t>& runs, size_t from, int a, int& ticks) {
  if (runs.size() >= from + 2 && runs.back() == a && runs[runs.size() - 2] < 255) ++runs[runs.size() - 2];
  else {
    runs.push_back(1);
    runs.push_back(uint8_t(a));
  }
  playframe(a);
  ++ticks;
  return !lostflag;
}

// One move from the current state: false when it does nothing new or the hero is caught.
bool move(int m, std::vector<uint8_t>& runs, size_t from, int& ticks) {
  const entity& h = entities[0];
  const int x0 = h.x, y0 = h.y;
  if (m == 7) {  // wait a little, for an enemy to come or go
    for (int k = 0; k < 8; ++k)
      if (!step(runs, from, anone, ticks) || wonflag) return !lostflag;
  } else if (m == adigleft || m == adigright) {
    if (!step(runs, from, m, ticks)) return false;
    if (!(h.flags & hdigging)) return false;
    while ((h.flags & hdigging) && !wonflag)
      if (!step(runs, from, anone, ticks)) return false;
  } else {
    for (int k = 0; k < 40; ++k) {
      const int px = h.x, py = h.y;
      if (!step(runs, from, m, ticks)) return false;
      if (wonflag) return true;
      if (h.x == px && h.y == py && !(h.flags & hfalling)) break;  // blocked
      if (aligned() && (h.x != x0 || h.y != y0)) break;
    }
    if (h.x == x0 && h.y == y0) return false;
  }
  // a move that leaves him falling goes on until he lands
  for (int k = 0; k < 400 && (h.flags & hfalling) && !wonflag; ++k)
    if (!step(runs, from, anone, ticks)) return false;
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

// the search's own store, kept from one search to the next so that a batch of searches does
// not allocate again and again
struct store {
  std::vector<node> nodes;
  std::vector<uint8_t> runs;
  std::vector<cand> frontier, next;
  std::vector<int> order;
  std::unordered_set<uint64_t> seen;
};
store& mine() {
  static store s;
  return s;
}

// the world set up to play g from start value r, as the game starts an attempt
void startplay(const grid& g, int r) {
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
}

}  // namespace

void search(const searchjob& j, searchresult& r) {
  r = searchresult{};
  startplay(j.g, j.start);
  store& st = mine();
  st.nodes.clear();
  st.runs.clear();
  st.seen.clear();
  st.nodes.push_back({-1, 0, 0, 0});
  st.frontier.resize(1);
  st.frontier[0].node = 0;
  saveworld(st.frontier[0].s);
  int won = -1;
  for (int depth = 0; depth < 1500 && !st.frontier.empty() && won < 0; ++depth) {
    st.next.clear();
    for (const cand& c : st.frontier) {
      for (int m = 1; m <= 7 && won < 0; ++m) {
        if (m == 7 && depth == 0) continue;  // play starts with a move
        restoreworld(c.s);
        const size_t from = st.runs.size();
        int ticks = st.nodes[c.node].ticks;
        if (!move(m, st.runs, from, ticks) || ticks > j.maxticks) {
          st.runs.resize(from);
          continue;
        }
        if (!wonflag && !st.seen.insert(key()).second) {
          st.runs.resize(from);
          continue;
        }
        st.nodes.push_back({c.node, int(from), int(st.runs.size() - from), ticks});
        if (wonflag) {
          won = int(st.nodes.size()) - 1;
          break;
        }
        const int dist = distance();
        if (dist < 0) continue;  // gold left behind for good: a dead end
        cand& n = st.next.emplace_back();
        n.node = int(st.nodes.size()) - 1;
        n.rank = long(numgold) * 4000 + dist * 16 + ticks / 48;
        saveworld(n.s);
      }
      if (won >= 0) break;
    }
    st.order.resize(st.next.size());
    for (size_t i = 0; i < st.order.size(); ++i) st.order[i] = int(i);
    std::stable_sort(st.order.begin(), st.order.end(),
                     [&st](int a, int b) { return st.next[size_t(a)].rank < st.next[size_t(b)].rank; });
    if (j.each && won < 0 && !st.next.empty()) {
      const cand& best = st.next[size_t(st.order[0])];
      restoreworld(best.s);
      j.each(searchstep{depth, int(st.next.size()), best.rank, numgold, herocell()}, j.data);
    }
    st.frontier.resize(std::min(st.order.size(), size_t(j.width)));
    for (size_t i = 0; i < st.frontier.size(); ++i) st.frontier[i] = st.next[size_t(st.order[i])];
  }
  if (won < 0) return;
  // the winning state: its score and bonuses, as the tally computes them
  r.won = true;
  r.ticks = st.nodes[size_t(won)].ticks;
  r.total = score + levelbonus(time1, playflags);
  std::vector<int> chain;
  for (int n = won; n > 0; n = st.nodes[size_t(n)].parent) chain.push_back(n);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const node& nd = st.nodes[size_t(*it)];
    for (int k = 0; k + 1 < nd.count; k += 2) {
      const uint8_t cnt = st.runs[size_t(nd.from + k)], act = st.runs[size_t(nd.from + k + 1)];
      if (r.runs.size() >= 2 && r.runs.back() == act && r.runs[r.runs.size() - 2] + cnt <= 255)
        r.runs[r.runs.size() - 2] = uint8_t(r.runs[r.runs.size() - 2] + cnt);
      else {
        r.runs.push_back(cnt);
        r.runs.push_back(act);
      }
    }
  }
}

int searchwhy(const searchresult& r) {
  if (!r.won) return searchnowin;
  return moviehead + r.runs.size() > size_t(moviemax) ? searchtoolong : 0;
}

bool levelreach(const grid& g, std::string& why) {
  if (startcell(g) < 0) {
    why = "the level has no hero";
    return false;
  }
  const char* warning = reachwarning(g);
  why = warning ? warning : "";
  return !warning;
}

bool digfree(const grid& g) {
  startplay(g, 0);
  const auto r = reachnodig(herocell());
  for (int i = 0; i < gridsize; ++i)
    if (levelbuff[i] == cgold && !r[i]) return false;
  return true;
}
