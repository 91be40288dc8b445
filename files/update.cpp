// Bringing the home's copy of the levels up to date with a newer library.
//
// "levels.origin" beside the levels records, a line a level in the name file's form without
// names, the checksum of each level of the library the copy came from. A level whose record
// still has that checksum is the library's and takes the library's new version; any other is
// the player's work and stays. A home from before the record takes its name file instead: it
// began as the library's, and its lines keep the checksums they were copied with.
#include "files/files.h"
#include "files/fileslocal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int toplevel = maxresources / 2;   // levels 1..256 have both records
constexpr int recbytes = 180;                // a packed level record
constexpr int resmax = 65536;                // bytes of one record copied; a longer one is refused
constexpr const char* originfile = "levels.origin";
constexpr const char* backup = ".old";       // ".bak" is what start-up puts back after a crash
constexpr const char* keptone = "level of yours kept in place of a new version";
constexpr const char* keptmany = "levels of yours kept in place of new versions";
constexpr int movesshown = 4;                // moves named in the line; the rest are counted

// The levels of one file: level n's record checksum while has[n], and whether it has a movie.
struct levelset {
  std::array<uint32_t, toplevel + 1> sum{};
  std::array<bool, toplevel + 1> has{};
  std::array<bool, toplevel + 1> movie{};
  int top = 0;   // the highest level held
};

void readlevels(int fd, levelset& s) {
  std::array<uint8_t, recbytes> rec{};
  std::array<uint8_t, 1> probe{};
  for (int n = 1; n <= toplevel; ++n) {
    if (readresource(fd, 2 * n - 2, rec.data(), recbytes) != recbytes) continue;
    s.has[size_t(n)] = true;
    s.sum[size_t(n)] = levelsum(rec.data());
    s.movie[size_t(n)] = readresource(fd, 2 * n - 1, probe.data(), 1) > 0;
    s.top = n;
  }
}

// The level lines of a name file (the first line of each level counts) into s; false when
// the file cannot be read.
bool readsums(const char* path, levelset& s) {
  return readnamelines(path, [](void* ctx, const char*, int, const levelname* e) {
    levelset& to = *static_cast<levelset*>(ctx);
    if (!e || e->level < 1 || e->level > toplevel || to.has[size_t(e->level)]) return;
    to.has[size_t(e->level)] = true;
    to.sum[size_t(e->level)] = e->sum;
    to.top = std::max(to.top, e->level);
  }, &s) == 0;
}

// A name file's lines as they are, each with its level (0 for a line of another kind).
struct nameline {
  std::string text;
  levelname e;
};
std::vector<nameline> readlines(const char* path, bool& there) {
  std::vector<nameline> lines;
  there = readnamelines(path, [](void* ctx, const char* line, int len, const levelname* e) {
    nameline l{std::string(line, size_t(len)), e ? *e : levelname{}};
    static_cast<std::vector<nameline>*>(ctx)->push_back(l);
  }, &lines) == 0;
  return lines;
}

// The line of level n with checksum sum (any level when n is 0, any checksum when exact is
// false) among lines; null when none.
const levelname* findline(const std::vector<nameline>& lines, int n, uint32_t sum, bool exact = true) {
  for (const nameline& l : lines)
    if (l.e.level > 0 && (n == 0 || l.e.level == n)) {
      if (!exact || l.e.sum == sum) return &l.e;
      if (n != 0) return nullptr;   // the first line of a level counts
    }
  return nullptr;
}

bool same(const levelset& a, const levelset& b) {
  for (int n = 1; n <= toplevel; ++n)
    if (a.has[size_t(n)] != b.has[size_t(n)] || (a.has[size_t(n)] && a.sum[size_t(n)] != b.sum[size_t(n)]))
      return false;
  return true;
}

// What each level becomes: 0 stays as it is, fromlibrary the library's, n > 0 the home's level n.
constexpr int fromlibrary = -1;

struct plan {
  std::array<int, toplevel + 1> src{};
  int added = 0, replaced = 0, kept = 0, moved = 0;
  std::array<std::array<int, 2>, movesshown> moves{};
};

