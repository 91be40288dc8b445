// groxtool's level verbs: list, show, export, import, verify and compile.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/grox.h"
#include "edit/edit.h"
#include "tools/groxgen/groxgen.h"
#include "tools/groxtool/figures.h"
#include "tools/groxtool/groxtool.h"
#include "tools/groxtool/levtext.h"

namespace {

constexpr int maxlevel = maxresources / 2;   // levels 1..256 have both records

}  // namespace

bool parseargs(const char* name, const char* use, int argc, char** argv, size_t want, args& a) {
  for (int i = 0; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--levels")) {
      if (i + 1 >= argc) break;
      a.levels = argv[++i];
    } else if (!std::strcmp(argv[i], "--force")) {
      a.force = true;
    } else if (argv[i][0] == '-' && argv[i][1]) {
      std::fprintf(stderr, "groxtool %s: unknown option \"%s\"\n", name, argv[i]);
      std::fprintf(stderr, "usage: groxtool %s %s\n", name, use);
      return false;
    } else {
      a.words.push_back(argv[i]);
    }
  }
  if (a.words.size() != want || (argc > 0 && !std::strcmp(argv[argc - 1], "--levels"))) {
    std::fprintf(stderr, "usage: groxtool %s %s\n", name, use);
    return false;
  }
  return true;
}

int levelarg(const char* verbname, const char* text, int lowest) {
  const int n = parselevel(text);
  if (n < lowest || n > maxlevel) {
    std::fprintf(stderr, "groxtool %s: \"%s\" is not a level number %d to %d\n", verbname, text, lowest, maxlevel);
    return -1;
  }
  return n;
}

bool haslevel(int n) {
  std::array<uint8_t, levelrecsize + 1> rec{};
  return getresource(2 * n - 2, rec.data(), levelrecsize + 1) >= levelrecsize;
}

namespace {

// the best score and holder of level n; false when it has no movie
bool bestof(int n, int32_t& best, std::string& holder) {
  std::array<uint8_t, moviehead> head{};
  const int got = getresource(2 * n - 1, head.data(), moviehead);
  if (got <= 0) return false;
  moviehdr h;
  readmoviehdr(head.data(), got, h);
  best = h.score;
  holder.assign(h.name.data(), strnlen(h.name.data(), h.name.size()));
  return true;
}

}  // namespace

bool nameof(int n, levelname& e) {
  std::array<uint8_t, levelrecsize> rec{};
  if (getresource(2 * n - 2, rec.data(), levelrecsize) < levelrecsize) return false;
  return getlevelname(n, levelsum(rec.data()), e) != 0;
}

// The set that holds level n among the sets of the name file; nullptr when none does.
const setrecord* setof(int n) {
  static std::array<setrecord, maxsets> sets;
  static int count = -1;
  if (count < 0) count = getlevelsets(sets);
  for (int i = 0; i < count; ++i)
    if (n >= sets[size_t(i)].first && n <= sets[size_t(i)].last) return &sets[size_t(i)];
  return nullptr;
}

// The sets file of compile: a line a set, "FIRST-LAST Title: introduction" (lines starting with
// ";" and blank lines skipped), as the name file's set lines; "" or what is wrong.
std::string readsets(const char* path, std::string& lines) {
  std::string why;
  const std::string text = readwholefile(path, why);
  if (!why.empty()) return std::string("cannot read ") + path + ": " + why;
  size_t at = 0;
  for (int number = 1; at < text.size(); ++number) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    int first = -1, last = -1, used = 0;
    const size_t colon = line.find(": ");
    if (std::sscanf(line.c_str(), "%d-%d %n", &first, &last, &used) != 2 || used == 0 || first < 0 ||
        last < first || last > maxlevel || colon == std::string::npos || size_t(used) >= colon)
      return std::string(path) + ": line " + std::to_string(number) + " is not \"FIRST-LAST Title: introduction\"";
    setrecord set;
    setlevelset(set, first, last, line.substr(size_t(used), colon - size_t(used)).c_str(), line.substr(colon + 2).c_str());
    std::array<char, 256> out{};
    if (formatlevelset(set, out.data(), int(out.size())) < 0) return std::string(path) + ": line " + std::to_string(number) + " is too long";
    lines += out.data();
  }
  return "";
}

