// groxsolve: finds a game that wins a level, by the route finder's beam search over the
// game's own rules. The result is a movie text that groxtool compiles.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/grox.h"
#include "edit/edit.h"
#include "tools/groxgen/groxgen.h"
#include "tools/groxtool/levtext.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: groxsolve LEVEL.txt OUT.movie [--start R] [--beam K] [--holder NAME]\n");
    return 2;
  }
  int start = -1, beam = solvewidth;
  std::string holder = "groxer team";
  for (int i = 3; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--start")) start = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--beam")) beam = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--holder")) holder = argv[i + 1];
  }
  std::string why;
  const std::string text = readwholefile(argv[1], why);
  leveltext lt;
  const std::string err = why.empty() ? readleveltext(text, lt) : "cannot read: " + why;
  if (!err.empty()) {
    std::fprintf(stderr, "groxsolve: %s: %s\n", argv[1], err.c_str());
    return 3;
  }
  levelbuff = lt.g;
  if (const char* bad = checks()) {
    std::fprintf(stderr, "groxsolve: %s: %s\n", argv[1], bad);
    return 1;
  }
  bool exit = false;
  for (int c = 2; c <= 25; ++c) exit |= lt.g[gridw + c] == cladder || lt.g[gridw + c] == cescape;
  if (!exit) {
    std::fprintf(stderr, "groxsolve: %s: no ladder in the top row, so no way out\n", argv[1]);
    return 1;
  }
  if (!levelreach(lt.g, why)) {
    std::fprintf(stderr, "groxsolve: %s: %s\n", argv[1], why.c_str());
    return 4;
  }
  const int tries = start >= 0 ? 3 : 6;
  for (int t = 0; t < tries; ++t) {
    searchjob j;
    j.g = lt.g;
    j.start = start >= 0 ? (start + t) % 24 : (t * 7 + 5) % 24;
    j.width = beam;
    searchresult r;
    search(j, r);
    if (!r.won) {
      std::fprintf(stderr, "groxsolve: %s: no win found with start %d\n", argv[1], j.start);
      continue;
    }
    movietext m;
    m.score = r.total;
    m.holder = holder.substr(0, 16);
    m.start = j.start;
    m.runs = r.runs;
    if (moviehead + m.runs.size() > size_t(moviemax)) {
      std::fprintf(stderr, "groxsolve: %s: the win is too long for a movie\n", argv[1]);
      continue;
    }
    const std::string out = formatmovietext(m);
    FILE* f = std::fopen(argv[2], "w");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f)) {
      std::fprintf(stderr, "groxsolve: cannot write %s\n", argv[2]);
      return 3;
    }
    std::printf("%s: won in %d ticks, score %d, start %d\n", argv[1], r.ticks, r.total, j.start);
    return 0;
  }
  return 1;
}
