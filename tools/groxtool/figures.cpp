// Difficulty from a replayed winning game, likeness of two levels, bands, rank correlation.
#include "tools/groxtool/figures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "core/grox.h"
#include "edit/edit.h"
#include "tools/groxgen/groxgen.h"
#include "tools/groxtool/levtext.h"

namespace {

constexpr int closepixels = 36;  // a cell and a half: an enemy this near can catch the hero soon

// What eachtick must remember from one tick to the next, so that a dig, a turn or an approach is
// counted once when it begins and not on every tick it lasts. near is indexed by enemy number;
// slot 0, the hero's, stays unused.
struct watch {
  levelfigures* f;
  int lastway = anone;               // last moving action
  bool digging = false;
  std::array<bool, 8> near{};
};

void eachtick(void* data) {
  watch& w = *static_cast<watch*>(data);
  const entity& h = entities[0];
  const bool dig = (h.flags & hdigging) != 0;
  // Adds one only on the tick the digging flag goes up: a dig lasting many ticks is one dig.
  w.f->digs += dig && !w.digging;
  w.digging = dig;
  // The range test needs the four moving actions to have consecutive codes from aup to aright.
  // Other actions leave lastway alone, so left, pause, left is no turn, while left, pause, right
  // is one.
  if (tickaction >= aup && tickaction <= aright) {
    w.f->turns += w.lastway != anone && tickaction != w.lastway;
    w.lastway = tickaction;
  }
  // Enemies start at 1 because entities[0] is the hero; the second bound keeps the index inside
  // near, so at most seven are watched.
  for (int k = 1; k <= numenemies && k < int(w.near.size()); ++k) {
    const entity& e = entities[k];
    // The distance is taken on each axis by itself, so the zone is a square. A dead or hidden
    // enemy counts as away, and one that comes back inside the zone is a new approach.
    const bool now = !(e.flags & (edead | ehidden)) && std::abs(e.x - h.x) <= closepixels &&
                     std::abs(e.y - h.y) <= closepixels;
    w.f->close += now && !w.near[k];
    w.near[k] = now;
  }
}

bool solid(uint8_t c) { return c == cbrick || c == cstone; }

std::string lowered(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// ranks 1..n of v, ties sharing their mean rank
std::vector<double> ranks(const std::vector<double>& v) {
  // Sorts indices instead of values, so that each rank can be written back to its value's own
  // place.
  std::vector<size_t> order(v.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return v[a] < v[b]; });
  std::vector<double> r(v.size());
  // Takes one group of equal values, i to j, at a time. For {5, 3, 5} the 3 gets rank 1 and the
  // two 5s, at sorted places 1 and 2, get (1 + 2) / 2 + 1 = 2.5, giving {2.5, 1, 2.5}.
  for (size_t i = 0; i < order.size();) {
    size_t j = i;
    while (j + 1 < order.size() && v[order[j + 1]] == v[order[i]]) ++j;
    for (size_t k = i; k <= j; ++k) r[order[k]] = (double(i) + double(j)) / 2 + 1;
    i = j + 1;
  }
  return r;
}

}  // namespace

int difficultyof(const levelfigures& f) {
  // Each quotient is cut to a whole number by itself and the sum has no upper limit. 2000 ticks,
  // 10 digs, 30 turns, 4 approaches, 8 gold and 3 enemies give 50 + 20 + 15 + 12 + 8 + 9 = 114.
  return f.ticks / 40 + 2 * f.digs + f.turns / 2 + 3 * f.close + f.gold + 3 * f.enemies;
}