// The rules, level by level: a level the library gave and the player never changed takes the
// new version; one the player changed stays; a new library level is added, and the player's
// own level in its place moves to the first free number after the library. False when no
// number is free for a level that must move.
bool makeplan(const levelset& lib, const levelset& home, const levelset& origin, const std::array<bool, toplevel + 1>& vouched,
              int oldtop, plan& p) {
  int next = lib.top + 1;
  for (int m = 1; m <= lib.top; ++m) {
    const size_t i = size_t(m);
    if (!lib.has[i] || (home.has[i] && home.sum[i] == lib.sum[i])) continue;
    if (!home.has[i]) {
      // a level the player removed is not put back while the library's is the one removed
      if (origin.has[i] && origin.sum[i] == lib.sum[i]) continue;
      p.src[i] = fromlibrary;
      ++p.added;
      continue;
    }
    if (origin.has[i] && home.sum[i] == origin.sum[i] && vouched[i]) {
      p.src[i] = fromlibrary;
      ++p.replaced;
    } else if (oldtop ? m <= oldtop : origin.has[i]) {   // a number the library had: changed by the player
      if (!origin.has[i] || origin.sum[i] != lib.sum[i]) ++p.kept;   // a new version not taken
    } else {
      while (next <= toplevel && (home.has[size_t(next)] || p.src[size_t(next)] != 0)) ++next;
      if (next > toplevel) return false;
      p.src[size_t(next)] = m;
      p.src[i] = fromlibrary;
      ++p.added;
      if (p.moved < movesshown) p.moves[size_t(p.moved)] = {m, next};
      ++p.moved;
    }
  }
  return true;
}

// The records of one change, read from fd into the arena (offsets into it until every read is done).
struct pending {
  int n;
  size_t at;
  int len;
};

bool take(int fd, int from, int to, std::vector<uint8_t>& arena, std::vector<pending>& out) {
  const size_t at = arena.size();
  arena.resize(at + resmax + 1);
  const int got = fd < 0 ? 0 : readresource(fd, from, arena.data() + at, resmax + 1);
  if (got < 0 || got > resmax) return false;
  arena.resize(at + size_t(got));
  out.push_back({to, at, got});
  return true;
}

void say(std::array<char, 1024>& line, const char* fmt, const char* a, const char* b = "") {
  std::snprintf(line.data(), line.size(), fmt, a, b);
}

// one part of the line that says what was done: ", 3 new levels added"
void addpart(std::string& s, int count, const char* one, const char* many) {
  if (count == 0) return;
  s += s.empty() ? ": " : ", ";
  s += std::to_string(count) + " " + (count == 1 ? one : many);
}

// The record of the library the levels now come from; one that cannot be written leaves the
// next start to judge by the name file again, as before.
void writerecord(const char* path, const levelset& lib) {
  std::string text;
  for (int n = 1; n <= lib.top; ++n) {
    if (!lib.has[size_t(n)]) continue;
    levelname e;
    setlevelname(e, n, lib.sum[size_t(n)], "", "");
    std::array<char, 64> l{};
    if (formatlevelname(e, l.data(), int(l.size())) > 0) text += l.data();
  }
  writewhole(path, reinterpret_cast<const uint8_t*>(text.data()), int(text.size()), 0600);
}

struct filelocks {
  filelock levels, names;
  ~filelocks() {
    lockclose(names);
    lockclose(levels);
  }
};

}  // namespace

