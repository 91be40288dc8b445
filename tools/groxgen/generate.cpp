// The level generator: floors of brick joined by ladders and ropes over a brick ground, gold on
// the floors and under them, enemies, and the rarer elements as the theme and the batch ask;
// each candidate is kept only when the route finder wins it and the agents' measure puts it in
// the band asked for. Candidates are tried in waves of a fixed size, each in a child process,
// and the first good one of a wave (in candidate order) is taken, so the cores change only the
// time it takes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "edit/edit.h"
#include "tools/groxgen/groxgen.h"
#include "tools/groxtool/figures.h"

uint32_t chance::next() {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s * 0x2545F491u;
}

int chance::below(int n) { return n > 1 ? int((next() >> 8) % uint32_t(n)) : 0; }

int themenumber(const char* name) {
  for (size_t k = 0; k < themes.size(); ++k)
    if (!std::strcmp(themes[k], name)) return int(k);
  return -1;
}

namespace {

constexpr int rows = 15, cols = 24;
constexpr int wave = 8;            // candidates tried side by side
constexpr int maxwaves = 40;       // per level, before the generator gives up
constexpr std::array<int, 3> solvestarts = {5, 12, 19};

// the elements a batch must use somewhere beside brick, ladder and gold
enum extra { xstone, xrope, xfalse, xescape, xenemy, xflash, xhidden, extras };
enum themeno { tfloors, ttowers, tropes, tvaults, ttrapdoors, tcrowds };

constexpr int at(int r, int c) { return gridw * (r + 1) + c + 2; }

struct plan {
  uint32_t seed;
  int difficulty;
  int theme;
  bool needsdig;
  std::array<bool, extras> force{};
};

struct builder {
  grid g;
  chance c;
  std::vector<int> floors;     // rows of the floors above the ground, lowest first
  int herocol = 0;

  uint8_t& cell(int r, int col) { return g[size_t(at(r, col))]; }
  bool solid(int r, int col) {
    const uint8_t v = r >= rows ? cborder : cell(r, col);
    return v == cbrick || v == cstone || v == cborder;
  }
  // a cell where a figure stands: empty, over brick or stone, no ladder in it
  bool standing(int r, int col) { return r >= 0 && cell(r, col) == cempty && solid(r + 1, col); }

  void floorrow(int r, int theme) {
    const int most = theme == ttowers ? 5 : theme == tropes ? 8 : 11;
    int col = c.below(4), solidcells = 0;
    while (col < cols - 3) {
      const int len = std::min({3 + c.below(most - 2), cols - col, 17 - solidcells});
      if (len < 3) break;
      for (int k = 0; k < len; ++k) cell(r, col + k) = cbrick;
      solidcells += len;
      const int gap = 2 + c.below(theme == tropes ? 6 : 4);
      // a rope over the gap, where the hero hangs from one floor to the next
      if ((theme == tropes || c.below(3) == 0) && col + len + gap < cols)
        for (int k = 0; k < gap; ++k) cell(r - 1, col + len + k) = crope;
      col += len + gap;
    }
  }

  // a ladder at col from the row over floor f, through it, down to where it meets the next
  // floor (or the ground)
  void ladder(int f, int col) {
    cell(f - 1, col) = cladder;
    cell(f, col) = cladder;
    for (int r = f + 1; r < rows && !solid(r, col) && cell(r, col) != cladder; ++r) cell(r, col) = cladder;
  }

  // the columns of row r that are solid, so a ladder may start from there
  std::vector<int> solidcols(int r) {
    std::vector<int> v;
    for (int col = 0; col < cols; ++col)
      if (cell(r, col) == cbrick) v.push_back(col);
    return v;
  }

  void layout(const plan& p) {
    g.fill(cborder);
    for (int r = 0; r < rows; ++r)
      for (int col = 0; col < cols; ++col) cell(r, col) = cempty;
    for (int col = 0; col < cols; ++col) cell(rows - 1, col) = cbrick;
    for (int r = rows - 1 - (3 + c.below(2)); r >= 3; r -= 3 + c.below(2)) {
      floors.push_back(r);
      floorrow(r, p.theme);
    }
    // every floor reached by a ladder from below at each run of brick, the top one from the top row
    for (const int f : floors) {
      std::vector<int> cs = solidcols(f);
      for (size_t k = 0; k < cs.size(); ++k) {
        size_t run = k;
        while (run + 1 < cs.size() && cs[run + 1] == cs[run] + 1) ++run;
        const int col = cs[k + size_t(c.below(int(run - k + 1)))];
        ladder(f, col);
        if (p.theme == ttowers && run - k >= 2 && c.below(2)) ladder(f, cs[run]);
        k = run;
      }
    }
    const int top = floors.empty() ? rows - 1 : floors.back();
    std::vector<int> cs = solidcols(top);
    if (cs.empty()) cs.push_back(c.below(cols));
    const int exitcol = cs[size_t(c.below(int(cs.size())))];
    const bool escape = p.force[xescape] || c.below(4) == 0;
    for (int r = 0; r < top; ++r) cell(r, exitcol) = escape && r < top - 1 ? cescape : cladder;
    if (escape) cell(top - 1, exitcol) = cladder;   // the foot of the way out stays a ladder
  }

