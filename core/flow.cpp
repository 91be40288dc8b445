// Flow between levels: entering the demo, starting and ending games, the end-of-level tally
// with the per-level best score and its movie, restarts.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/grox.h"
#include "core/groxlocal.h"
#include "sound/sound.h"
#include "x/x.h"

namespace {

// bits of playflags raised by the enemies' rules
constexpr int enemytrapped = 0x01, enemykilled = 0x02;

constexpr int pressy = 150 + 9 * 16;   // the tally's last line, two below the high score
constexpr int prompty = 468;           // the prompt line, where a level's hint shows
constexpr int promptchars = winw / 8;

uint8_t namedlevel = 0;   // the line below shows the level's name until the first move
uint8_t hintup = 0;       // the prompt line shows the level's hint
int beatframe = 0;        // frames of the caught hero's beat so far
uint8_t beatcount2 = 0;   // randcount2 when he was caught
void (*tallyback)() = nullptr;   // the handler the tally returns to
uint8_t tallyplaying = 0;        // playing and randcount2 at the win
uint8_t tallycount2 = 0;

// Blanks the prompt line in the frame and on the window if a hint stands there.
void hintoff() {
  if (!hintup) return;
  hintup = 0;
  char blank[promptchars + 1];
  std::snprintf(blank, sizeof blank, "%*s", promptchars, "");
  writestring(blank, 0, prompty);
  copyupxysize(0, prompty, winw, 12);
}

// The lines of a fresh attempt below the playfield: the player line, or, while a game waits
// for its first move, the level's name (only while its checksum matches the level as it was
// loaded) and its hint on the prompt line.
void attemptlines() {
  hintoff();
  if (mode == mode1) goldbottom();
  else playerbottom();
  namedlevel = 0;
  if (mode != mode1 || !recording || clevel < 1) return;
  std::array<uint8_t, levelrecsize> rec;
  packlevel(levelback, rec.data());
  levelname e;
  if (!getlevelname(clevel, levelsum(rec.data()), e)) return;
  char line[128];
  levelline(line, sizeof line, clevel, e.sum, e.name.data());
  setbottom(line);
  namedlevel = 1;
  if (e.hint[0]) {
    const int len = static_cast<int>(strnlen(e.hint.data(), promptchars));
    std::snprintf(line, sizeof line, "%.*s", len, e.hint.data());
    writestring(line, 320 - 8 * (len / 2), prompty);
    hintup = 1;
  }
}

// Draws the level that is in the grid as a fresh attempt and shows the whole frame.
void showattempt(bool withtext) {
  initplay(clevel, randcount2);
  // the status lines drawn and wanted start empty, so fixtext and drawbottom draw them whole
  std::fill_n(toptext.begin(), 72, 0);
  std::fill_n(topwant.begin(), 72, 0);
  std::fill_n(bottomtext.begin(), 72, 0);
  std::fill_n(bottomwant.begin(), 72, 0);
  paintfield();
  attemptlines();
  if (withtext) {
    maketext();
    fixtext();
  }
  drawbottom();
  changesprites();
  storesprites();
  drawsprites();
  copyup();
  dropmarks();     // the whole frame went up: nothing noted is left to copy
  rewindstart();   // the attempt as it stands before its first tick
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
    if (!unkept()) {   // played slow or rewound: counts as won, but is kept as no one's best
      moviehdr h;   // the start value stays as the recording began
      readmoviehdr(movie.data(), moviehead, h);
      h.score = score;
      for (size_t i = 0; i < h.name.size(); i++) h.name[i] = playername[i];
      writemoviehdr(h, movie.data());
      // decided under the library's lock against what is stored then; says what came of it
      storebest(pty);
    }
  }
  // what the tally waits for, below its longest text
  pty = pressy;
  centertext("PRESS SPACE");
  copyup();
  fadein();
  // the frame loop runs the wait, play resting; the line below stays blank but for a message
  tallyback = mode;
  tallyplaying = playing;
  tallycount2 = randcount2;
  playing = 0;
  blankbottom();
  mode = mode8;
}

