// The solver as the editor, groxsolve and groxtool solve ask for it: groxgen's route finder
// tried from a few start values in turn, its progress told through the caller's watch, and
// the game it finds made into a movie record.
#include "edit/edit.h"

#include <algorithm>

#include "core/grox.h"
#include "tools/groxgen/groxgen.h"
#include "world/world.h"

namespace {

// the watch of one try: the search's figures with the try's number
struct relay {
  const solvewatch* watch;
  int attempt;
};

void relaystep(const searchstep& s, void* data) {
  const relay& r = *static_cast<const relay*>(data);
  r.watch->each(solvestep{r.attempt, s.depth, s.states, s.rank, s.gold, s.herocell}, r.watch->data);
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
  const int tries = start >= 0 ? 3 : 6;
  searchjob j;
  j.g = g;
  j.width = std::max(beam, 1);
  searchresult found;
  for (int t = 0; t < tries; ++t) {
    j.start = start >= 0 ? (start + t) % 24 : (t * 7 + 5) % 24;
    relay r{&watch, t + 1};
    j.each = watch.each ? relaystep : nullptr;
    j.data = &r;
    search(j, found);
    if (const int why = searchwhy(found)) {
      if (watch.failed) watch.failed(j.start, why == searchtoolong ? solvetoolong : solvenowin, watch.data);
      continue;
    }
    out.score = found.total;
    out.start = j.start;
    out.ticks = found.ticks;
    out.runlen = int(found.runs.size());
    std::copy(found.runs.begin(), found.runs.end(), out.runs.begin());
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
