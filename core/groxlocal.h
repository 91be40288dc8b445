// Program core, internal: helpers shared by the flow between levels and the demo and menu.
#ifndef GROX_GROXLOCAL_H
#define GROX_GROXLOCAL_H

// Highest level that can have both records (level n is resource 2n - 2, its movie 2n - 1).
constexpr int maxlevel = maxresources / 2;

bool levelnumber(int n);   // n can name a level: 0 (built in) to maxlevel
bool hasmovie(int n);      // level n has a stored best game (level 0's is built in: false here)
bool herogrid();           // the grid holds a hero start, so it can be played

#endif