namespace {

// writes level g as level n and drops its movie in one replace, as the level editor does;
// 0 or a message
const char* storelevel(const grid& g, int n) {
  std::array<uint8_t, levelrecsize> rec{};
  packlevel(g, rec.data());
  const std::array<resedit, 2> change = {{{2 * n - 2, rec.data(), levelrecsize}, {2 * n - 1, nullptr, 0}}};
  const int fault = putresources(change.data(), int(change.size()));
  return fault ? resourcefault(fault) : nullptr;
}

// Copies the whole file at path to fd: false (errno says why) when a read or write fails.
bool copyinto(const char* path, int fd) {
  const int in = openregular(path);
  if (in < 0) return false;
  std::array<char, 65536> buf;
  bool ok = true;
  for (;;) {
    const ssize_t got = read(in, buf.data(), buf.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < got;) {
      const ssize_t put = write(fd, buf.data() + done, size_t(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) ok = false;
      else done += put;
    }
    if (!ok) break;
  }
  const int e = errno;
  close(in);
  errno = e;
  return ok;
}

}  // namespace

int listverb(int argc, char** argv) {
  args a;
  if (!parseargs("list", "[--levels FILE]", argc, argv, 0, a)) return exitusage;
  corereset();
  worldreset();
  findlib();  // the library, for the name file of a home that has none of its own yet
  if (!useresourcefile(a.levels)) return exitfail;
  // the difficulty of every level with a game that wins it (those the difficulty file beside it
  // or beside the library knows are not played again)
  std::vector<grid> grids;
  std::vector<int> given, which(maxlevel + 1, -1);
  for (int n = 1; n <= maxlevel; ++n) {
    levelfigures f;
    if (!haslevel(n) || !measurelevel(n, f)) continue;   // a stored game that no longer wins has no difficulty
    loadlevel(n);   // the level as stored, not as the replay left it
    which[size_t(n)] = int(grids.size());
    grids.push_back(levelbuff);
    given.push_back(f.ticks);
  }
  const std::vector<int> difficulties = difficultiesof(grids, given, 0);
  int count = 0;
  const setrecord* group = nullptr;
  for (int n = 1; n <= maxlevel; ++n) {
    if (!haslevel(n)) continue;
    if (!count) std::printf("level  solved  best score  difficulty  holder            name\n");
    ++count;
    // each set's levels under its title and introduction
    if (const setrecord* set = setof(n); set != group) {
      group = set;
      if (set) std::printf("-- %s: %s\n", printable(set->title.data()).c_str(), printable(set->intro.data()).c_str());
      else std::printf("-- own levels\n");
    }
    int32_t best = 0;
    std::string holder;
    levelname e;
    const char* name = nameof(n, e) ? e.name.data() : "";
    if (!bestof(n, best, holder)) {
      if (*name)
        std::printf("%04d   no%48s%s\n", n, "", printable(name).c_str());  // under the name column
      else
        std::printf("%04d   no\n", n);
      continue;
    }
    const int k = which[size_t(n)];
    const std::string difficulty = k >= 0 ? std::to_string(difficulties[size_t(k)]) : "-";
    // the name column only when the level has a name: the holder ends the line otherwise
    if (*name)
      std::printf("%04d   yes     %10d  %10s  %-16s  %s\n", n, best, difficulty.c_str(),
                  printable(holder).c_str(), printable(name).c_str());
    else
      std::printf("%04d   yes     %10d  %10s  %s\n", n, best, difficulty.c_str(), printable(holder).c_str());
  }
  if (!count) std::printf("%s holds no levels\n", resourcename.data());
  return reportdamage("list");
}

int showverb(int argc, char** argv) {
  args a;
  if (!parseargs("show", "N [--levels FILE]", argc, argv, 1, a)) return exitusage;
  const int n = levelarg("show", a.words[0], 0);  // 0: the built-in level
  if (n < 0) return exitusage;
  corereset();
  worldreset();
  if (!uselevel("show", a.levels, n)) return exitfail;
  int32_t best = 0;
  std::string holder;
  const bool solved = n > 0 && bestof(n, best, holder);  // level 0 is built in, with its own game
  loadlevel(n);
  std::printf("level %04d, %s", n, n == 0 ? "built in" : solved ? "solved" : "unsolved");
  if (solved) std::printf(", best score %d by %s", best, holder.empty() ? "(nobody)" : printable(holder).c_str());
  if (n > 0) {
    const setrecord* set = setof(n);
    std::printf("\nset: %s", set ? printable(set->title.data()).c_str() : "own levels");
  }
  std::printf("\n+------------------------+\n");
  std::array<int, 16> count{};
  for (int r = 1; r <= 15; ++r) {
    std::printf("|");
    for (int c = 2; c <= 25; ++c) {
      const uint8_t v = levelbuff[gridw * r + c];
      ++count[v & 15];
      std::printf("%c", v < cellchars.size() ? cellchars[v] : '?');
    }
    std::printf("|\n");
  }
  std::printf("+------------------------+\n");
  std::printf("gold %d, flashing gold %d, enemies %d, hidden enemies %d\n", count[cgold], count[cflash],
              count[cenemy], count[chidden]);
  std::printf(". empty  # brick  @ stone  H ladder  - rope  %% false brick  ^ escape ladder\n"
              "$ gold  E enemy  P player  & hidden enemy  * flashing gold\n");
  const char* bad = checks();
  if (bad) std::printf("not playable: %s\n", bad);
  return 0;
}

int exportverb(int argc, char** argv) {
  args a;
  if (!parseargs("export", "N [--levels FILE]", argc, argv, 1, a)) return exitusage;
  const int n = levelarg("export", a.words[0], 0);  // 0: the built-in level
  if (n < 0) return exitusage;
  corereset();
  worldreset();
  if (!uselevel("export", a.levels, n)) return exitfail;
  // the level's own name and hint while the name file has them for this very level
  char name[32];
  std::snprintf(name, sizeof name, "level %04d", n);
  findlib();
  levelname e;
  const bool named = n > 0 && nameof(n, e);
  const std::string text =
      formatleveltext(levelbuff, named ? e.name.data() : name, named ? e.hint.data() : "");
  // standard output redirected to a file or a device: a full disk shows at the write or close
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0 ||
      std::fclose(stdout) != 0)
    return cannotwrite("export", "standard output");
  return 0;
}

