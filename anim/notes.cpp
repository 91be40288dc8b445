// Graphics editor: the note line below the screen's parts, naming what a quick look would miss:
// the figures that make one tile, the unsaved sets, a colour pick that waits.
#include <cstdio>
#include <cstring>

#include "anim/anim.h"
#include "core/grox.h"
#include "files/files.h"
#include "x/x.h"

namespace {

constexpr int notex = 16, notey = 460, notelen = 76;
constexpr int tilefigures = 48;           // set 0: tile code c, look variant k is figure c + 12 k
constexpr int variants = 4;
constexpr unsigned ksc = 0x63;

int namedbox = -1, namedset = -1;         // the figure the note line speaks of
int pickshown = 0;                        // the top line says a pick waits
int escwarned = 0;                        // Escape has named the unsaved sets in this visit
std::array<char, 128> text;

bool tilefigure() { return workingon == 0 && animbox < tilefigures; }

void tilenote() {
  const int code = animbox % 12;
  std::snprintf(text.data(), text.size(), "ONE TILE IN PLAY: FIGURES %d %d %d %d - C COPIES THIS TO ALL", code,
                code + 12, code + 24, code + 36);
  animnote(text.data());
}

}  // namespace

void animnote(const char* line) {
  for (int i = 0; i < notelen; ++i) writechar(notex + 8 * i, notey, *line ? *line++ : ' ');
  needwhole = 1;
}

const char* unsavednames() {
  static std::array<char, 64> names;
  names[0] = 0;
  const int bits = unsavedsets();
  for (int s = 0; s < 4; ++s) {
    if (!(bits & (1 << s))) continue;
    const size_t n = std::strlen(names.data());
    std::snprintf(names.data() + n, names.size() - n, "%s%s", n ? ", " : "", descriptions[size_t(s)]);
  }
  for (char* p = names.data(); *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
  return names.data();
}

void animquitwarn() {
  animsay("ALT-X AGAIN");
  std::snprintf(text.data(), text.size(), "NOT SAVED: %s - ALT-X AGAIN QUITS", unsavednames());
  animnote(text.data());
}

bool animescwarn() {
  if (escwarned || !unsavedsets()) return false;
  escwarned = 1;
  std::snprintf(text.data(), text.size(), "NOT SAVED: %s - SHIFT-S SAVES, ESC AGAIN LEAVES", unsavednames());
  animnote(text.data());
  return true;
}

void animnotes() {
  if (animbox != namedbox || workingon != namedset) {
    namedbox = animbox;
    namedset = workingon;
    if (tilefigure()) tilenote();
    else animnote("");
  }
  if (tilefigure() && checkdown(ksc)) {
    const int code = animbox % 12;
    for (int k = 0; k < variants; ++k) putsquare(code + 12 * k, asquare.data());
    paintboxes();
    std::snprintf(text.data(), text.size(), "COPIED TO FIGURES %d %d %d %d", code, code + 12, code + 24, code + 36);
    animnote(text.data());
  }
  // a colour pick waits for a click in the view: the top line says so while it does
  if (trapdown && !pickshown) {
    animsay(trapdown == 2 ? "PICK BACKGR." : "PICK COLOUR");
    animsaytime = 0;   // it stays until the pick is done
    pickshown = 1;
  } else if (!trapdown && pickshown) {
    animsay("");
    pickshown = 0;
  }
}

void animnotesredraw() {
  namedbox = namedset = -1;
  pickshown = 0;
}

void animnotesreset() {
  animnotesredraw();
  escwarned = 0;
  text.fill(0);
}