bool measurelevel(int n, levelfigures& f) {
  f = levelfigures{};
  if (!loadlevel(n)) return false;
  // Gold and enemies are counted from the loaded level before it is played, and they stay in f
  // even when the game turns out not to win; librarybreaks takes its median gold from them for
  // unmeasured levels too.
  for (int i = 0; i < gridsize; ++i) {
    f.gold += levelbuff[i] == cgold || levelbuff[i] == cflash;
    f.enemies += levelbuff[i] == cenemy || levelbuff[i] == chidden;
  }
  watch w{&f};
  playresult r;
  // eachtick adds digs, turns and approaches to f through w during the replay, so after a false
  // return those counts may cover a game that did not win.
  if (!playstored(n, r, eachtick, &w) || !r.won || r.caught) return false;
  f.ticks = r.ticks;
  f.difficulty = difficultyof(f);
  return true;
}

// Cells empty in both grids count for neither number, so shared open space does not make two
// levels alike. either receives the cells filled in at least one grid, and the result is those
// holding the same thing in both.
int samecells(const grid& a, const grid& b, int& either) {
  int same = 0;
  either = 0;
  for (int r = 1; r <= 15; ++r)
    for (int c = 2; c <= 25; ++c) {
      const int i = gridw * r + c;
      either += a[i] != cempty || b[i] != cempty;
      same += a[i] != cempty && a[i] == b[i];
    }
  return same;
}

bool alike(const grid& a, const grid& b) {
  int either = 0;
  // Strictly more than half: 60 equal cells of 120 are not alike, 61 are. Two empty grids give 0 >
  // 0 and so are not alike.
  return 2 * samecells(a, b, either) > either;
}

int bandrows(const grid& g) {
  int rows = 0;
  for (int r = 1; r <= 15; ++r) {
    int n = 0;
    for (int c = 2; c <= 25; ++c) n += solid(g[gridw * r + c]);
    // Three quarters of the 24 columns, that is 18 or more cells of brick or stone; they need not
    // be adjacent.
    rows += 4 * n >= 3 * 24;
  }
  return rows;
}

// The ordinary correlation coefficient, taken over ranks instead of values (Spearman's), so only
// the order of the values matters. It is 0 for lists of unequal length, for fewer than two values,
// and when one list is all ties, where the divisor would be zero.
double rankcorrelation(const std::vector<double>& x, const std::vector<double>& y) {
  if (x.size() != y.size() || x.size() < 2) return 0;
  const std::vector<double> rx = ranks(x), ry = ranks(y);
  // The ranks 1 to n average (n + 1) / 2, and sharing mean ranks among ties keeps that sum.
  const double mean = (double(x.size()) + 1) / 2;
  double sxy = 0, sxx = 0, syy = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sxy += (rx[i] - mean) * (ry[i] - mean);
    sxx += (rx[i] - mean) * (rx[i] - mean);
    syy += (ry[i] - mean) * (ry[i] - mean);
  }
  return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0;
}

// Returns the number standing right before the first "enemy" or "enemies" that has one, as digits
// or as a word up to nine: "Three enemies" gives 3, "no enemies" 0. With "two fast enemies" the
// word before is "fast", so the search goes on, and -1 means no number was found.
int hintenemies(const std::string& hint) {
  static constexpr std::array<const char*, 10> words = {"no", "one", "two", "three", "four", "five", "six", "seven",
                                                        "eight", "nine"};
  const std::string h = lowered(hint);
  for (size_t at = h.find("enem"); at != std::string::npos; at = h.find("enem", at + 1)) {
    if (h.compare(at, 7, "enemies") && h.compare(at, 5, "enemy")) continue;
    size_t end = at;
    while (end > 0 && h[end - 1] == ' ') --end;
    size_t from = end;
    while (from > 0 && std::isalnum(static_cast<unsigned char>(h[from - 1]))) --from;
    const std::string word = h.substr(from, end - from);
    // The test for an empty word is needed: all_of is true over nothing, and atoi would then
    // report 0 enemies.
    if (!word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::atoi(word.c_str());
    for (size_t k = 0; k < words.size(); ++k)
      if (word == words[k]) return int(k);
  }
  return -1;
}

// The hint is the text's only line starting with a semicolon, without the semicolon and the blanks
// after it. With two or more such lines none can be told to be the hint, so the result is empty,
// as it is with none.
std::string levelhint(const std::string& text) {
  std::string hint;
  int found = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // Drops the carriage return of a text with CRLF line ends, which would otherwise become part
    // of the hint.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == ';') {
      ++found;
      const size_t from = line.find_first_not_of(" \t", 1);
      hint = from == std::string::npos ? "" : line.substr(from);
    }
    at = end + 1;
  }
  return found == 1 ? hint : "";
}

