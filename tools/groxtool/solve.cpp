// groxtool solve: the solver looks for a game that wins a level and stores it as the level's
// game when it has none.
#include <cstdio>

#include "core/grox.h"
#include "edit/edit.h"
#include "tools/groxtool/groxtool.h"

namespace {

constexpr const char* holder = "solver";

// a line on standard error every hundred depths, so a long search shows that it goes on
void progress(const solvestep& s, void*) {
  if (s.depth % 100 == 0 && s.depth > 0)
    std::fprintf(stderr, "groxtool solve: try %d, step %d, %d ways, gold left %d\n", s.attempt, s.depth, s.states,
                 s.gold);
}

}  // namespace

int solveverb(int argc, char** argv) {
  args a;
  if (!parseargs("solve", "N [--levels FILE]", argc, argv, 1, a)) return exitusage;
  const int n = levelarg("solve", a.words[0]);
  if (n < 0) return exitusage;
  corereset();
  worldreset();
  if (!uselevel("solve", a.levels, n)) return exitfail;
  const grid g = levelbuff;
  if (const char* bad = checks()) {
    std::fprintf(stderr, "groxtool solve: level %d: %s\n", n, bad);
    return 1;
  }
  if (const char* warn = reachwarning(g)) {
    std::fprintf(stderr, "groxtool solve: level %d cannot be won: %s\n", n, warn);
    return 1;
  }
  const pathname file = resourcename;   // the solver forgets it
  solvewatch w;
  w.each = progress;
  solvegame found;
  const int ok = solvelevel(g, -1, 400, found, w);
  resourcename = file;
  if (!ok) {
    std::printf("level %04d: no winning game found\n", n);
    return 1;
  }
  std::printf("level %04d: won in %d ticks, score %d, start %d\n", n, found.ticks, found.score, found.start);
  std::array<uint8_t, 20> head{};
  if (getresource(2 * n - 1, head.data(), int(head.size())) > 0) {
    std::printf("level %04d keeps the game it has\n", n);
    return 0;
  }
  static std::array<uint8_t, moviesize> rec;
  const int len = solverecord(found, holder, rec.data());
  if (const int fault = putresource(2 * n - 1, rec.data(), len)) {
    std::fprintf(stderr, "groxtool solve: %s: %s\n", resourcename.data(), resourcefault(fault));
    return exitfail;
  }
  std::printf("stored as the game of level %04d\n", n);
  return 0;
}
