// The player's progress as the game shows it: wins kept, F1's level, sets, the menu's line.
#include <cstdio>
#include <cstring>

#include "core/grox.h"
#include "core/groxlocal.h"
#include "x/x.h"

std::array<levelentry, maxlevel + 1> library;
std::array<setrecord, maxsets> levelsets;
int setcount = 0;

namespace {

int setsfromlibrary = 0;   // levelsets are the library's, read for a name file without sets

constexpr int damagednoteframes = 4 * noteframes;   // long enough to read at start-up

bool gridhashero(const grid& g) {
  for (uint8_t c : g)
    if (c == chero) return true;
  return false;
}

// The first of count sets whose range holds level (with record checksum sum), -1 none. The
// library's sets, read for a name file that has none, hold only the library's own levels.
int setindex(const std::array<setrecord, maxsets>& sets, int count, int fromlibrary, int level, uint32_t sum) {
  for (int i = 0; i < count; i++) {
    const setrecord& s = sets[static_cast<size_t>(i)];
    if (level < s.first || level > s.last) continue;
    return !fromlibrary || inlibrary(level, sum) ? i : -1;
  }
  return -1;
}

// Ticks of the attempt being recorded: the counts of its runs up to the one being recorded.
int32_t recordedticks() {
  int32_t ticks = 0;
  for (const uint8_t* p = movie.data() + moviehead; p <= mpoint && p + 1 < movie.data() + movie.size(); p += 2)
    ticks += p[0];
  return ticks;
}

// One level's entry: its record, stored game, name and set.
void scanlevel(int n) {
  levelentry& e = library[static_cast<size_t>(n)];
  e = {};
  std::array<uint8_t, levelrecsize> rec{};
  std::array<uint8_t, moviehead> head{};
  int headlen = 0;
  if (n == 0) {
    rec = demolevel0;
    std::memcpy(head.data(), demomovie0.data(), head.size());
    headlen = moviehead;
  } else {
    if (getresource(2 * n - 2, rec.data(), levelrecsize) != levelrecsize) return;
    headlen = getresource(2 * n - 1, head.data(), moviehead);
  }
  e.there = 1;
  grid g = gridof(cborder);
  unpacklevel(rec.data(), g);
  e.hero = gridhashero(g);
  e.sum = levelsum(rec.data());
  e.won = static_cast<uint8_t>(haswon(n, e.sum));
  if (headlen > 0) {
    moviehdr h;
    readmoviehdr(head.data(), headlen, h);
    e.stored = 1;
    e.best = h.score;
    std::memcpy(e.holder.data(), h.name.data(), h.name.size());
  }
  if (n == 0) setlevelname(e.names, 0, e.sum, "First look", "The level the demo opens with: take the gold, then climb out.");
  else if (!getlevelname(n, e.sum, e.names)) e.names = {};
  e.set = setindex(levelsets, setcount, setsfromlibrary, n, e.sum);
}

}  // namespace

void scanlibrary() {
  setcount = getlevelsets(levelsets, &setsfromlibrary);
  for (int n = 0; n <= maxlevel; n++) scanlevel(n);
}

const char* settitle(int level) {
  if (level < 0 || level > maxlevel) return ownlevels;
  const int set = library[static_cast<size_t>(level)].set;
  if (set >= 0) return levelsets[static_cast<size_t>(set)].title.data();
  return level == 0 ? builtinlevel : ownlevels;
}

int continuelevel(int& allwon) {
  allwon = 0;
  for (int n = 1; n <= maxlevel; n++) {
    const levelentry& e = library[static_cast<size_t>(n)];
    if (!e.hero) continue;
    if (!e.won) return n;
    allwon = 1;
  }
  return 0;
}

void findlevel() {
  scanlibrary();
  int allwon = 0;
  clevel = continuelevel(allwon);
  if (allwon && !clevel) notebottom("EVERY LEVEL WON - FROM LEVEL 1 AGAIN", 2 * noteframes);
  if (!levelnumber(clevel) || clevel == 0 || !loadlevel(clevel)) {
    clevel = 1;
    loadlevel(1);
  }
}

void levelline(char* line, int size, int level, uint32_t sum, const char* name) {
  std::array<setrecord, maxsets> sets;
  int fromlibrary = 0;
  const int count = getlevelsets(sets, &fromlibrary);
  const int set = setindex(sets, count, fromlibrary, level, sum);
  if (set >= 0 && sets[static_cast<size_t>(set)].first == level)
    std::snprintf(line, static_cast<size_t>(size), "%s - LEVEL %d: %s", sets[static_cast<size_t>(set)].title.data(),
                  level, name);
  else
    std::snprintf(line, static_cast<size_t>(size), "LEVEL %d: %s", level, name);
}

void loadprogress() {
  if (readprogress(playername.data())) notebottom("PROGRESS FILE DAMAGED - A FRESH START", damagednoteframes);
}

void recordwin() {
  if (!recording || !levelnumber(clevel)) return;
  std::array<uint8_t, levelrecsize> rec;
  packlevel(levelback, rec.data());
  // a failed write is not reported: the win counts until the program ends
  notewin(clevel, levelsum(rec.data()), score, recordedticks());
}

void progressline() {
  scanlibrary();
  int total = 0, won = 0, allwon = 0;
  for (int n = 1; n <= maxlevel; n++) {
    const levelentry& e = library[static_cast<size_t>(n)];
    total += e.hero;
    won += e.hero && e.won;
  }
  const int next = continuelevel(allwon);
  char line[96];
  if (!total)
    std::snprintf(line, sizeof line, "NO LEVEL TO PLAY YET");
  else if (!next)
    std::snprintf(line, sizeof line, "WON %d OF %d - EVERY LEVEL WON", won, total);
  else
    std::snprintf(line, sizeof line, "WON %d OF %d - NOW IN: %.30s", won, total, settitle(next));
  lefttext(line);
}

void libraryreset() {
  library.fill({});
  levelsets.fill({});
  setcount = 0;
  setsfromlibrary = 0;
}
