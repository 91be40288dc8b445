// Program core, internal: helpers shared by the flow between levels and the demo and menu.
#ifndef GROX_GROXLOCAL_H
#define GROX_GROXLOCAL_H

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