namespace {

constexpr int minlevels = 150;
constexpr int minwith = 10;          // levels holding each element
constexpr int minmanyenemies = 20;
constexpr double mincorrelation = 0.8;
constexpr int maxopenpercent = 45;   // levels where a walk reaches all the gold, at most
constexpr int minlaterpercent = 40;  // levels with false brick or escape ladders after the first
constexpr int minmediangold = 10;


struct element {
  uint8_t code;
  const char* name;
};
// The codes index levelswith, which measurelibrary fills for 0 to 15, so each must stay below 16.
constexpr std::array<element, 10> elements = {{{cbrick, "brick"}, {cstone, "stone"}, {cladder, "ladder"},
                                               {crope, "rope"}, {cfalse, "false brick"}, {cescape, "escape ladder"},
                                               {cgold, "gold"}, {cenemy, "enemy"}, {cflash, "flashing gold"},
                                               {chidden, "hidden-enemy brick"}}};

}  // namespace

// Three passes: each level by itself, then each pair of levels for likeness, then, if agents is
// set, the difficulties and what rankorder draws from them. Without agents the difficulties, the
// correlation and the hardest tenth are left as libraryreport starts them.
void measurelibrary(libraryreport& r, bool agents, int cores) {
  r = libraryreport{};
  std::vector<grid> grids;
  // Stops at the first level that does not load, so r.levels[k] and grids[k] belong to level k +
  // 1.
  for (int n = 1; n <= maxresources / 2 && loadlevel(n); ++n) {
    levelreport l;
    l.level = n;
    grids.push_back(levelbuff);
    l.bandrows = bandrows(levelbuff);
    std::array<int, 16> count{};
    for (int i = 0; i < gridsize; ++i) ++count[levelbuff[i] & 15];
    for (int k = 0; k < 16; ++k) r.levelswith[k] += count[k] > 0;
    // Only enemies in plain sight at the start; hidden ones are left out here, though
    // measurelevel's f.enemies includes them.
    l.starts = count[cenemy];
    l.falsebrick = count[cfalse] > 0;
    l.escape = count[cescape] > 0;
    reachreport reach;
    reachlevel(levelbuff, reach);
    l.digforgold = reach.diggedcount > 0;
    std::array<uint8_t, levelrecsize> rec{};
    levelname e;
    // Level n's record is resource 2n - 2: 0 for level 1, 2 for level 2. Name and hint stay empty
    // unless the whole record is read and getlevelname accepts its checksum.
    if (getresource(2 * n - 2, rec.data(), levelrecsize) == levelrecsize && getlevelname(n, levelsum(rec.data()), e)) {
      l.name = e.name.data();
      l.hint = e.hint.data();
    }
    r.manyenemies += count[cenemy] >= 4;
    r.banded += l.bandrows >= bandlimit;
    // measurelevel loads the level again and plays it, so whatever is read from levelbuff above
    // has to be read before this call.
    l.measured = measurelevel(n, l.f);
    r.unmeasured += !l.measured;
    r.levels.push_back(l);
  }
  const size_t n = grids.size();
  for (size_t a = 0; a < n; ++a)
    for (size_t b = a + 1; b < n; ++b) {
      int either = 0;
      const int same = samecells(grids[a], grids[b], either);
      const double share = either ? double(same) / either : 0;
      // The same test as alike, written out because both counts are needed for the share as well.
      r.alikepairs += 2 * same > either;
      // A pair is visited once, so its share is offered to both levels. Only a greater share
      // replaces the old one: among equals the first found stays.
      for (size_t k : {a, b})
        if (share > r.levels[k].share) {
          r.levels[k].share = share;
          r.levels[k].likest = int((k == a ? b : a) + 1);
        }
      if (share > r.worstshare) {
        r.worstshare = share;
        r.worsta = int(a + 1);
        r.worstb = int(b + 1);
      }
    }
  if (!agents) return;
  std::vector<int> given;
  // The movie's ticks stand in for the shortest win when no agent wins the level; 0 says there is
  // no winning movie to go by.
  for (const levelreport& l : r.levels) given.push_back(l.measured ? l.f.ticks : 0);
  const std::vector<int> difficulties = difficultiesof(grids, given, cores);
  for (size_t k = 0; k < n; ++k) r.levels[k].difficulty = difficulties[k];
  rankorder(r);
}

