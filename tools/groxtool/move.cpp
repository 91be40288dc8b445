// groxtool move and delete: a level's number changes, or the level goes, with its stored game
// and its name, in one replace of the library under its lock.
#include <cstdio>
#include <cstring>

#include "core/grox.h"
#include "tools/groxtool/groxtool.h"

namespace {

// Writes the name line of level n (a line of no checksum when name is null: the old name then
// belongs to no record); false after a message.
bool putname(const char* verbname, int n, uint32_t sum, const levelname* name) {
  levelname e;
  // A null name gives checksum 0 and empty texts, which is how a number's line is cleared.
  setlevelname(e, n, name ? sum : 0, name ? name->name.data() : "", name ? name->hint.data() : "");
  if (putlevelname(e) == 0) return true;
  pathname names;
  namesbeside(names.data(), resourcename.data());
  std::fprintf(stderr, "groxtool %s: could not write the name to %s\n", verbname, names.data());
  return false;
}

// Returns the exit code so that a verb can report a failed replace and leave in one statement.
int changefault(const char* verbname, int fault) {
  std::fprintf(stderr, "groxtool %s: %s: %s\n", verbname, resourcename.data(), resourcefault(fault));
  return exitfail;
}

}  // namespace

// Refuses a bad request before anything is written: both numbers must parse, differ, and be taken
// and free respectively. The record, game and name are then read into memory, the library is
// replaced, and the names follow last.
int moveverb(int argc, char** argv) {
  args a;
  if (!parseargs("move", "FROM TO [--levels FILE]", argc, argv, 2, a)) return exitusage;
  const int from = levelarg("move", a.words[0]), to = levelarg("move", a.words[1]);
  if (from < 0 || to < 0) return exitusage;
  corereset();
  worldreset();
  findlib();
  if (!useresourcefile(a.levels)) return exitfail;
  if (from == to) {
    std::fprintf(stderr, "groxtool move: level %d is already there\n", from);
    return exitusage;
  }
  if (!haslevel(from)) {
    std::fprintf(stderr, "groxtool move: %s holds no level %d\n", resourcename.data(), from);
    return exitfail;
  }
  if (haslevel(to)) {
    std::fprintf(stderr, "groxtool move: %s holds a level %d already; delete it first or choose a free number\n",
                 resourcename.data(), to);
    return exitfail;
  }
  // The edits below point into these buffers, so they must stay unchanged until putresources
  // returns; rec is needed once more for the name's checksum.
  static std::array<uint8_t, moviesize> rec, game;
  // Level n keeps its record in resource 2n-2 and its game in 2n-1, so level 3 uses 4 and 5.
  const int reclen = getresource(2 * from - 2, rec.data(), levelrecsize);
  const int gamelen = getresource(2 * from - 1, game.data(), moviemax);
  levelname e;
  const bool named = nameof(from, e);
  // Without a game the target's movie slot gets a null edit of length 0, the same form that
  // empties the two old slots.
  const std::array<resedit, 4> change = {{{2 * to - 2, rec.data(), reclen},
                                          {2 * to - 1, gamelen > 0 ? game.data() : nullptr, gamelen > 0 ? gamelen : 0},
                                          {2 * from - 2, nullptr, 0},
                                          {2 * from - 1, nullptr, 0}}};
  // A fault returns before any name line is touched, so the names still match the old numbering.
  if (const int fault = putresources(change.data(), int(change.size()))) return changefault("move", fault);
  bool ok = true;
  // The new line is written first and the old one cleared only if that worked, so a failed write
  // does not lose the name.
  if (named) ok = putname("move", to, levelsum(rec.data()), &e) && putname("move", from, 0, nullptr);
  // Printed even when a name could not be written, because the level has moved by then; the exit
  // code carries the failure.
  std::printf("level %04d moved to %04d%s%s; %04d is free now\n", from, to, gamelen > 0 ? " with its game" : "",
              named ? (gamelen > 0 ? " and its name" : " with its name") : "", from);
  return ok ? 0 : exitfail;
}

int deleteverb(int argc, char** argv) {
  args a;
  if (!parseargs("delete", "N [--levels FILE]", argc, argv, 1, a)) return exitusage;
  const int n = levelarg("delete", a.words[0]);
  if (n < 0) return exitusage;
  corereset();
  worldreset();
  findlib();
  if (!useresourcefile(a.levels)) return exitfail;
  if (!haslevel(n)) {
    std::fprintf(stderr, "groxtool delete: %s holds no level %d\n", resourcename.data(), n);
    return exitfail;
  }
  std::array<uint8_t, 20> head{};
  // Read only to learn whether a game exists, for the message; its content is not used.
  const bool game = getresource(2 * n - 1, head.data(), int(head.size())) > 0;
  levelname e;
  // Asked before the replace, while the level is still in the library.
  const bool named = nameof(n, e);
  const std::array<resedit, 2> change = {{{2 * n - 2, nullptr, 0}, {2 * n - 1, nullptr, 0}}};
  if (const int fault = putresources(change.data(), int(change.size()))) return changefault("delete", fault);
  // An unnamed level has no line to clear and counts as success.
  const bool ok = !named || putname("delete", n, 0, nullptr);
  std::printf("level %04d deleted%s%s; %04d is free now\n", n, game ? " with its game" : "",
              named ? (game ? " and its name" : " with its name") : "", n);
  return ok ? 0 : exitfail;
}
