// The level chooser: a list of the library grouped by set, a preview of the level chosen, its
// hint and best scores; F6 in the menu opens it, Enter plays the level, h shows its stored game.
#include <cstdio>
#include <cstring>

#include "core/grox.h"
#include "core/groxlocal.h"
#include "x/x.h"

namespace {

// keys of the chooser, the keypad's too (the movement keys are on it by default)
constexpr unsigned kshome = 0xFF50, ksup = 0xFF52, ksdown = 0xFF54, kspageup = 0xFF55, kspagedown = 0xFF56,
                   ksend = 0xFF57, kskpenter = 0xFF8D, kskphome = 0xFF95, kskpup = 0xFF97, kskpdown = 0xFF99,
                   kskppageup = 0xFF9A, kskppagedown = 0xFF9B, kskpend = 0xFF9C, kskp0 = 0xFFB0, ks0 = 0x30;

// what a key does in the chooser
enum choice : uint8_t { cnone, cprev, cnext, cprevpage, cnextpage, cfirst, clast, cplay, cwatch, cback };
struct chooserkey {
  unsigned keysym;
  choice what;
};
constexpr chooserkey chooserkeys[] = {
    {ksup, cprev},         {kskpup, cprev},           {ksdown, cnext},    {kskpdown, cnext},
    {kspageup, cprevpage}, {kskppageup, cprevpage},   {kspagedown, cnextpage}, {kskppagedown, cnextpage},
    {kshome, cfirst},      {kskphome, cfirst},        {ksend, clast},     {kskpend, clast},
    {ksreturn, cplay},     {kskpenter, cplay},        {ksh, cwatch},      {ksescape, cback},
};
constexpr int pagestep = 10;

// The list is a table of entries: a set's heading or a level.
enum entrykind : uint8_t { entryheading, entrylevel };
struct chooserentry {
  entrykind kind;
  int level;                 // the level, or the first level of the heading's group
};
std::array<chooserentry, 2 * (maxlevel + 1)> entries;
int entrycount = 0;
int selected = 0;            // the entry chosen: always a level
int chosenlevel = -1;        // the level chosen when the chooser last closed; -1 none yet
std::array<char, 4> typed{}; // digits typed, which jump to that level
int typedframes = 0;         // frames since the last digit

// layout: the list, the preview with its frame, the facts beside it, the keys
constexpr int titley = 8, listy = 30, listrows = 10, rowh = 14;
constexpr int previewx = 16, previewy = 184;       // the preview's frame: 312 x 204
constexpr int factsx = 344, factsy = 196, factschars = (winw - factsx) / 8;
constexpr int hinty = 396, keysy = 426, typedy = 468;
constexpr int nogroup = -2, builtingroup = -3;   // beside the sets' indices and -1 (own levels)
constexpr int typedframesmax = 48;   // a second and a half: then digits start a new number

void buildentries() {
  scanlibrary();
  entrycount = 0;
  int group = nogroup;   // the set of the entries before
  for (int n = 0; n <= maxlevel; n++) {
    const levelentry& e = library[static_cast<size_t>(n)];
    if (!e.there) continue;
    const int set = n == 0 && e.set < 0 ? builtingroup : e.set;
    if (set != group) entries[static_cast<size_t>(entrycount++)] = {entryheading, n};
    group = set;
    entries[static_cast<size_t>(entrycount++)] = {entrylevel, n};
  }
}

int entryof(int level) {
  for (int i = 0; i < entrycount; i++)
    if (entries[static_cast<size_t>(i)].kind == entrylevel && entries[static_cast<size_t>(i)].level == level) return i;
  return -1;
}

const levelentry& chosen() { return library[static_cast<size_t>(entries[static_cast<size_t>(selected)].level)]; }

// The level entry steps entries away from the selected one, kept within the list.
int stepped(int steps) {
  int at = selected;
  const int dir = steps < 0 ? -1 : 1;
  for (int left = steps < 0 ? -steps : steps; left > 0; left--) {
    int next = at + dir;
    while (next >= 0 && next < entrycount && entries[static_cast<size_t>(next)].kind != entrylevel) next += dir;
    if (next < 0 || next >= entrycount) break;
    at = next;
  }
  return at;
}

// Text wrapped at spaces into lines of at most width characters from x, y; at most rows lines.
// Answers the y below the last line.
int wrapped(const char* text, int x, int y, int width, int rows) {
  char line[96];
  const char* p = text;
  for (int r = 0; r < rows && *p; r++) {
    int len = static_cast<int>(strnlen(p, static_cast<size_t>(width)));
    if (p[len] && len == width) {
      int cut = len;
      while (cut > 0 && p[cut] != ' ') cut--;
      if (cut > 0) len = cut;
    }
    std::snprintf(line, sizeof line, "%.*s", len, p);
    writestring(line, x, y);
    y += rowh;
    p += len;
    while (*p == ' ') p++;
  }
  return y;
}

void drawlist() {
  int top = selected - listrows / 2;
  if (top > entrycount - listrows) top = entrycount - listrows;
  if (top < 0) top = 0;
  char line[128];
  for (int r = 0; r < listrows; r++) {
    const int y = listy + rowh * r;
    const int i = top + r;
    if (i >= entrycount) continue;
    const chooserentry& c = entries[static_cast<size_t>(i)];
    const levelentry& e = library[static_cast<size_t>(c.level)];
    if (c.kind == entryheading) {
      std::snprintf(line, sizeof line, "== %.32s ==", settitle(c.level));
      writestring(line, 24, y);
      continue;
    }
    char best[16] = "";
    if (e.stored) std::snprintf(best, sizeof best, "%d", static_cast<int>(e.best));
    std::snprintf(line, sizeof line, "%c%3d %-12.12s %-32.32s %-3s %9s%c", i == selected ? '>' : ' ', c.level,
                  settitle(c.level), e.names.name.data(), e.won ? "WON" : "", best, i == selected ? '<' : ' ');
    writestring(line, 8, y);
  }
}

void drawpreview() {
  grid g = gridof(cborder);
  const int n = entries[static_cast<size_t>(selected)].level;
  std::array<uint8_t, levelrecsize> rec{};
  if (n == 0) rec = demolevel0;
  else getresource(2 * n - 2, rec.data(), levelrecsize);
  unpacklevel(rec.data(), g);
  paintgrid(g, previewx, previewy, 12);
}

void drawfacts() {
  const levelentry& e = chosen();
  const int n = entries[static_cast<size_t>(selected)].level;
  char line[128];
  int y = factsy;
  std::snprintf(line, sizeof line, "LEVEL %d", n);
  writestring(line, factsx, y);
  y = wrapped(e.names.name[0] ? e.names.name.data() : "NO NAME", factsx, y + rowh, factschars, 2);
  const int set = e.set;
  writestring(settitle(n), factsx, y + rowh / 2);
  y += rowh + rowh / 2;
  if (set >= 0) y = wrapped(levelsets[static_cast<size_t>(set)].intro.data(), factsx, y, factschars, 3);
  y += rowh / 2;
  if (e.won) {
    const wonlevel& w = wonlevels[static_cast<size_t>(n)];
    std::snprintf(line, sizeof line, "WON: YOUR BEST %d", static_cast<int>(w.score));
    writestring(line, factsx, y);
    std::snprintf(line, sizeof line, "IN %d TICKS, %s", static_cast<int>(w.ticks), w.date.data());
    writestring(line, factsx, y + rowh);
  } else {
    writestring(e.hero ? "NOT WON YET" : "NO HERO: IT CANNOT BE PLAYED", factsx, y);
  }
  y += 2 * rowh + rowh / 2;
  if (e.stored) {
    std::snprintf(line, sizeof line, "STORED BEST %d", static_cast<int>(e.best));
    writestring(line, factsx, y);
    std::snprintf(line, sizeof line, "BY %.16s", e.holder.data());
    writestring(line, factsx, y + rowh);
  } else {
    writestring("NO STORED GAME", factsx, y);
  }
  wrapped(e.names.hint.data(), 8, hinty, winw / 8 - 2, 2);
}

void drawtyped() {
  if (!typed[0]) return;
  char line[32];
  std::snprintf(line, sizeof line, "LEVEL:%s#", typed.data());
  writestring(line, 0, typedy);
}

void paintchooser() {
  clear();
  char line[96];
  int total = 0, won = 0;
  for (int n = 1; n <= maxlevel; n++) {
    total += library[static_cast<size_t>(n)].hero;
    won += library[static_cast<size_t>(n)].hero && library[static_cast<size_t>(n)].won;
  }
  std::snprintf(line, sizeof line, "CHOOSE A LEVEL - WON %d OF %d", won, total);
  pty = titley;
  centertext(line);
  pty = keysy;
  centertext("ARROWS PGUP PGDN HOME END 0-9  ENTER PLAYS  H STORED GAME  ESC MENU");
  drawlist();
  drawpreview();
  drawfacts();
  drawtyped();
  copyup();
}

// Leaves the chooser for play of the level chosen (or its stored game): 0 when it cannot.
bool playchosen(bool watch) {
  const levelentry& e = chosen();
  const int n = entries[static_cast<size_t>(selected)].level;
  char why[64];
  if (!e.hero) {
    std::snprintf(why, sizeof why, "LEVEL %d HAS NO HERO", n);
    notebottom(why, noteframes);
    return false;
  }
  if (watch && !e.stored) {
    notebottom("NO STORED GAME", noteframes);
    return false;
  }
  chosenlevel = n;
  notebottom("", 0);   // the chooser's messages stay behind
  endplay();
  clear();             // play paints the playfield and its lines, not the chooser's title
  mode = mode1;
  clevel = n;
  loadlevel(n);
  startgame();
  // the stored game, and then the level, frozen, as after h in play
  if (watch) watchstored();
  return true;
}

// A digit typed: the number so far names the level to jump to.
void typedigit(int d) {
  size_t len = strnlen(typed.data(), typed.size());
  if (typedframes > typedframesmax || len + 1 >= typed.size()) len = 0;
  typed[len] = static_cast<char>('0' + d);
  typed[len + 1] = 0;
  typedframes = 0;
  int n = 0;
  for (size_t i = 0; typed[i]; i++) n = 10 * n + (typed[i] - '0');
  const int at = entryof(n);
  if (at >= 0) {
    selected = at;
    return;
  }
  int last = 0;
  for (int i = 0; i < entrycount; i++) last = entries[static_cast<size_t>(i)].level;
  char why[64];
  std::snprintf(why, sizeof why, "THERE IS NO LEVEL %d - LEVELS 0 TO %d", n, last);
  notebottom(why, noteframes);
}

int digitof(unsigned k) {
  if (k >= ks0 && k <= ks0 + 9) return static_cast<int>(k - ks0);
  if (k >= kskp0 && k <= kskp0 + 9) return static_cast<int>(k - kskp0);
  return -1;
}

choice choiceof(unsigned k) {
  for (const chooserkey& c : chooserkeys)
    if (c.keysym == k) return c.what;
  return cnone;
}

}  // namespace