int importverb(int argc, char** argv) {
  args a;
  if (!parseargs("import", "N FILE [--levels FILE] [--force]", argc, argv, 2, a)) return exitusage;
  const int n = levelarg("import", a.words[0]);
  if (n < 0) return exitusage;
  std::string why;
  const std::string text = readwholefile(a.words[1], why);
  if (!why.empty()) {
    std::fprintf(stderr, "groxtool import: cannot read %s: %s\n", a.words[1], why.c_str());
    return exitfail;
  }
  leveltext lt;
  const std::string err = readleveltext(text, lt);
  if (!err.empty()) {
    std::fprintf(stderr, "groxtool import: %s: %s\n", a.words[1], err.c_str());
    return exitfail;
  }
  corereset();
  worldreset();
  levelbuff = lt.g;
  if (const char* bad = checks()) {
    std::fprintf(stderr, "groxtool import: %s: %s\n", a.words[1], bad);
    return exitfail;
  }
  if (!useresourcefile(a.levels)) return exitfail;
  // a taken number is overwritten only when asked, as the editor asks for Alt-W
  if (haslevel(n) && !a.force) {
    std::fprintf(stderr, "groxtool import: %s holds a level %d; --force overwrites it\n", resourcename.data(), n);
    return exitfail;
  }
  findlib();
  levelname old;
  const bool named = haslevel(n) && nameof(n, old);
  if (const char* warn = reachwarning(lt.g)) std::fprintf(stderr, "groxtool import: %s: %s\n", a.words[1], warn);
  if (const char* bad = storelevel(lt.g, n)) {
    std::fprintf(stderr, "groxtool import: %s: %s\n", resourcename.data(), bad);
    return exitfail;
  }
  std::printf("level %04d written to %s\n", n, resourcename.data());
  // the text's name and hint go into the name file beside the levels; a text without them
  // keeps the ones the level had
  levelname e;
  setlevelname(e, n, gridsum(lt.g), lt.name.empty() && named ? old.name.data() : lt.name.c_str(),
               lt.hint.empty() && named ? old.hint.data() : lt.hint.c_str());
  // the level is in; a name file that cannot be written only leaves the level without a name
  if (putlevelname(e)) {
    pathname names;
    namesbeside(names.data(), resourcename.data());
    std::fprintf(stderr, "groxtool import: could not write the name to %s\n", names.data());
  }
  return 0;
}

