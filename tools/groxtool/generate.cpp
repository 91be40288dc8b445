// groxtool generate: new levels from a seed, each with a winning game found by the route
// finder, compiled into a library of their own with its name file beside it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/grox.h"
#include "tools/groxgen/groxgen.h"
#include "tools/groxtool/groxtool.h"
#include "tools/groxtool/levtext.h"

namespace {

// The command line becomes one generation request, and an existing library's grids and names are
// loaded into it before generatelevels runs. Each level made is written to a scratch directory as
// a level text and a movie text with the same base name, and compileverb, called as if from the
// command line, builds OUT.gxl from them. So compile's own checks, such as each movie winning with
// its stated score, hold for generated levels too. The scratch files go whatever compile returned,
// and its status becomes the verb's.
constexpr const char* generateusage =
    "usage: groxtool generate --seed N [--difficulty D] [--theme NAME] [--count K] [--levels FILE] [--cores N] "
    "OUT.gxl";
constexpr int mostlevels = 99;   // a batch, well inside a library

// a whole number lowest..highest from text; -1 when it is not one
long numberarg(const char* text, long lowest, long highest) {
  // The caller passes null when an option is the last word, so a missing value is refused like a
  // bad one.
  if (!text || !*text) return -1;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // A non-zero *end refuses trailing text, so "12x" gives -1 and not 12; errno catches a number
  // too large for long. The sign test also refuses "+5" and "-0", which strtol would take.
  return *end || errno || v < lowest || v > highest || text[0] == '-' || text[0] == '+' ? -1 : v;
}

// the levels and names of the library to be unlike: the one named, or the installed one
bool readlibrary(const char* path, generation& p) {
  // Declared outside the branch because path points into its characters until useresourcefile has
  // used them.
  std::string lib;
  if (!path) {
    findlib();
    lib = std::string(libname.data()) + "/levels.gxl";
    path = lib.c_str();
  }
  if (!useresourcefile(path)) return false;
  // Each level has two records, its grid and its movie, so maxresources / 2 is the highest number.
  // Reading ends at the first number that does not load.
  for (int n = 1; n <= maxresources / 2 && loadlevel(n); ++n) {
    p.library.push_back(levelbuff);
    std::array<uint8_t, levelrecsize> rec{};
    // Names are looked up by the checksum of the packed record, so the grid has to be packed again
    // before getlevelname can be asked.
    packlevel(levelbuff, rec.data());
    levelname e;
    if (getlevelname(n, levelsum(rec.data()), e)) p.taken.emplace_back(e.name.data());
  }
  return true;
}

// data is the address of the request's count, set in generateverb. The lines go to standard error,
// which keeps standard output to the table of levels.
void showprogress(int done, void* data) {
  std::fprintf(stderr, "groxtool generate: %d of %d levels made\n", done, *static_cast<int*>(data));
}

bool writetext(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose comes first in the test so that the file is closed even after a short write; it also
  // reports buffered text that could not be written out.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int generateverb(int argc, char** argv) {
  generation p;
  p.cores = machinecores();
  const char* levels = nullptr;
  const char* out = nullptr;
  bool seeded = false;
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    long n = 0;
    // The range test is part of the condition, so an option with a bad or missing value matches no
    // branch and ends at the usage message.
    if (!std::strcmp(a, "--seed") && (n = numberarg(v, 0, 0xffffffffL)) >= 0) {
      p.seed = uint32_t(n);
      seeded = true;
    } else if (!std::strcmp(a, "--difficulty") && (n = numberarg(v, 0, 100)) >= 0) {
      p.difficulty = int(n);
    } else if (!std::strcmp(a, "--count") && (n = numberarg(v, 1, mostlevels)) >= 0) {
      p.count = int(n);
    } else if (!std::strcmp(a, "--cores") && (n = numberarg(v, 1, 1024)) >= 0) {
      p.cores = int(n);
    } else if (!std::strcmp(a, "--theme") && v) {
      p.theme = themenumber(v);
      if (p.theme < 0) {
        std::string all;
        for (const char* t : themes) all += std::string(all.empty() ? "" : ", ") + t;
        std::fprintf(stderr, "groxtool generate: no theme \"%s\"; the themes are %s\n", printable(v).c_str(), all.c_str());
        return exitusage;
      }
    } else if (!std::strcmp(a, "--levels") && v) {
      levels = v;
    } else if (a[0] != '-' && !out) {
      out = a;
      // Skips the extra step at the foot of the loop, which passes over an option's value; OUT.gxl
      // has none.
      continue;
    } else {
      std::fprintf(stderr, "%s\n", generateusage);
      return exitusage;
    }
    ++i;
  }
  if (!seeded || !out) {
    std::fprintf(stderr, "%s\n", generateusage);
    return exitusage;
  }
  corereset();
  worldreset();
  if (!readlibrary(levels, p)) return exitfail;
  p.progress = showprogress;
  p.data = &p.count;
  std::vector<generated> made;
  std::string why;
  if (!generatelevels(p, made, why)) {
    std::fprintf(stderr, "groxtool generate: %s; nothing written\n", why.c_str());
    return 1;
  }
  // the level and movie texts in a scratch directory, compiled as the default library is
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/groxtool-generate-XXXXXX";
  // mkdtemp replaces the X's in place, so from here dir holds the real name of the directory.
  if (!mkdtemp(dir.data())) return cannotwrite("generate", dir.c_str());
  std::vector<std::string> texts;
  bool ok = true;
  for (size_t k = 0; k < made.size() && ok; ++k) {
    const generated& g = made[k];
    char base[32];
    std::snprintf(base, sizeof base, "/%03zu", k + 1);
    movietext m;
    // compile replays the movie and fails unless its total equals this score.
    m.score = g.movie.total;
    m.holder = "groxer generator";
    m.start = g.start;
    m.runs = g.movie.runs;
    // Recorded before the write, so that the cleanup below also removes a file left half written.
    texts.push_back(dir + base + ".txt");
    ok = writetext(texts.back(), formatleveltext(g.g, g.name, g.hint)) &&
         writetext(dir + base + ".movie", formatmovietext(m));
    std::printf("%03zu  difficulty %3d  agents %2d %2d %2d of 24  shortest %5d ticks  %s\n", k + 1, g.m.difficulty,
                g.m.wins[0], g.m.wins[1], g.m.wins[2], g.m.shortest, g.name.c_str());
  }
  std::vector<char*> args;
  // Laid out as compile expects its arguments: the output first, then the texts, whose order gives
  // the level numbers. texts must not grow after this, as args points into its strings.
  args.push_back(const_cast<char*>(out));
  for (std::string& t : texts) args.push_back(t.data());
  const int status = ok ? compileverb(int(args.size()), args.data()) : cannotwrite("generate", dir.c_str());
  for (size_t k = 0; k < texts.size(); ++k) {
    unlink(texts[k].c_str());
    // Cutting the four characters of ".txt" turns 001.txt into 001.movie.
    unlink((texts[k].substr(0, texts[k].size() - 4) + ".movie").c_str());
  }
  // rmdir takes only an empty directory, so it has to follow the unlinks.
  rmdir(dir.c_str());
  return status;
}