void openchooser() {
  buildentries();
  if (entrycount == 0) return;   // not even the built-in level: nothing to choose
  int allwon = 0;
  int start = chosenlevel >= 0 ? chosenlevel : continuelevel(allwon);
  if (!start && allwon) start = 1;
  selected = entryof(start);
  if (selected < 0) {
    selected = 0;   // the list's first level
    if (entries[0].kind != entrylevel) selected = stepped(1);
  }
  typed.fill(0);
  typedframes = 0;
  blankbottom();
  mode = mode12;
  paintchooser();
}

void mode12() {
  const int was = selected;
  const std::array<char, 4> hadtyped = typed;
  typedframes++;
  for (int i = 0; i < anydown(); i++) {
    const unsigned k = nthdown(i);
    if (k == ksx && altxdown()) continue;   // the frame loop's quit key
    if (const int d = digitof(k); d >= 0) {
      typedigit(d);
      continue;
    }
    const choice c = choiceof(k);
    if (c != cnone) typed.fill(0);
    switch (c) {
      case cprev: selected = stepped(-1); break;
      case cnext: selected = stepped(1); break;
      case cprevpage: selected = stepped(-pagestep); break;
      case cnextpage: selected = stepped(pagestep); break;
      case cfirst: selected = stepped(-entrycount); break;
      case clast: selected = stepped(entrycount); break;
      case cplay:
      case cwatch:
        if (playchosen(c == cwatch)) return;
        break;
      case cback:
        mode = mode3;
        tomode3();
        return;
      case cnone: break;
    }
  }
  if (typedframes > typedframesmax) typed.fill(0);
  if (addeddown(ksm)) togglesound();
  chosenlevel = entries[static_cast<size_t>(selected)].level;
  // a change paints the screen afresh: the line below keeps its message
  if (selected != was || typed != hadtyped) {
    paintchooser();
    bottomtext.fill(0);
  }
  stepbottom();
  drawbottom();
}

void chooserreset() {
  entries.fill({});
  entrycount = 0;
  selected = 0;
  chosenlevel = -1;
  typed.fill(0);
  typedframes = 0;
}