// Needs the difficulties in r.levels to be filled in already, and the levels in the order of their
// numbers.
void rankorder(libraryreport& r) {
  const size_t n = r.levels.size();
  std::vector<double> number, difficulty;
  for (const levelreport& l : r.levels) {
    number.push_back(l.level);
    difficulty.push_back(l.difficulty);
  }
  r.correlation = rankcorrelation(number, difficulty);
  double most = -1;
  // Each slice ends where the next begins, so no level is missed or counted twice. With n at least
  // tenths every slice holds a level and the mean never divides by zero; a smaller library skips
  // the loop.
  for (size_t t = 0; t < size_t(tenths) && n >= size_t(tenths); ++t) {
    const size_t from = n * t / tenths, to = n * (t + 1) / tenths;
    const double mean = std::accumulate(difficulty.begin() + long(from), difficulty.begin() + long(to), 0.0) / double(to - from);
    if (mean >= most) {  // the later of equals
      most = mean;
      r.hardesttenth = int(t + 1);
    }
  }
}

std::string libraryreport::summary() const {
  char line[240];
  std::snprintf(line, sizeof line, "worst pair %d and %d share %.0f%% of their cells; %d of %zu levels banded; "
                "rank correlation %.3f; tenth %d is the hardest", worsta, worstb, 100 * worstshare, banded, levels.size(),
                correlation, hardesttenth);
  return line;
}

