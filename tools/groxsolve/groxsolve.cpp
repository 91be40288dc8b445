// groxsolve: finds a game that wins a level text with the game's own solver (solvelevel) and
// writes it as a movie text that groxtool compiles.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/grox.h"
#include "edit/edit.h"
#include "tools/groxtool/levtext.h"

namespace {

// Warns of gold the hero can never reach and of gold with no way out from it; false then.
bool checkreach(const char* name, const grid& g) {
  reachreport r;
  reachlevel(g, r);
  if (std::getenv("GROXSOLVE_REACH"))  // shows the cells the hero can reach
    for (int row = 1; row <= 15; ++row) {
      // Rows 1 to 15 and columns 2 to 25 are the cells shown; the remainder by 12 folds higher
      // cell codes onto the first twelve characters.
      for (int c = 2; c <= 25; ++c)
        std::fputc(r.seen[gridw * row + c] ? 'o' : cellchars[g[gridw * row + c] % 12], stderr);
      std::fputc('\n', stderr);
    }
  // Columns are printed from 1, so grid column 2 is reported as column 1; rows need no shift.
  for (int i = 0; i < gridsize; ++i)
    if (r.cut[i])
      std::fprintf(stderr, "groxsolve: %s: gold at row %d column %d cannot be reached\n", name, i / gridw,
                   i % gridw - 1);
  for (int i = 0; i < gridsize; ++i)
    if (r.stuck[i])
      std::fprintf(stderr, "groxsolve: %s: from the gold at row %d column %d there is no way out\n", name,
                   i / gridw, i % gridw - 1);
  return r.cutcount == 0 && r.stuckcount == 0;
}

// Carries the level's file name through the solver's untyped data pointer to showfail.
struct context {
  const char* name;
};

void showstep(const solvestep& s, void*) {
  if (std::getenv("GROXSOLVE_TRACE"))  // the search's progress, for level makers
    std::fprintf(stderr, "depth %d: %d states, best rank %ld, gold %d, hero row %d column %d\n", s.depth,
                 s.states, s.rank, s.gold, s.herocell / gridw, s.herocell % gridw - 1);
}

// Any reason other than solvetoolong is reported as no win from that start value.
void showfail(int start, int why, void* data) {
  const char* name = static_cast<context*>(data)->name;
  if (why == solvetoolong) std::fprintf(stderr, "groxsolve: %s: the win is too long for a movie\n", name);
  else std::fprintf(stderr, "groxsolve: %s: no win found with start %d\n", name, start);
}

}  // namespace

// Exit status: 0 for a movie written, 1 for a level that fails the checks, lacks an exit or is not
// won, 2 for wrong usage, 3 for a file that cannot be read or written, 4 for gold that is cut off
// or leaves no way out.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: groxsolve LEVEL.txt OUT.movie [--start R] [--beam K] [--holder NAME]\n");
    return 2;
  }
  int start = -1, beam = 400;
  std::string holder = "groxer team";
  // Options come in pairs of name and value: a last option without a value is ignored, and an
  // unknown one is skipped together with its value.
  for (int i = 3; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--start")) start = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--beam")) beam = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--holder")) holder = argv[i + 1];
  }
  std::string why;
  const std::string text = readwholefile(argv[1], why);
  leveltext lt;
  // A failure to read and a fault in the text both end up in err, so one test covers the two.
  const std::string err = why.empty() ? readleveltext(text, lt) : "cannot read: " + why;
  if (!err.empty()) {
    std::fprintf(stderr, "groxsolve: %s: %s\n", argv[1], err.c_str());
    return 3;
  }
  maketables();
  // checks takes no argument, so the level has to be in the global levelbuff before it is called.
  levelbuff = lt.g;
  if (const char* bad = checks()) {
    std::fprintf(stderr, "groxsolve: %s: %s\n", argv[1], bad);
    return 1;
  }
  bool exit = false;
  // An escape ladder in row 1 counts as a way out just as a plain ladder does.
  for (int c = 2; c <= 25; ++c) exit |= lt.g[gridw + c] == cladder || lt.g[gridw + c] == cescape;
  if (!exit) {
    std::fprintf(stderr, "groxsolve: %s: no ladder in the top row, so no way out\n", argv[1]);
    return 1;
  }
  if (!checkreach(argv[1], lt.g)) return 4;
  // The watch holds only a pointer to ctx, so ctx must live until solvelevel returns.
  context ctx{argv[1]};
  solvewatch w;
  w.each = showstep;
  w.failed = showfail;
  w.data = &ctx;
  solvegame found;
  if (!solvelevel(lt.g, start, beam, found, w)) return 1;
  movietext m;
  m.score = found.score;
  m.holder = holder.substr(0, 16);
  m.start = found.start;
  // Only the first runlen bytes of found.runs belong to the game.
  m.runs.assign(found.runs.begin(), found.runs.begin() + found.runlen);
  const std::string out = formatmovietext(m);
  FILE* f = std::fopen(argv[2], "w");
  // fclose is part of the test because buffered bytes may fail to reach the disk only then.
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f)) {
    std::fprintf(stderr, "groxsolve: cannot write %s\n", argv[2]);
    return 3;
  }
  std::printf("%s: won in %d ticks, score %d, start %d\n", argv[1], found.ticks, found.score, found.start);
  return 0;
}
