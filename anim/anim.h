// Graphics editor: editing the figures and palettes of the four picture sets.
#ifndef GROX_ANIM_H
#define GROX_ANIM_H

#include <cstdint>

extern int workingon;        // set being edited, 0..3

void animinit();             // start-up
void toanim();               // enters the editor; the caller has set mode = mode2
void mode2();
void animprocess();          // per frame, before editprocess; only while mode is mode2

#endif
