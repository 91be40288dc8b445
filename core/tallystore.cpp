// The tally's store of a new best game: tried once a frame, never waiting on the library's
// lock, and what came of it on the tally's own lines.
#include <cstdio>
#include <cstring>

#include "core/grox.h"
#include "core/groxlocal.h"
#include "x/x.h"

namespace {

static_assert(levelbytes == levelrecsize, "the best game compares whole level records");

constexpr int linechars = winw / 8;

bestgame pending;        // the game being stored
int storey = 0;          // the tally line that says what came of it; the reason goes below
uint8_t storing = 0;     // the answer has not come yet

// The two lines at storey, in the frame: first (centred) and second (centred, "" for none).
void storelines(const char* first, const char* second) {
  char blank[linechars + 1];
  std::snprintf(blank, sizeof blank, "%*s", linechars, "");
  writestring(blank, 0, storey);
  writestring(blank, 0, storey + 16);
  const int keep = pty;
  pty = storey;
  centertext(first);
  centertext(second);
  pty = keep;
}

// A short reason for a write that failed, from putbest's answer.
const char* whynot(int code, char* buf, int size) {
  switch (code) {
    case -1: return "THE LIBRARY IS MISSING OR NOT A REGULAR FILE";
    case -2: case -3: case -7: return "THE LIBRARY IS DAMAGED";
    case -4: return "THE LIBRARY CANNOT BE READ";
    case -8: return "ANOTHER PROGRAM HOLDS THE LIBRARY";
    case -6:
      if (pending.error != 0) {
        std::snprintf(buf, static_cast<size_t>(size), "THE LIBRARY CANNOT BE WRITTEN: %s", std::strerror(pending.error));
        return buf;
      }
      return "THE LIBRARY CANNOT BE WRITTEN";
    default: return "THE LIBRARY CANNOT BE WRITTEN";
  }
}

// One try; the lines say what it came to.
void storetry() {
  const int r = putbest(pending);
  if (r == bestwaiting) return;
  storing = 0;
  char line[128];
  switch (r) {
    case beststored:
      std::snprintf(line, sizeof line, "YOU JUST GOT THE HIGH SCORE FOR LEVEL %04d!!!", pending.level);
      storelines(line, "");
      break;
    case bestbeaten: storelines("A BETTER GAME WAS STORED MEANWHILE", ""); break;
    case bestchanged: storelines("THE LEVEL WAS CHANGED - GAME NOT STORED", ""); break;
    default: {
      char why[128];
      storelines("COULD NOT STORE YOUR GAME", whynot(r, why, sizeof why));
      break;
    }
  }
}

}  // namespace

void storebest(int y) {
  pending = bestgame{};
  pending.level = clevel;
  packlevel(levelback, pending.rec.data());
  // everything up to and including the run being recorded
  pending.movie = movie.data();
  pending.len = static_cast<int>(mpoint - movie.data()) + 2;
  storey = y;
  storing = 1;
  storetry();
  if (storing) storelines("STORING...", "");
}

void storestep() {
  if (!storing) return;
  storetry();
  if (!storing) copyupxysize(0, storey, winw, 28);
}

bool storepending() { return storing != 0; }

void storereset() {
  pending = bestgame{};
  storey = 0;
  storing = 0;
}
