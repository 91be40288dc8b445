// Program core, internal: helpers shared by the flow between levels and the demo and menu.
#ifndef GROX_GROXLOCAL_H
#define GROX_GROXLOCAL_H

#include "core/grox.h"

// Highest level that can have both records (level n is resource 2n - 2, its movie 2n - 1).
constexpr int maxlevel = maxresources / 2;

bool levelnumber(int n);   // n can name a level: 0 (built in) to maxlevel
bool hasmovie(int n);      // level n has a stored best game (level 0's is built in: false here)
bool herogrid();           // the grid holds a hero start, so it can be played

// keys of the demo, the menu and play that only this part of the program tests
constexpr unsigned ksh = 0x68, ksm = 0x6D, ksp = 0x70, ksf6 = 0xFFC3;
constexpr int beatframes = 32;   // a second: the caught hero's beat before the restart
constexpr int noteframes = 64;   // two seconds: a message on the line below the playfield

// A key the game adds that went down and that no rc movement key names (those keep their own
// meaning): m and h.
bool addeddown(unsigned keysym);
// m: mutes or unmutes the sound and says so for two seconds on the line below the playfield.
void togglesound();
// The keys that pause and go on went down: Pause, or p while no rc movement key names it.
bool pausedown();
// Escape or q in play: the game step rests (playing 0), the line below asks whether to leave
// the level, and mode11 waits for the answer.
void askleave();

// ---- the library as the player sees it: progress, sets and the level chooser --------------

// What the menu, F1 and the chooser show of one level, filled by scanlibrary.
struct levelentry {
  uint8_t there = 0;               // its record reads
  uint8_t hero = 0;                // it can be played
  uint8_t stored = 0;              // it has a stored best game (level 0: the built-in one)
  uint8_t won = 0;                 // this player has won it as it is now
  uint32_t sum = 0;                // the checksum of its record
  int32_t best = 0;                // the stored best score, and its holder
  std::array<char, 17> holder{};
  int set = -1;                    // in levelsets; -1 none
  levelname names;                 // its name and hint; "" when no line matches it
};
extern std::array<levelentry, maxlevel + 1> library;
extern std::array<setrecord, maxsets> levelsets;
extern int setcount;
constexpr const char* ownlevels = "OWN LEVELS";   // the group of levels outside every set
constexpr const char* builtinlevel = "BUILT IN";  // level 0's
// Reads every level record, the names, the sets and the player's progress into library. The
// grid and clevel stay as they were. Runs when a screen opens (menu, chooser, F1), not in play.
void scanlibrary();
const char* settitle(int level);   // the title of level's set as scanlibrary found it
// The first level with a hero, in library order, that the player has not won (scanlibrary
// first); 0 when none is left, and then allwon says whether there is any to win at all.
int continuelevel(int& allwon);
// The line below the playfield while a level waits: "LEVEL n: NAME", and for the first level
// of a set its title before it (sum: the checksum of its record). Reads the sets afresh.
void levelline(char* line, int size, int level, uint32_t sum, const char* name);
// The player's records, at start-up and after F5: a damaged file says so below the playfield.
void loadprogress();
// The win path, once the tally has the final score: the level as it began, its score and the
// ticks recorded, kept for this player (a game of the player only, not a replay).
void recordwin();
void progressline();               // the menu's line "WON n OF m - NOW IN: SET"
void libraryreset();

// The level chooser (core/chooser.cpp), on F6 in the menu: mode12 until Escape or a level
// is played.
void openchooser();

void chooserreset();

// The tally's store of a new best game (its movie head filled in): storebest tries at once and
// writes what it came to on the tally's line y and the one below ("STORING..." until the
// answer); storestep tries again, once a frame of the tally, until the answer has come.
// While it is pending the tally waits, and the movie buffer and levelback must stay.
void storebest(int y);
void storestep();
bool storepending();
void storereset();

// ---- game speed (core/speed.cpp) ----------------------------------------------------------

// The player's speed step, 0 (SLOWEST, 16 ticks a second) to 4 (FASTEST, 48), from gamespeed;
// 2 is NORMAL (32), also for a name that is no step's.
int speedat();
bool belownormal();                // the step is below NORMAL
const char* speedname();           // "SLOWEST" to "FASTEST"
int speedrate(int step);           // its ticks per second
// Makes step (kept within 0 to 4) the speed and writes the rc file when it changed: 1 changed.
int setspeed(int step);
// - and = (the keypad's minus and plus too) went down, and no rc movement key names them: one
// step slower or faster (none past the ends), the rc file written. 1 when one of them went down.
int speedkeys();
void playspeedkeys();              // play: speedkeys, and the speed said below for two seconds
void speedline();                  // the menu's line: the keys, the speed, Backspace's rewind

// ---- rewind (core/rewind.cpp) ------------------------------------------------------------

// Every fresh attempt, at the end of showattempt: the attempt as it stands is where a rewind
// ends at the latest, nothing played yet.
void rewindstart();
// Backspace is held (no rc movement key names it) and the attempt has ticks to go back over.
bool canrewind();
// Play (mode1) or its caught beat (mode7): the rewind begins, from the tick played last. Four
// ticks a frame back while Backspace stays held, the playfield drawn afresh each time; on its
// release play goes on from the tick shown, the recording cut there (mode back to mode1).
void startrewind();
// The tally, where a best game would be stored: when this attempt ran below normal speed or
// went back, a line for each at pty and true (the game is not stored); else false.
bool unkept();
int attemptticks();                // ticks of the attempt played, as the rewind counts them
void rewindreset();

// A question on the line below the playfield (the quit's, F7's) stands three seconds.
constexpr int askframes = 96;

#endif