  std::vector<int> standcells() {
    std::vector<int> v;
    for (int r = 0; r < rows - 1; ++r)
      for (int col = 0; col < cols; ++col)
        if (standing(r, col)) v.push_back(r * cols + col);
    return v;
  }

  // takes a random standing cell not yet used; -1 with none left
  int takestand(std::vector<int>& v) {
    if (v.empty()) return -1;
    const size_t k = size_t(c.below(int(v.size())));
    const int x = v[k];
    v.erase(v.begin() + long(k));
    return x;
  }

  // gold hanging under a floor's brick, with open air below it: the hero digs down through
  // the brick from beside it, falls through the gold and lands lower down
  bool burygold() {
    std::vector<int> spots;
    for (const int f : floors)
      for (int col = 1; col < cols - 1; ++col) {
        if (cell(f, col) != cbrick || cell(f - 1, col) != cempty || cell(f + 1, col) != cempty) continue;
        if (!standing(f - 1, col - 1) && !standing(f - 1, col + 1)) continue;
        if (cell(f + 1, col - 1) != cempty || cell(f + 1, col + 1) != cempty) continue;
        if (cell(f + 2, col) != cempty) continue;
        spots.push_back(f * cols + col);
      }
    if (spots.empty()) return false;
    const int x = spots[size_t(c.below(int(spots.size())))];
    cell(x / cols + 1, x % cols) = cgold;
    return true;
  }

  void populate(const plan& p) {
    const int d = p.difficulty;
    // the hero on the ground, then the rest on free standing cells
    std::vector<int> ground;
    for (int col = 0; col < cols; ++col)
      if (standing(rows - 2, col)) ground.push_back(col);
    herocol = ground.empty() ? 0 : ground[size_t(c.below(int(ground.size())))];
    cell(rows - 2, herocol) = chero;
    if (p.force[xstone] || c.below(2))
      for (int k = 1 + c.below(4); k > 0; --k) {
        const int col = c.below(cols);
        if (cell(rows - 2, col) == cempty) cell(rows - 1, col) = cstone;
      }
    if (p.needsdig) {
      const int n = 1 + c.below(2 + d / 40);
      for (int k = 0; k < n; ++k) burygold();
    }
    std::vector<int> stand = standcells();
    const int gold = 4 + d / 12 + c.below(4);
    for (int k = 0; k < gold; ++k)
      if (const int x = takestand(stand); x >= 0) cell(x / cols, x % cols) = cgold;
    if (p.force[xflash] || (p.theme == tvaults ? c.below(3) != 0 : c.below(6) == 0))
      for (int k = 0; k < 3; ++k)
        if (const int x = takestand(stand); x >= 0) cell(x / cols, x % cols) = cflash;
    int enemies = std::clamp((d - 10) / 16 + c.below(2) + (p.theme == tcrowds ? 1 : 0), 0, 5);
    if (p.force[xenemy]) enemies = std::max(enemies, 1);
    for (int k = 0; k < enemies; ++k) {
      // never within six columns of the hero on his own floor
      for (int tries = 0; tries < 20; ++tries) {
        const int x = takestand(stand);
        if (x < 0) break;
        if (x / cols == rows - 2 && std::abs(x % cols - herocol) < 6) continue;
        cell(x / cols, x % cols) = cenemy;
        break;
      }
    }
    // brick of the floors that may turn into false brick or hide an enemy: open above, not the
    // roof of buried gold, no ladder beside
    std::vector<int> bricks;
    for (const int f : floors)
      for (int col = 0; col < cols; ++col)
        if (cell(f, col) == cbrick && cell(f - 1, col) == cempty && cell(f + 1, col) == cempty)
          bricks.push_back(f * cols + col);
    if (p.force[xfalse] || (p.theme == ttrapdoors ? true : c.below(3) == 0))
      for (int k = 1 + c.below(p.theme == ttrapdoors ? 4 : 2); k > 0; --k)
        if (const int x = takestand(bricks); x >= 0) cell(x / cols, x % cols) = cfalse;
    if ((p.force[xhidden] || (p.theme == tvaults ? c.below(2) != 0 : c.below(6) == 0)) && bricks.size() >= 3)
      for (int k = 0; k < 3; ++k) {
        const int x = takestand(bricks);
        cell(x / cols, x % cols) = chidden;
      }
    if (p.force[xstone] || c.below(3) == 0)
      for (int k = 1 + c.below(3); k > 0; --k)
        if (const int x = takestand(bricks); x >= 0) cell(x / cols, x % cols) = cstone;
  }
};

// the elements of the extras that g holds
std::array<bool, extras> holds(const grid& g) {
  std::array<bool, extras> h{};
  for (const uint8_t v : g) {
    h[xstone] |= v == cstone;
    h[xrope] |= v == crope;
    h[xfalse] |= v == cfalse;
    h[xescape] |= v == cescape;
    h[xenemy] |= v == cenemy;
    h[xflash] |= v == cflash;
    h[xhidden] |= v == chidden;
  }
  return h;
}

struct candidate {
  plan p;
  int index;
};

struct wavejob {
  std::vector<candidate> cands;
  int lo, hi;
};

void putint(std::string& s, int32_t v) {
  for (int k = 3; k >= 0; --k) s += char(uint8_t(uint32_t(v) >> (8 * k)));
}
int32_t getint(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t k = 0; k < 4; ++k) v = v << 8 | uint8_t(s[at + k]);
  return int32_t(v);
}