// What follows a level: the next one, or the demo.
void afterlevel() {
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

bool addeddown(unsigned keysym) { return checkdown(keysym) && !rckey(keysym); }

void togglesound() {
  mutesound(!soundmuted);
  notebottom(soundmuted ? "SOUND OFF" : "SOUND ON", noteframes);
}

void mode1() {
  void (*const self)() = mode;  // a key below may leave play; then the rest does nothing
  // leaving asks first; a win or a catch in this tick goes before it
  if ((checkdown(ksq) || checkdown(ksescape)) && !wonflag && !lostflag) {
    askleave();
    return;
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
    if (!lostflag) {  // k gives up: the restart comes at once
      samelevel();
      return;
    }
    // caught: the playfield holds still a second, the game step resting, before the restart
    playing = 0;
    beatframe = 0;
    beatcount2 = randcount2;
    hintoff();
    setbottom("CAUGHT!");
    drawbottom();
    mode = mode7;
    return;
  }
  if (mode != self) return;
  if (canrewind()) {
    startrewind();
    return;
  }
  if (namedlevel && !freezing) {
    // the first move: the usual lines come back
    namedlevel = 0;
    hintoff();
  }
  if (!namedlevel) goldbottom();
  if (addeddown(ksm)) togglesound();
  playspeedkeys();
  if (addeddown(ksh)) watchstored();
  if (mode == self) stepbottom();
}

void mode7() {
  if (checkdown(ksq) || checkdown(ksescape)) {
    endplay();
    initdemo();
    return;
  }
  // the mistake undone: back into the attempt just lost
  if (canrewind()) {
    startrewind();
    return;
  }
  if (addeddown(ksm)) togglesound();
  playspeedkeys();
  stepbottom();
  drawbottom();
  if (++beatframe < beatframes) return;
  // the restart draws its random start as it would have at the catch, so the beat changes
  // nothing of the next attempt's recording
  randcount2 = beatcount2;
  playing = 1;
  mode = mode1;
  samelevel();
}

void watchstored() {
  if (clevel != 0 && !hasmovie(clevel)) {
    notebottom("NO STORED GAME", noteframes);
    return;
  }
  fadeout();
  endplay();
  mode = mode6;
  playing = 1;
  recording = 0;
  restoresprites();
  showattempt(true);
  setbottom("STORED GAME - ESC RETURNS");
  fadein();
}

void mode6() {
  // the replay ends with its winning tick, or where its input runs out
  if (checkdown(ksescape) || wonflag || !moviemore()) {
    endplay();
    mode = mode1;
    startgame();
    return;
  }
  if (addeddown(ksm)) togglesound();
  playspeedkeys();
  stepbottom();
}

void nextlevel(int passed) {
  fadeout();
  spritesoff();
  if (passed) tally();   // the tally's screen comes first; afterlevel follows it
  if (passed) recordwin();
  else afterlevel();
}

void mode8() {
  // the tally waits for its store: the frames go on, and the keys count once it has answered
  const bool waiting = storepending();
  storestep();
  if (waiting || (!checkdown(ksspace) && !checkdown(ksescape))) {
    stepbottom();
    drawbottom();
    return;
  }
  fadeout();
  clear();
  // the next level starts as it would have at the win, its random start drawn then
  playing = tallyplaying;
  randcount2 = tallycount2;
  mode = tallyback;
  afterlevel();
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
  hintoff();
  quiet();
  restoresprites();
  spritesoff();
  playing = 0;
  levelbuff = levelback;
}

void flowreset() {
  namedlevel = 0;
  hintup = 0;
  beatframe = 0;
  beatcount2 = 0;
  tallyback = nullptr;
  tallyplaying = 0;
  tallycount2 = 0;
  storereset();
}

// Screen changes happen at once; these mark where a fade would go.
void fadeout() {}
void fadein() {}