// One message for each broken rule, or an empty list when the library keeps them all. The rules on
// order of difficulty need a report measured with agents.
std::vector<std::string> librarybreaks(const libraryreport& r) {
  std::vector<std::string> out;
  auto add = [&](bool bad, const std::string& what) {
    if (bad) out.push_back(what);
  };
  const int n = int(r.levels.size());
  const auto num = [](int v) { return std::to_string(v); };
  add(n < minlevels, "levels: " + num(n) + ", not at least " + num(minlevels));
  add(r.unmeasured > 0, "levels without a movie that wins them: " + num(r.unmeasured));
  add(r.alikepairs > 0, "pairs of levels sharing more than half of their cells: " + num(r.alikepairs));
  // Multiplied out to stay in integers: of 150 levels 37 may be banded (148 against 150), and 38
  // are too many (152).
  add(4 * r.banded > n, "levels built of horizontal bands: " + num(r.banded) + ", more than a quarter of " + num(n));
  for (const element& e : elements)
    add(r.levelswith[e.code] < minwith,
        std::string("levels with ") + e.name + ": " + num(r.levelswith[e.code]) + ", not at least " + num(minwith));
  add(r.manyenemies < minmanyenemies,
      "levels with four or five enemies: " + num(r.manyenemies) + ", not at least " + num(minmanyenemies));
  char line[100];
  std::snprintf(line, sizeof line, "rank correlation of level number and difficulty: %.3f, not at least %.1f",
                r.correlation, mincorrelation);
  // The unrounded value is compared, so 0.7996 breaks the rule although the message shows it as
  // 0.800.
  add(r.correlation < mincorrelation, line);
  add(n >= tenths && r.hardesttenth != tenths,
      "the hardest tenth of the levels on average: " + num(r.hardesttenth) + ", not the last");
  // the last tenth holds the hardest levels: none before it is harder than its easiest
  const int last = n - n / tenths;
  // With fewer levels than tenths, last equals n: the first loop does not run, easiestlast stays
  // at its huge start value and above stays 0.
  int easiestlast = 1 << 30, hardestbefore = -1, above = 0;
  for (int k = last; k < n; ++k) easiestlast = std::min(easiestlast, r.levels[size_t(k)].difficulty);
  for (int k = 0; k < last; ++k) {
    hardestbefore = std::max(hardestbefore, r.levels[size_t(k)].difficulty);
    above += r.levels[size_t(k)].difficulty > easiestlast;
  }
  add(n >= tenths && above > 0, "levels before the last tenth harder than its easiest (" + num(easiestlast) +
                                    "): " + num(above) + ", the hardest " + num(hardestbefore));
  // every name once; every number of enemies a hint names is the level's
  for (int a = 0; a < n; ++a) {
    const levelreport& l = r.levels[size_t(a)];
    // Looking only at earlier levels reports each pair once; three levels of one name give three
    // messages. Case is ignored and unnamed levels are passed over.
    for (int b = 0; b < a; ++b)
      add(!l.name.empty() && lowered(l.name) == lowered(r.levels[size_t(b)].name),
          "levels " + num(r.levels[size_t(b)].level) + " and " + num(l.level) + " share the name " + l.name);
    const int named = hintenemies(l.hint);
    add(named >= 0 && named != l.starts, "the hint of level " + num(l.level) + " names " + num(named) +
                                             " enemies, the level has " + num(l.starts));
  }
  // gold behind brick, later elements used often, gold enough
  int open = 0;
  for (const levelreport& l : r.levels) open += !l.digforgold;
  // Of 150 levels 67 may be open (6700 against 6750), and 68 break the rule. An empty library
  // passes, as 0 is not more than 0.
  add(100 * open > maxopenpercent * n,
      "levels whose gold is all reached without a dig: " + num(open) + " of " + num(n) + ", more than " +
          num(maxopenpercent) + "%");
  // Pointers to members let one loop judge both elements.
  for (auto [has, what] : {std::pair{&levelreport::falsebrick, "false brick"}, std::pair{&levelreport::escape, "escape ladders"}}) {
    int first = -1, later = 0, with = 0;
    for (int k = 0; k < n; ++k) {
      const bool h = r.levels[size_t(k)].*has;
      // This comes before first is set, so the level that introduces the element is not counted
      // among the later ones. If it is the fifth of ten levels, five come later and two of them
      // must have it: 100 * 2 is not less than 40 * 5.
      if (first >= 0) {
        ++later;
        with += h;
      }
      if (h && first < 0) first = k;
    }
    add(later > 0 && 100 * with < minlaterpercent * later,
        std::string("levels with ") + what + " after the first: " + num(with) + " of " + num(later) + ", not at least " +
            num(minlaterpercent) + "%");
  }
  std::vector<int> gold;
  for (const levelreport& l : r.levels) gold.push_back(l.f.gold);
  std::sort(gold.begin(), gold.end());
  // For an even number of levels the mean of the middle two is cut to a whole number: 8, 9, 10, 11
  // give (9 + 10) / 2 = 9, which is below the limit of 10.
  const int median = gold.empty() ? 0 : gold.size() % 2 ? gold[gold.size() / 2] : (gold[gold.size() / 2 - 1] + gold[gold.size() / 2]) / 2;
  add(!gold.empty() && median < minmediangold, "median gold: " + num(median) + ", not at least " + num(minmediangold));
  return out;
}
