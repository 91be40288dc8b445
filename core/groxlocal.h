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

// A question on the line below the playfield (the quit's, F7's) stands three seconds.
constexpr int askframes = 96;

#endif
