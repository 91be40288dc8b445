// The attract demo and the main menu: both only dispatch their keys.

#include <cstdio>
#include <cstring>

#include "anim/anim.h"
#include "core/grox.h"
#include "core/groxlocal.h"
#include "edit/edit.h"
#include "sound/sound.h"
#include "x/x.h"

namespace {

// The start level of F4; a number that names no level falls back to level 1, as findlevel does.
void loadilevel() {
  clevel = ilevel;
  if (!levelnumber(ilevel) || !loadlevel(ilevel)) {
    clevel = 1;
    loadlevel(1);
  }
}

// Whether load() would put a level with a hero into the grid. Grid and clevel are left as
// they were, so a refused key leaves the demo running undisturbed.
bool canplay(void (*load)()) {
  const grid keep = levelbuff;
  const int keeplevel = clevel;
  load();
  const bool ok = herogrid();
  levelbuff = keep;
  clevel = keeplevel;
  return ok;
}

// Starts a game at the level load() picks; a key whose level has no hero does nothing.
void playat(void (*load)()) {
  if (!canplay(load)) return;
  endplay();
  mode = mode1;
  load();
  startgame();
}

void graphicseditor() {
  endplay();
  mode = mode2;
  toanim();
}

void leveleditor() {
  endplay();
  toedit();
}

// Writes the 16 bytes of the name to a new file beside the old one and only then puts it in
// its place, so a failed write leaves the old name file as it was. Failures are not reported.
void saveplayername() {
  char path[256];
  const int n = std::snprintf(path, sizeof path, "%s/%s/player.nam", localname.data(),
                              localdirname.data());
  if (n < 0 || n >= static_cast<int>(sizeof path)) return;
  std::array<uint8_t, 16> bytes;
  for (int i = 0; i < 16; i++) bytes[i] = static_cast<uint8_t>(playername[i]);
  writewhole(path, bytes.data(), static_cast<int>(bytes.size()), 0600);  // failures go unreported
}

// F7: the next background set, in play at once as after the graphics editor, and kept in the
// rc file for the next start (a file that cannot be written is not reported). With the
// background edited and not saved it asks first, as Alt-X does; F7 again while asked discards.
constexpr const char* lookwarntext = "UNSAVED PICTURES - F7 AGAIN DISCARDS";
void nextlook() {
  if ((unsavedsets() & 1) && !notestands(lookwarntext)) {
    notebottom(lookwarntext, askframes);
    return;
  }
  if (notestands(lookwarntext)) notebottom("", 0);
  if (nextbackground()) {
    makefigures();
    char path[256];
    makercname(path);
    makercfile(path);
  }
  tomode3();
}

// The menu names the background set in use, without the picture file's ending.
void lookline() {
  char line[64];
  const char* name = gfxname0.data();
  size_t n = std::strlen(name);
  if (n > 4 && std::strcmp(name + n - 4, ".lbm") == 0) n -= 4;
  std::snprintf(line, sizeof line, "F7        NEXT BACKGROUND - %.*s", static_cast<int>(n < 30 ? n : 30), name);
  lefttext(line);
}

constexpr int demoswitch = 128;   // frames (four seconds) between the demo's two bottom lines

int demoframes = 0;
// F5 once the prompt has ended: the name, new or kept, is written and the menu shows it.
void namechosen() {
  saveplayername();
  loadprogress();   // a new name starts a record of its own
  tomode3();
}

void changename() { getplayername(namechosen); }
void remapmenu() { remapkeys(tomode3); }
void playfirst() { playat(findlevel); }
void playilevel() { playat(loadilevel); }

// The demo's line below the playfield: the player line and the keys, by turns.
void demobottom() {
  demoframes++;
  if ((demoframes / demoswitch) % 2) {
    setbottom(xfullscreen() ? "SPACE MENU   F1 PLAY   F11 WINDOW"
                            : "SPACE MENU   F1 PLAY   F11 FULL SCREEN");
  } else {
    playerbottom();
  }
}

void nameline() {
  char line[64];
  std::snprintf(line, sizeof line, "PLAYER:%s", playername.data());
  lefttext(line);
}

// A gap between groups of lines: a quarter of a line, so that every line fits above the line
// below the playfield (y = 444).
constexpr int menugap = 4;
void gap() { pty += menugap; }

// The player's progress, a line of its own above the menu (no line of the menu moves for it).
constexpr int progressy = 150 - 24;
void progresshead() {
  const int y = pty;
  pty = progressy;
  progressline();
  pty = y;
}

// The game speed with its keys and the rewind's, a line of its own above the progress.
constexpr int speedy = progressy - 24;
void speedhead() {
  const int y = pty;
  pty = speedy;
  speedline();
  pty = y;
}

// One line of the menu, drawn from x = 100 every 16 pixels from y = 150, and what its keys do.
struct menuline {
  const char* text;                  // the line, or nullptr: draw writes it
  void (*draw)();
  std::array<unsigned, 2> keys;      // 0: none
  uint8_t added;                     // the key counts only while no rc movement key names it
  uint8_t order;                     // of two keys in one scan the lower order acts; 0: no act
  void (*act)();
};

constexpr menuline menulines[] = {
    {nullptr, nameline, {}, 0, 0, nullptr},
    {nullptr, progresshead, {}, 0, 0, nullptr},
    // its keys step both ways: mode3 takes them
    {nullptr, speedhead, {}, 0, 0, nullptr},
    {nullptr, gap, {}, 0, 0, nullptr},
    {"F1,SPC    CONTINUE AT FIRST LEVEL NOT WON", nullptr, {ksf1, ksspace}, 0, 1, playfirst},
    {"F2        GRAPHICS EDITOR", nullptr, {ksf2}, 0, 4, graphicseditor},
    {"F3        LEVEL EDITOR", nullptr, {ksf3}, 0, 8, leveleditor},
    // fixed text: F4 starts ilevel, whatever number that is
    {"F4        START LEVEL 1", nullptr, {ksf4}, 0, 2, playilevel},
    {"F5        CHANGE PLAYER NAME", nullptr, {ksf5}, 0, 5, changename},
    {"F6        CHOOSE LEVEL", nullptr, {ksf6}, 0, 9, openchooser},
    {nullptr, lookline, {ksf7}, 0, 6, nextlook},
    // the demo's key: the menu does nothing with it
    {"F8        DEMO NEXT LEVEL", nullptr, {}, 0, 0, nullptr},
    {"F10       REMAP MOVEMENT KEYS", nullptr, {ksf10}, 0, 7, remapmenu},
    {"F11       FULL SCREEN", nullptr, {}, 0, 0, nullptr},   // the frame loop's keys
    {"M         SOUND ON/OFF", nullptr, {ksm}, 1, 10, togglesound},
    {"ESC       RETURN TO DEMO", nullptr, {ksescape}, 0, 3, initdemo},
    {"ALT-X     EXIT GAME", nullptr, {}, 0, 0, nullptr},
    {nullptr, gap, {}, 0, 0, nullptr},
    // the keys of play, which play itself takes
    {"ARROWS    MOVE, Z AND X DIG LEFT AND RIGHT", nullptr, {}, 0, 0, nullptr},
    {"P,PAUSE   IN PLAY: PAUSE, AND GO ON", nullptr, {}, 0, 0, nullptr},
    {"ESC,Q     IN PLAY: ASK, THEN LEAVE THE LEVEL", nullptr, {}, 0, 0, nullptr},
    {"K,H       IN PLAY: START AGAIN, THE STORED BEST GAME", nullptr, {}, 0, 0, nullptr},
};

// From y = 150 to the foot of the last line's 12 pixels, which must stay above y = 444.
constexpr int menufoot() {
  int y = 150;
  for (const menuline& l : menulines)
    y += l.draw == gap ? menugap : l.draw == progresshead || l.draw == speedhead ? 0 : 16;
  return y - 4;
}
static_assert(menufoot() <= 444, "the menu ends above the line below the playfield");

bool linedown(const menuline& l) {
  for (unsigned k : l.keys)
    if (k && (l.added ? addeddown(k) : checkdown(k))) return true;
  return false;
}

// The line whose key went down in this scan, the lowest order of them; nullptr when none.
const menuline* chosenline() {
  const menuline* best = nullptr;
  for (const menuline& l : menulines)
    if (l.order && (!best || l.order < best->order) && linedown(l)) best = &l;
  return best;
}

}  // namespace