int updatelevels(std::array<char, 1024>& line) {
  line[0] = 0;
  pathname libpath, origpath, namespath, libnames;
  const char* slash = std::strrchr(resourcename.data(), '/');
  const int dirlen = slash ? int(slash - resourcename.data()) : 1;
  if (!joinpath(libpath.data(), libname.data(), "levels.gxl") ||
      !joinpath(libnames.data(), libname.data(), "levels.names") ||
      !namesbeside(namespath.data(), resourcename.data()) ||
      std::snprintf(origpath.data(), origpath.size(), "%.*s/%s", dirlen, slash ? resourcename.data() : ".",
                    originfile) >= int(origpath.size()))
    return 0;
  levelset lib, home, origin;
  const int libfd = openregular(libpath.data());
  if (libfd < 0) {
    say(line, "No library to bring the levels up to date with: %s %s", libpath.data(), openproblem(libfd));
    return 0;
  }
  readlevels(libfd, lib);
  const bool fromnames = !readsums(origpath.data(), origin);
  if (!fromnames && same(origin, lib)) {
    close(libfd);
    say(line, "%s is up to date with the library %s", resourcename.data(), libpath.data());
    return 0;
  }

  // from here to the last write no other writer of the levels or their names comes between
  filelocks locks;
  if (const int fault = lockopen(locks.levels, resourcename.data())) {
    close(libfd);
    if (fault == -1) return 0;   // no levels of the home's own to bring up to date
    say(line, "Levels not brought up to date with the library: %s", resourcefault(fault));
    return -1;
  }
  if (const int fault = checkresources()) {
    close(libfd);
    say(line, "Levels not brought up to date with the library: %s", resourcefault(fault));
    return -1;
  }
  const bool namesthere = lockopen(locks.names, namespath.data()) == 0;
  readlevels(locks.levels.fd, home);

  bool libthere = false, homethere = false;
  const std::vector<nameline> libl = readlines(libnames.data(), libthere);
  const std::vector<nameline> homel = namesthere ? readlines(namespath.data(), homethere) : std::vector<nameline>{};
  std::array<bool, toplevel + 1> vouched{};
  vouched.fill(true);
  int oldtop = 0;   // from the name file: the last level the library's own, so the numbers it had
  if (fromnames) {
    for (const nameline& l : homel)
      if (l.e.level >= 1 && l.e.level <= toplevel && !origin.has[size_t(l.e.level)]) {
        origin.has[size_t(l.e.level)] = true;
        origin.sum[size_t(l.e.level)] = l.e.sum;
      }
    // The name file holds the lines groxtool import wrote with a level of the player's too: a
    // line counts as the library's only while the library still has that level somewhere, or
    // names the number alike, and the level kept a game (an import drops it).
    for (int n = 1; n <= toplevel; ++n) {
      const size_t i = size_t(n);
      bool known = false;
      for (int k = 1; k <= toplevel && !known; ++k) known = lib.has[size_t(k)] && lib.sum[size_t(k)] == home.sum[i];
      const levelname* mine = findline(homel, n, home.sum[i]);
      const levelname* theirs = findline(libl, n, 0, false);
      if (!known && mine && theirs) known = std::strcmp(mine->name.data(), theirs->name.data()) == 0;
      vouched[i] = known && (home.movie[i] || !lib.movie[i]);
      if (vouched[i] && home.has[i] && origin.has[i] && origin.sum[i] == home.sum[i]) oldtop = n;
    }
  }
  if (fromnames && !oldtop) {
    // nothing tells where these levels came from (no level is the library's): none is judged
    close(libfd);
    say(line, "%s is up to date with the library %s", resourcename.data(), libpath.data());
    return 0;
  }

  plan p;
  if (!makeplan(lib, home, origin, vouched, oldtop, p)) {
    close(libfd);
    say(line, "Levels not brought up to date with the library: %s", "no free level number for your own levels");
    return -1;
  }

  std::vector<uint8_t> arena;
  std::vector<pending> edits;
  bool read = true;
  for (int k = 1; k <= toplevel && read; ++k) {
    const int src = p.src[size_t(k)];
    if (src == 0) continue;
    if (src > 0) {
      read = take(locks.levels.fd, 2 * src - 2, 2 * k - 2, arena, edits) &&
             take(locks.levels.fd, 2 * src - 1, 2 * k - 1, arena, edits);
      continue;
    }
    // the player's best game of this very level, wherever it was, stays its game
    int best = 0;
    for (int n = 1; n <= toplevel && !best; ++n)
      if (home.has[size_t(n)] && home.movie[size_t(n)] && home.sum[size_t(n)] == lib.sum[size_t(k)]) best = n;
    read = take(libfd, 2 * k - 2, 2 * k - 2, arena, edits) &&
           (best ? take(locks.levels.fd, 2 * best - 1, 2 * k - 1, arena, edits)
                 : take(libfd, 2 * k - 1, 2 * k - 1, arena, edits));
  }
  close(libfd);
  if (!read) {
    say(line, "Levels not brought up to date with the library: a level cannot be read from %s or %s",
        libpath.data(), resourcename.data());
    return -1;
  }

  const auto writeorigin = [&] { writerecord(origpath.data(), lib); };
  if (edits.empty()) {
    writeorigin();
    if (!p.kept) {
      say(line, "%s is up to date with the library %s", resourcename.data(), libpath.data());
      return 0;
    }
    std::string what;
    addpart(what, p.kept, keptone, keptmany);
    std::snprintf(line.data(), line.size(), "Levels checked against the library%s", what.c_str());
    return 1;
  }

  // the names: each level keeps the line of its record, wherever the level went
  std::array<const levelname*, toplevel + 1> chosen{};
  for (int k = 1; k <= toplevel; ++k) {
    const int src = p.src[size_t(k)];
    const levelname* e = nullptr;
    if (src == fromlibrary) {
      const uint32_t sum = lib.sum[size_t(k)];
      e = findline(libl, k, sum);
      if (!e) e = findline(homel, 0, sum);
    } else if (src > 0) {
      const uint32_t sum = home.sum[size_t(src)];
      e = findline(homel, src, sum);
      if (!e) e = findline(homel, 0, sum);
      if (!e) e = findline(libl, 0, sum);
    } else if (home.has[size_t(k)]) {
      e = findline(homel, k, 0, false);
      if (!e) e = findline(libl, k, home.sum[size_t(k)]);
    }
    chosen[size_t(k)] = e;
  }
  // in the order of the library's file (its other lines where they stand), each level in its place
  std::string names;
  std::array<bool, toplevel + 1> done{};
  const auto put = [&](int k) {
    done[size_t(k)] = true;
    if (!chosen[size_t(k)]) return;
    levelname e = *chosen[size_t(k)];
    e.level = k;
    std::array<char, 256> text{};
    if (formatlevelname(e, text.data(), int(text.size())) > 0) names += text.data();
  };
  int upto = 1;
  for (const nameline& l : libthere ? libl : homel) {
    if (l.e.level < 1) {
      names += l.text + "\n";
      continue;
    }
    if (l.e.level > toplevel) continue;
    for (; upto <= l.e.level; ++upto)
      if (!done[size_t(upto)]) put(upto);
  }
  for (; upto <= toplevel; ++upto)
    if (!done[size_t(upto)]) put(upto);

  // the old files kept beside, then the levels in one replace, their names, and the record
  pathname oldlevels, oldnames;
  if (std::snprintf(oldlevels.data(), oldlevels.size(), "%s%s", resourcename.data(), backup) >= int(oldlevels.size()) ||
      std::snprintf(oldnames.data(), oldnames.size(), "%s%s", namespath.data(), backup) >= int(oldnames.size()) ||
      dupfile(resourcename.data(), oldlevels.data()) != 0 ||
      (homethere && dupfile(namespath.data(), oldnames.data()) != 0)) {
    say(line, "Levels not brought up to date with the library: cannot keep the old levels in %s: %s",
        oldlevels.data(), std::strerror(errno));
    return -1;
  }
  std::vector<resedit> changes;
  for (const pending& e : edits) changes.push_back({e.n, e.len ? arena.data() + e.at : nullptr, e.len});
  if (const int fault = putresourcesheld(locks.levels, changes.data(), int(changes.size()))) {
    say(line, "Levels not brought up to date with the library: %s", resourcefault(fault));
    return -1;
  }
  const bool named = writewhole(namespath.data(), reinterpret_cast<const uint8_t*>(names.data()),
                                int(names.size()), 0600) == 0;
  writeorigin();

  std::string what;
  addpart(what, p.added, "new level added", "new levels added");
  addpart(what, p.replaced, "level replaced by its new version", "levels replaced by their new versions");
  addpart(what, p.kept, keptone, keptmany);
  addpart(what, p.moved, "level of yours moved", "levels of yours moved");
  for (int k = 0; k < std::min(p.moved, movesshown); ++k)
    what += (k ? ", " : " (") + std::to_string(p.moves[size_t(k)][0]) + " to " + std::to_string(p.moves[size_t(k)][1]);
  if (p.moved) what += p.moved > movesshown ? ", ...)" : ")";
  if (!named) what += "; their names could not be written";
  std::snprintf(line.data(), line.size(), "Levels brought up to date with the library%s; the old levels are in %s",
                what.c_str(), oldlevels.data());
  return 1;
}
