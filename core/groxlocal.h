// Program core, internal: helpers shared by the flow between levels and the demo and menu.
#ifndef GROX_GROXLOCAL_H
#define GROX_GROXLOCAL_H

// Highest level that can have both records (level n is resource 2n - 2, its movie 2n - 1).
constexpr int maxlevel = maxresources / 2;

bool levelnumber(int n);   // n can name a level: 0 (built in) to maxlevel
bool hasmovie(int n);      // level n has a stored best game (level 0's is built in: false here)
bool herogrid();           // the grid holds a hero start, so it can be played

// keys of the demo, the menu and play that only this part of the program tests
constexpr unsigned ksh = 0x68, ksm = 0x6D, ksf6 = 0xFFC3;
constexpr int beatframes = 32;   // a second: the caught hero's beat before the restart
constexpr int noteframes = 64;   // two seconds: a message on the line below the playfield

// A key the game adds that went down and that no rc movement key names (those keep their own
// meaning): m and h.
bool addeddown(unsigned keysym);
// m: mutes or unmutes the sound and says so for two seconds on the line below the playfield.
void togglesound();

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
