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
// rc file for the next start (a file that cannot be written is not reported).
void nextlook() {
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
int choosing = 0;                  // the level F6 asked for

void choseniflevel() {
  clevel = choosing;
  loadlevel(choosing);
}

// A line on the top line of the menu, which is blank otherwise; shown at once.
void topline(const char* text) {
  char blank[73];
  std::snprintf(blank, sizeof blank, "%72s", "");
  writestring(blank, 32, 24);
  pty = 24;
  centertext(text);
  copyup();
}

// F6: asks for a level on the prompt line and starts it if it can be played; the top line of
// the menu says why not.
void chooselevel() {
  std::array<char, 8> typed{};
  query(typed.data(), 4, "LEVEL:");
  tomode3();
  if (!typed[0]) return;
  char why[96];
  int n = 0;
  for (const char* p = typed.data(); *p; p++) {
    if (*p < '0' || *p > '9') {
      std::snprintf(why, sizeof why, "NOT A LEVEL NUMBER: %s", typed.data());
      topline(why);
      return;
    }
    n = 10 * n + (*p - '0');
  }
  choosing = n;
  const grid keep = levelbuff;
  const int keeplevel = clevel;
  const bool there = levelnumber(n) && loadlevel(n);
  const bool hero = there && herogrid();
  levelbuff = keep;
  clevel = keeplevel;
  if (!there) {
    std::snprintf(why, sizeof why, "THERE IS NO LEVEL %d", n);
    topline(why);
  } else if (!hero) {
    std::snprintf(why, sizeof why, "LEVEL %d HAS NO HERO", n);
    topline(why);
  } else {
    playat(choseniflevel);
  }
}

// The demo's line below the playfield: the player line and the keys, by turns.
void demobottom() {
  demoframes++;
  if ((demoframes / demoswitch) % 2) {
    setbottom("SPACE MENU   F1 PLAY   F11 FULL SCREEN");
  } else {
    playerbottom();
  }
}

}  // namespace

void mode0() {
  if (checkdown(ksspace)) {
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
  if (checkdown(ksf1) || checkdown(ksspace)) {
    playat(findlevel);
  } else if (checkdown(ksf4)) {
    playat(loadilevel);
  } else if (checkdown(ksescape)) {
    initdemo();
  } else if (checkdown(ksf2)) {
    graphicseditor();
  } else if (checkdown(ksf5)) {
    getplayername();
    saveplayername();
    tomode3();
  } else if (checkdown(ksf7)) {
    nextlook();
  } else if (checkdown(ksf10)) {
    remapkeys();
    tomode3();
  } else if (checkdown(ksf3)) {
    leveleditor();
  } else if (checkdown(ksf6)) {
    chooselevel();
  } else if (addeddown(ksm)) {
    togglesound();
  }
  if (mode == mode3) {
    stepbottom();
    drawbottom();
  }
}

void menureset() {
  demoframes = 0;
  choosing = 0;
}

void paintmode3() {
  char line[64];
  restoresprites();
  clear();
  pty = 150;
  std::snprintf(line, sizeof line, "PLAYER:%s", playername.data());
  lefttext(line);
  lefttext("");
  lefttext("F1,SPC    START GAME AT FIRST UNSOLVED LEVEL");
  lefttext("F2        GRAPHICS EDITOR");
  lefttext("F3        LEVEL EDITOR");
  // fixed text: F4 starts ilevel, whatever number that is
  lefttext("F4        START LEVEL 1");
  lefttext("F5        CHANGE PLAYER NAME");
  lefttext("F6        CHOOSE LEVEL");
  lookline();
  lefttext("F8        DEMO NEXT LEVEL");
  lefttext("F10       REMAP MOVEMENT KEYS");
  lefttext("F11       FULL SCREEN");
  lefttext("M         SOUND ON/OFF");
  lefttext("ESC       RETURN TO DEMO");
  lefttext("ALT-X     EXIT GAME");
  lefttext("");
  lefttext("ARROWS    MOVE, Z AND X DIG LEFT AND RIGHT");
  lefttext("H         IN PLAY: THE STORED BEST GAME");
  // the line below the menu is blank but for a message such as SOUND OFF
  bottomtext.fill(0);
  setbottom("");
}

void tomode3() {
  paintmode3();
  copyup();
}