// Builds one candidate and judges it, in a child: "" when it is no good, else its grid, the
// measure's figures and its winning game.
std::string trycandidate(int k, void* data) {
  const wavejob& w = *static_cast<wavejob*>(data);
  const candidate& cd = w.cands[size_t(k)];
  builder b;
  b.c.s = cd.p.seed * 2246822519u + uint32_t(cd.index) * 3266489917u + 374761393u;
  if (!b.c.s) b.c.s = 1;
  b.layout(cd.p);
  b.populate(cd.p);
  const grid& g = b.g;
  levelbuff = g;
  if (checks()) return "";
  if (bandrows(g) >= bandlimit) return "";
  const auto h = holds(g);
  for (int x = 0; x < extras; ++x)
    if (cd.p.force[x] && !h[size_t(x)]) return "";
  std::string why;
  if (!levelreach(g, why)) return "";
  if (digfree(g) == cd.p.needsdig) return "";
  // the agents, the weakest first, giving up as soon as the band is out of reach
  agentmeasure m;
  std::vector<searchresult> results(agentwidths.size() * startvalues);
  std::vector<searchjob> jobs;
  agentjobs(g, jobs);
  for (size_t a = 0; a < agentwidths.size(); ++a) {
    for (int r = 0; r < startvalues; ++r) search(jobs[a * startvalues + size_t(r)], results[a * startvalues + size_t(r)]);
    // the figures with the agents still to come winning everything, and losing everything
    std::vector<searchresult> best(results), worst(results);
    for (size_t z = (a + 1) * startvalues; z < results.size(); ++z) best[z].won = false, worst[z].won = false;
    agentmeasure lo, hi;
    measurefrom(g, 0, worst.data(), hi);
    for (size_t z = (a + 1) * startvalues; z < results.size(); ++z) best[z] = searchresult{true, 1, 0, {}};
    measurefrom(g, 0, best.data(), lo);
    hi.shortest = hi.best.won ? hi.best.ticks : 4500;
    if (agentdifficulty(lo) > w.hi || agentdifficulty(hi) < w.lo) return "";
  }
  measurefrom(g, 0, results.data(), m);
  searchresult movie = m.best;
  int moviestart = -1;
  if (m.best.won) {
    for (size_t z = 0; z < results.size(); ++z)
      if (results[z].won && results[z].ticks == m.best.ticks && moviestart < 0) moviestart = int(z % startvalues);
  } else {
    for (const int r : solvestarts) {
      searchjob j;
      j.g = g;
      j.start = r;
      j.width = solvewidth;
      search(j, movie);
      if (movie.won) {
        moviestart = r;
        break;
      }
    }
    if (!movie.won) return "";
    m.shortest = movie.ticks;
    m.difficulty = agentdifficulty(m);
  }
  if (m.difficulty < w.lo || m.difficulty > w.hi) return "";
  if (searchwhy(movie) == searchtoolong) return "";
  std::string s(g.begin(), g.end());
  for (const int v : {moviestart, movie.ticks, movie.total, m.wins[0], m.wins[1], m.wins[2], m.shortest, m.difficulty})
    putint(s, v);
  s.append(movie.runs.begin(), movie.runs.end());
  return s;
}

std::string digwork(int, void* data) {
  const auto& library = *static_cast<const std::vector<grid>*>(data);
  int dig = 0;
  for (const grid& g : library) dig += !digfree(g);
  return std::to_string(dig);
}

