// A forked child of the game that plays the rules (the level generator's searches) must not
// speak on the parent's connection: it forgets the display, and every drawing does nothing.
#include "x/x.h"
#include "x/xlocal.h"

void xdetach() { dp = nullptr; }
