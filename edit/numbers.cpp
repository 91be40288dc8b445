// Level editor: the level numbers, what each holds, and the keys that choose one.
#include <cstdio>
#include <cstdlib>

#include "core/grox.h"
#include "edit/edit.h"
#include "edit/editlocal.h"
#include "x/x.h"

namespace {

constexpr int pagestep = 10;
std::array<char, 8> typed;          // the typed number, as the prompt leaves it
std::array<char, 80> statetext;     // numberstate's answer
std::array<char, 80> nowrite;       // unwritable's answer

// Level n is resource 2n-2: level 1 is 0, level 256 is 510. The range test comes first, so no
// index outside these is asked for; a short record counts as no level.
bool hasrecord(int n, std::array<uint8_t, levelrecsize>& rec) {
  return n >= elowest && n <= ehighest && getresource(2 * n - 2, rec.data(), levelrecsize) >= levelrecsize;
}

// A countdown of 1 runs out in the next editprocess, which rewrites the info line unless a message
// is queued.
void tonumber(int n) {
  clevel = n;
  etime = 1;
}

void typeddone() {
  eafterprompt();
  const char* p = typed.data();
  if (!*p) return;   // Escape, or nothing typed
  int n = 0;
  // Stopping once n passes 256 keeps it from overflowing; a character left over, as in "2a", is
  // refused below.
  for (; *p >= '0' && *p <= '9' && n <= ehighest; ++p) n = 10 * n + (*p - '0');
  if (*p || n > ehighest) {
    centermsg("no such level: levels 1 to 256, 0 the built-in one");
    return;
  }
  tonumber(n);
}

}  // namespace

// The 0 of a full library is also the built-in level's number: numberkeys tells it apart, toedit
// takes it as it is.
int firstfree() {
  std::array<uint8_t, levelrecsize> rec;
  for (int n = elowest; n <= ehighest; ++n)
    if (!hasrecord(n, rec)) return n;
  return 0;
}

bool storedas(int n, const grid& g) {
  std::array<uint8_t, levelrecsize> want{}, rec{};
  packlevel(g, want.data());
  if (n == 0) return want == demolevel0;
  return hasrecord(n, rec) && rec == want;
}

// The answer may lie in statetext, which the next call overwrites; ewrite therefore copies it.
const char* numberstate(int n) {
  std::array<uint8_t, levelrecsize> rec;
  if (n == 0) return "the built-in level";
  if (n < elowest || n > ehighest) return "cannot be written";
  if (!hasrecord(n, rec)) return "free";
  levelname e;
  if (getlevelname(n, levelsum(rec.data()), e) && e.name[0])
    std::snprintf(statetext.data(), statetext.size(), "%s", e.name.data());
  else
    std::snprintf(statetext.data(), statetext.size(), "a level without a name");
  return statetext.data();
}

const char* unwritable(int n) {
  std::snprintf(nowrite.data(), nowrite.size(), "cannot write level %d: levels 1 to 256 can be written", n);
  return nowrite.data();
}

void numberkeys() {
  // Alt-F is the fill in editprocess, so it must not also change the number.
  const bool alt = checkpressed(ksaltl);
  if (checkdown(ekeynext)) {
    // Steps stop at the range's ends: 250 goes to 256, and Page Up takes 5 to 1.
    tonumber(clevel + pagestep > ehighest ? ehighest : clevel + pagestep);
  } else if (checkdown(ekeyprior)) {
    tonumber(clevel - pagestep < elowest ? elowest : clevel - pagestep);
  } else if (checkdown(ekeyf) && !alt) {
    const int n = firstfree();
    if (n == 0) centermsg("every level number 1 to 256 holds a level");
    else tonumber(n);
  } else if (checkdown(ekeyg)) {
    typed.fill(0);
    query(typed.data(), 3, "level number (0-256):", typeddone);
  }
}