void mode0() {
  // a pad's Back opens the menu too: on a pad it is the way back from everywhere
  if (checkdown(ksspace) || checkdown(padback)) {
    endplay();
    tomode3();
    mode = mode3;
  } else if (checkdown(ksf1)) {
    playat(findlevel);
  } else if (checkdown(ksf2)) {
    graphicseditor();
  } else if (checkdown(ksf3)) {
    leveleditor();
  } else if (checkdown(ksf4)) {
    playat(loadilevel);
  } else if (wonflag || checkdown(ksf8)) {
    quiet();
    makesound(sleveldone);
    waitsound();
    endplay();
    clevel++;
    initdemo();
  } else {
    if (addeddown(ksm)) togglesound();
    demobottom();
  }
  if (mode == mode0) stepbottom();
}

void mode3() {
  // play has ended already when the menu came up, so ending it again changes nothing
  if (const menuline* l = chosenline()) l->act();
  if (mode == mode3 && speedkeys()) tomode3();
  if (mode == mode3) {
    stepbottom();
    drawbottom();
  }
}

void menureset() { demoframes = 0; }

void paintmode3() {
  restoresprites();
  clear();
  pty = 150;
  for (const menuline& l : menulines) {
    if (l.draw) l.draw();
    else lefttext(l.text);
  }
  // the line below the menu is blank but for a message such as SOUND OFF
  blankbottom();
}

void tomode3() {
  paintmode3();
  copyup();
}
