// groxtool stats: the figures of every level of a library and the rules of variety and order
// that the library as a whole keeps or breaks, for level makers while they work.
#include <cstdio>
#include <cstring>

#include "core/grox.h"
#include "tools/groxtool/figures.h"
#include "tools/groxtool/groxtool.h"

int statsverb(int argc, char** argv) {
  const char* levels = nullptr;
  for (int i = 0; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--levels") && i + 1 < argc) {
      levels = argv[++i];
    } else {
      std::fprintf(stderr, "usage: groxtool stats [--levels FILE]\n");
      return exitusage;
    }
  }
  corereset();
  worldreset();
  if (!useresourcefile(levels)) return exitfail;
  libraryreport r;
  measurelibrary(r);
  std::printf("level  difficulty  ticks  digs  turns  close  gold  enemies  bands  likest  share  dig\n");
  for (const levelreport& l : r.levels) {
    if (l.measured)
      std::printf("%04d   %10d  %5d  %4d  %5d  %5d  %4d  %7d", l.level, l.f.difficulty, l.f.ticks, l.f.digs,
                  l.f.turns, l.f.close, l.f.gold, l.f.enemies);
    else
      std::printf("%04d   %10s  %5s  %4s  %5s  %5s  %4s  %7s", l.level, "no movie", "-", "-", "-", "-", "-", "-");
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