// the levels in 1000 of the library with gold that needs digging, judged in a child
int librarydigshare(const std::vector<grid>& library) {
  if (library.empty()) return 500;
  std::vector<std::string> r;
  runjobs(1, 1, digwork, const_cast<std::vector<grid>*>(&library), r);
  return r[0].empty() ? 500 : std::atoi(r[0].c_str()) * 1000 / int(library.size());
}

bool alikeany(const grid& g, const std::vector<grid>& others) {
  return std::any_of(others.begin(), others.end(), [&](const grid& o) { return alike(g, o); });
}

}  // namespace

bool generatelevels(const generation& p, std::vector<generated>& out, std::string& why) {
  out.clear();
  const int lo = std::max(0, p.difficulty - bandhalf), hi = std::min(100, p.difficulty + bandhalf);
  std::vector<grid> unlike = p.library;
  std::vector<std::string> taken = p.taken;
  const int digpermille = p.digpermille >= 0 ? p.digpermille : librarydigshare(p.library);
  chance levels{p.seed ^ 0x5bd1e995u};
  if (!levels.s) levels.s = 1;
  for (int n = 0; n < p.count; ++n) {
    plan pl;
    pl.seed = levels.next();
    pl.difficulty = p.difficulty;
    pl.theme = p.theme >= 0 ? p.theme : int(pl.seed % themes.size());
    // the share of levels whose gold needs digging, spread over the batch from where the seed starts it
    const int at0 = int(p.seed % 97) + n;
    pl.needsdig = (at0 + 1) * digpermille / 1000 > at0 * digpermille / 1000;
    // each rarer element forced into one level of the batch at least
    const int k = std::min(p.count, int(extras));
    for (int x = 0; x < extras; ++x) pl.force[size_t(x)] = x % k == n % k && n < extras;
    bool done = false;
    for (int wv = 0; wv < maxwaves && !done; ++wv) {
      wavejob w{{}, lo, hi};
      for (int c = 0; c < wave; ++c) w.cands.push_back({pl, wv * wave + c});
      std::vector<std::string> res;
      runjobs(wave, p.cores, trycandidate, &w, res);
      for (const std::string& s : res) {
        if (s.size() < gridsize + 32) continue;
        generated gen;
        std::copy(s.begin(), s.begin() + gridsize, gen.g.begin());
        if (alikeany(gen.g, unlike)) continue;
        const size_t b = gridsize;
        const int start = getint(s, b);
        gen.movie.won = true;
        gen.movie.ticks = getint(s, b + 4);
        gen.movie.total = getint(s, b + 8);
        for (size_t a = 0; a < 3; ++a) gen.m.wins[a] = getint(s, b + 12 + 4 * a);
        gen.m.shortest = getint(s, b + 24);
        gen.m.difficulty = getint(s, b + 28);
        gen.m.enemies = enemycount(gen.g);
        for (const uint8_t v : gen.g) gen.m.gold += v == cgold || v == cflash;
        gen.movie.runs.assign(s.begin() + long(b) + 32, s.end());
        gen.m.best = gen.movie;
        gen.needsdig = pl.needsdig;
        gen.start = start;
        gen.name = levelnamefor(pl.seed + uint32_t(p.difficulty) * 40503u, taken);
        char hint[160];
        const int starts = int(std::count(gen.g.begin(), gen.g.end(), cenemy));
        const bool hidden = std::count(gen.g.begin(), gen.g.end(), chidden) > 0;
        std::snprintf(hint, sizeof hint, "Made from seed %u: %d gold, %d %s%s%s.", p.seed, gen.m.gold, starts,
                      starts == 1 ? "enemy" : "enemies", hidden ? ", bricks that hide one more" : "",
                      gen.needsdig ? ", gold that only digging reaches" : "");
        gen.hint = hint;
        out.push_back(gen);
        unlike.push_back(gen.g);
        taken.push_back(gen.name);
        done = true;
        break;
      }
    }
    if (!done) {
      why = "no level " + std::to_string(n + 1) + " within the band " + std::to_string(lo) + " to " +
            std::to_string(hi) + " after " + std::to_string(maxwaves * wave) + " tries";
      return false;
    }
    if (p.progress) p.progress(n + 1, p.data);
  }
  return true;
}

bool generatelevel(int d, uint32_t s, const std::vector<grid>& library, int cores, generated& out, std::string& why) {
  generation p;
  p.seed = s;
  p.difficulty = d;
  p.cores = cores;
  p.library = library;
  std::vector<generated> v;
  if (!generatelevels(p, v, why)) return false;
  out = v[0];
  return true;
}
