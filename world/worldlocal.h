// Internal helpers of the world module: code-set tests and cell lookups shared by its files.
#ifndef GROX_WORLDLOCAL_H
#define GROX_WORLDLOCAL_H

#include "world/world.h"

// whether cell code c is in code set s
inline bool inset(int s, uint8_t c) { return (bits[c & 15] & s) != 0; }

// the cell under the centre of a figure at (x, y), offset in pixels first
inline int cellat(int x, int y) { return ycomp2[y] + xcomp[x]; }
inline int cellindex(const uint8_t* cell) { return static_cast<int>(cell - levelbuff.data()); }

// a flag counter raised by the rules; it sticks at its top instead of wrapping back to "not set"
inline void bump(uint8_t& flag) {
  if (flag < 255) ++flag;
}

// doplayer's first duty: append action a to the movie while recording
void recordaction(int a);

// Creates enemy numenemies + 1 on cell with the given direction, its sprite and occupancy bit.
entity& addenemy(int cell, uint8_t dir);

#endif
