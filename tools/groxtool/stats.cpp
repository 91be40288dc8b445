// groxtool stats: the figures of every level of a library and the rules of variety and order
// that the library as a whole keeps or breaks, for level makers while they work.
#include <cstdio>
#include <cstring>

#include "core/grox.h"
#include "tools/groxgen/groxgen.h"
#include "tools/groxtool/figures.h"
#include "tools/groxtool/groxtool.h"

// Measures the library twice, by measurelibrary and by agents that play the levels, and joins both
// in one table. Returns reportdamage's code if that is not 0, otherwise 1 when a rule is broken
// and 0 when none is.
int statsverb(int argc, char** argv) {
  const char* levels = nullptr;
  int cores = machinecores();
  for (int i = 0; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--levels") && i + 1 < argc) {
      levels = argv[++i];
    } else if (!std::strcmp(argv[i], "--cores") && i + 1 < argc && parselevel(argv[i + 1]) > 0) {
      // A count that is 0 or no number does not get here but falls through to the usage message.
      cores = parselevel(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: groxtool stats [--levels FILE] [--cores N]\n");
      return exitusage;
    }
  }
  corereset();
  worldreset();
  if (!useresourcefile(levels)) return exitfail;
  libraryreport r;
  measurelibrary(r, false);
  // the agents play every level at once, spread over the cores
  std::vector<grid> grids;
  std::vector<int> given;
  // grids, given and later measures share the index of r.levels. Each loadlevel refills levelbuff,
  // so its grid is copied out before the next load; a level without measured figures passes 0
  // ticks.
  for (const levelreport& l : r.levels) {
    loadlevel(l.level);
    grids.push_back(levelbuff);
    given.push_back(l.measured ? l.f.ticks : 0);
  }
  std::vector<agentmeasure> measures;
  measureall(grids, given, cores, measures);
  // The agents' difficulty goes into r before rankorder runs. The table below still pairs
  // r.levels[k] with measures[k], so the order of r.levels must not change in between.
  for (size_t k = 0; k < r.levels.size(); ++k) r.levels[k].difficulty = measures[k].difficulty;
  rankorder(r);
  std::printf("level  difficulty  agents 1 4 16  shortest  route  ticks  digs  turns  close  gold  enemies  bands  "
              "likest  share  dig\n");
  for (size_t k = 0; k < r.levels.size(); ++k) {
    const levelreport& l = r.levels[k];
    const agentmeasure& m = measures[k];
    std::printf("%04d   %10d  %6d %2d %2d  %8d", l.level, m.difficulty, m.wins[0], m.wins[1], m.wins[2], m.shortest);
    if (l.measured)
      std::printf("  %5d  %5d  %4d  %5d  %5d  %4d  %7d", l.f.difficulty, l.f.ticks, l.f.digs, l.f.turns, l.f.close,
                  l.f.gold, m.enemies);
    else
      std::printf("  %5s  %5s  %4s  %5s  %4s  %7d", "no movie", "-", "-", "-", "-", m.enemies);
    // A star marks a level whose bandrows reach bandlimit; share is a fraction, so 0.25 prints as
    // 25%.
    std::printf("  %4d%s  %04d   %4.0f%%  %s\n", l.bandrows, l.bandrows >= bandlimit ? "*" : " ", l.likest, 100 * l.share,
                l.digforgold ? "yes" : "no");
  }
  std::printf("%s\n", r.summary().c_str());
  const auto breaks = librarybreaks(r);
  for (const std::string& b : breaks) std::printf("breaks: %s\n", b.c_str());
  if (breaks.empty()) std::printf("the library keeps every rule\n");
  if (const int damaged = reportdamage("stats")) return damaged;
  return breaks.empty() ? 0 : 1;
}