int verifyverb(int argc, char** argv) {
  args a;
  if (!parseargs("verify", "[--levels FILE]", argc, argv, 0, a)) return exitusage;
  corereset();
  worldreset();
  if (!useresourcefile(a.levels)) return exitfail;
  int movies = 0, bad = 0;
  for (int n = 1; n <= maxlevel; ++n) {
    int32_t best = 0;
    std::string holder;
    if (!bestof(n, best, holder)) continue;
    ++movies;
    playresult r;
    corereset();
    worldreset();
    if (!playstored(n, r)) {
      std::printf("level %04d: the movie cannot be played (no level, no hero or no input)\n", n);
      ++bad;
    } else if (!r.won) {
      std::printf("level %04d: the movie no longer wins (not won after %d ticks)\n", n, r.ticks);
      ++bad;
    } else if (r.caught) {
      std::printf("level %04d: the movie wins only after the hero was caught (tick %d)\n", n, r.ticks);
      ++bad;
    }
  }
  std::printf("%d of %d movies win their level\n", movies - bad, movies);
  if (const int damaged = reportdamage("verify")) return damaged;
  return bad ? 1 : 0;
}

// Builds a library from level texts, each with an optional movie text beside it (same name,
// ".movie"); every movie must win its level with exactly its stated score.
int compileverb(int argc, char** argv) {
  // --sets FILE after OUT.gxl: the sets of the levels, written into the name file first
  const char* setsfile = nullptr;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (i == 1 && !std::strcmp(argv[i], "--sets") && i + 1 < argc) setsfile = argv[++i];
    else rest.push_back(argv[i]);
  }
  argc = int(rest.size());
  argv = rest.data();
  if (argc < 2) {
    std::fprintf(stderr, "usage: groxtool compile OUT.gxl [--sets FILE] LEVEL.txt...\n");
    return exitusage;
  }
  if (argc - 1 > maxlevel) {
    std::fprintf(stderr, "groxtool compile: at most %d levels\n", maxlevel);
    return exitusage;
  }
  const std::string out = argv[0];
  corereset();
  worldreset();
  // built in a temporary beside the library it replaces, created exclusively, so that a name
  // planted there (a link to another file) is never written through; a device or a pipe is
  // written in place, from a library built in a scratch file of its own
  outfile o;
  if (out.size() >= resourcename.size() || outopen(o, out.c_str(), 0600) != 0) return cannotwrite("compile", out.c_str());
  const bool inplace = !o.t.name[0];
  tempout scratch;
  tempout& t = inplace ? scratch : o.t;
  if (inplace) {
    const char* dir = std::getenv("TMPDIR");
    const std::string base = std::string(dir && *dir ? dir : "/tmp") + "/groxtool-library";
    if (base.size() >= resourcename.size() || tempopen(scratch, base.c_str(), 0600) != 0) {
      const int e = errno;
      outdrop(o);
      errno = e;
      return cannotwrite("compile", base.c_str());
    }
  }
  if (std::strlen(t.name.data()) >= resourcename.size()) {
    std::fprintf(stderr, "groxtool compile: cannot write a new library beside %s\n", out.c_str());
    tempdrop(t);
    outdrop(o);
    return exitfail;
  }
  const bool begun = write(t.fd, "GROX\0\0\0\0", 8) == 8 && fsync(t.fd) == 0;
  close(t.fd);
  t.fd = -1;
  if (!inplace) o.fd = -1;   // the same descriptor
  const std::string tmp = t.name.data();
  auto fail = [&](const std::string& msg) {
    std::fprintf(stderr, "groxtool compile: %s\n", msg.c_str());
    tempdrop(t);
    outdrop(o);
    return exitfail;
  };
  if (!begun) return fail("cannot write " + tmp);
  resourcename.fill(0);
  std::strcpy(resourcename.data(), tmp.c_str());
  std::vector<int32_t> scores;
  std::vector<grid> grids;       // the levels, for the agents' difficulty
  std::vector<uint32_t> sums;
  std::vector<int> ticks;        // of each stored game; 0 none
  std::string names;  // the name file's lines, written beside the library: the sets first
  if (setsfile) {
    const std::string bad = readsets(setsfile, names);
    if (!bad.empty()) return fail(bad);
  }
  for (int k = 1; k < argc; ++k) {
    if (writesignal()) return fail("stopped by a signal; nothing written");
    const int n = k;
    std::string why;
    const std::string text = readwholefile(argv[k], why);
    if (!why.empty()) return fail(std::string("cannot read ") + argv[k] + ": " + why);
    leveltext lt;
    std::string err = readleveltext(text, lt);
    if (!err.empty()) return fail(std::string(argv[k]) + ": " + err);
    levelbuff = lt.g;
    if (const char* bad = checks()) return fail(std::string(argv[k]) + ": " + bad);
    if (const char* bad = storelevel(lt.g, n)) return fail(bad);
    grids.push_back(lt.g);
    sums.push_back(gridsum(lt.g));
    ticks.push_back(0);
    levelname e;
    setlevelname(e, n, gridsum(lt.g), lt.name.c_str(), lt.hint.c_str());
    std::array<char, 256> line{};
    if (formatlevelname(e, line.data(), int(line.size())) < 0) return fail(std::string(argv[k]) + ": name too long");
    names += line.data();
    std::string mpath = argv[k];
    const size_t dot = mpath.rfind('.');
    if (dot != std::string::npos && mpath.find('/', dot) == std::string::npos) mpath.resize(dot);
    mpath += ".movie";
    scores.push_back(-1);
    struct stat st;
    if (stat(mpath.c_str(), &st) != 0 && errno == ENOENT) continue;   // a level without a movie
    const std::string mtext = readwholefile(mpath.c_str(), why);
    if (!why.empty()) return fail("cannot read " + mpath + ": " + why);
    movietext m;
    err = readmovietext(mtext, m);
    if (!err.empty()) return fail(mpath + ": " + err);
    const std::vector<uint8_t> rec = movierecord(m);
    if (const int fault = putresource(2 * n - 1, rec.data(), int(rec.size())))
      return fail(std::string("could not write movie: ") + resourcefault(fault));
    scores.back() = m.score;
  }
  // every movie replays as the demo would and earns what it claims
  for (int n = 1; n < argc; ++n) {
    if (writesignal()) return fail("stopped by a signal; nothing written");
    if (scores[n - 1] < 0) continue;
    playresult r;
    corereset();
    worldreset();
    resourcename.fill(0);
    std::strcpy(resourcename.data(), tmp.c_str());
    if (!playstored(n, r) || !r.won || r.caught)
      return fail(std::string(argv[n]) + ": its movie does not win the level");
    if (r.total() != scores[n - 1])
      return fail(std::string(argv[n]) + ": its movie earns " + std::to_string(r.total()) + ", not " +
                  std::to_string(scores[n - 1]));
    ticks[size_t(n - 1)] = r.ticks;
  }
  // the agents' difficulty of every level, kept beside the library for list
  std::vector<agentmeasure> measures;
  measureall(grids, ticks, machinecores(), measures);
  std::vector<int> difficulty;
  for (const agentmeasure& m : measures) difficulty.push_back(m.difficulty);
  if (inplace) {
    if (!copyinto(tmp.c_str(), o.fd)) {
      const int e = errno;
      tempdrop(t);
      outdrop(o);
      errno = e;
      return cannotwrite("compile", out.c_str());
    }
    tempdrop(t);
    if (outclose(o)) return cannotwrite("compile", out.c_str());
    // a device or a pipe has no directory beside it for the names
    std::fprintf(stderr, "groxtool compile: %s is no regular file, so no %s goes beside it\n", out.c_str(),
                 "levels.names");
    std::fprintf(stderr, "%d levels written to %s\n", argc - 1, out.c_str());
    return 0;
  }
  chmod(tmp.c_str(), 0644);  // a shared library file, read by every player
  if (outclose(o)) return cannotwrite("compile", out.c_str());
  pathname namespath;
  if (!namesbeside(namespath.data(), out.c_str()) ||
      writewhole(namespath.data(), reinterpret_cast<const uint8_t*>(names.data()), int(names.size()), 0644))
    return cannotwrite("compile", namespath.data());
  if (writedifficulties(out.c_str(), sums, difficulty)) return cannotwrite("compile", "levels.difficulty");
  std::printf("%d levels written to %s\n", argc - 1, out.c_str());
  return 0;
}
