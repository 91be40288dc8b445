// Flow between levels: entering the demo, starting and ending games, the end-of-level tally
// with the per-level best score and its movie, restarts and the first unsolved level.
#include <cstdio>

#include "core/grox.h"
#include "core/groxlocal.h"
#include "sound/sound.h"
#include "x/x.h"

namespace {

// bits of playflags raised by the enemies' rules
constexpr int enemytrapped = 0x01, enemykilled = 0x02;

// Draws the level that is in the grid as a fresh attempt and shows the whole frame.
void showattempt(bool withtext) {
  initplay();
  paintlevel();
  if (withtext) {
    maketext();
    fixtext();
  }
  changesprites();
  storesprites();
  drawsprites();
  copyup();
}

// The end-of-level tally on a blank screen; stores a new best score with its movie.
void tally() {
  char line[128];
  clear();
  pty = 150;
  centertext("YOU PASSED THE LEVEL!");
  std::snprintf(line, sizeof line, "GROXHOARD      %05ld\n", static_cast<long>(score));
  centertext(line);
  std::snprintf(line, sizeof line, "TIME BONUS     %03d00\n", time1);
  centertext(line);
  score += 100 * time1;
  // the two bonuses never come together
  if (!(playflags & enemytrapped)) {
    centertext("NO TRAPPING    20000\n");
    score += 20000;
  } else if (!(playflags & enemykilled)) {
    centertext("NO KILLING     10000\n");
    score += 10000;
  }
  centertext("-----------");
  std::snprintf(line, sizeof line, "\nFINAL SCORE    %05ld\n", static_cast<long>(score));
  centertext(line);
  // the built-in level has no resource of its own, so nothing of it can be kept
  if (clevel >= 1 && clevel <= maxlevel && score > bestscore) {
    centertext("");
    std::snprintf(line, sizeof line, "YOU JUST GOT THE HIGH SCORE FOR LEVEL %04d!!!", clevel);
    centertext(line);
    const uint32_t s = static_cast<uint32_t>(score);
    for (int i = 0; i < 4; i++) movie[i] = static_cast<uint8_t>(s >> (8 * i));
    for (int i = 0; i < 16; i++) movie[4 + i] = static_cast<uint8_t>(playername[i]);
    // everything up to and including the run being recorded; a failed write loses only
    // this best score, and play goes on
    putresource(2 * clevel - 1, movie.data(), static_cast<int>(mpoint - movie.data()) + 2);
  }
  copyup();
  fadein();
  do {
    waittick();
    scaninput();
  } while (!checkdown(ksspace) && !checkdown(ksescape));
  fadeout();
  clear();
}

}  // namespace

bool levelnumber(int n) { return n >= 0 && n <= maxlevel; }

bool hasmovie(int n) {
  if (n < 1 || n > maxlevel) return false;
  std::array<uint8_t, 20> head;
  return getresource(2 * n - 1, head.data(), static_cast<int>(head.size())) > 0;
}

bool herogrid() {
  for (uint8_t c : levelbuff)
    if (c == chero) return true;
  return false;
}

void initdemo() {
  fadeout();
  mode = mode0;
  playing = 1;
  recording = 0;
  if (!levelnumber(clevel) || !loadlevel(clevel) || !herogrid()) clevel = 0;
  if (clevel != 0 && !hasmovie(clevel)) clevel = 0;
  loadlevel(clevel);
  restoresprites();
  showattempt(true);
  fadein();
}

void startgame() {
  fadeout();
  playing = 1;
  recording = 1;
  restoresprites();
  showattempt(true);
  fadein();
}

void mode1() {
  if (checkdown(ksq) || checkdown(ksescape)) {
    endplay();
    initdemo();
  }
  if (wonflag || checkdown(ksf8)) {
    quiet();
    makesound(sleveldone);
    waitsound();
    nextlevel(wonflag);
    return;
  }
  if (lostflag || checkdown(ksk)) {
    quiet();
    makesound(sdeath);
    waitsound();
    samelevel();
  }
}

void nextlevel(int passed) {
  fadeout();
  spritesoff();
  if (passed) tally();
  clevel++;
  if (!levelnumber(clevel) || !loadlevel(clevel)) {
    clevel = 1;
    loadlevel(1);
  }
  // a replay needs a record, and a game needs a hero: otherwise back to the demo
  if (!herogrid() || (!recording && !hasmovie(clevel))) {
    clevel = 0;
    initdemo();
    return;
  }
  showattempt(true);
  fadein();
}

void samelevel() {
  fadeout();
  spritesoff();
  levelbuff = levelback;
  // the status line is formatted again in the next frame
  showattempt(false);
  fadein();
}

void endplay() {
  quiet();
  restoresprites();
  spritesoff();
  playing = 0;
  levelbuff = levelback;
}

void findlevel() {
  clevel = 1;
  while (clevel <= maxlevel && hasmovie(clevel)) clevel++;
  if (!levelnumber(clevel) || !loadlevel(clevel)) {
    clevel = 1;
    loadlevel(1);
  }
}

// Screen changes happen at once; these mark where a fade would go.
void fadeout() {}
void fadein() {}
