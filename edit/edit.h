// Level editor: drawing levels with the mouse, validity rules, test play, loading and writing.
#ifndef GROX_EDIT_H
#define GROX_EDIT_H

#include <cstdint>

#include "world/world.h"

extern grid editlevel;       // the level being edited, kept between visits
extern int edittype;         // selected cell code / palette slot
extern uint8_t emodified;

void editinit();             // start-up
void filllevel(grid& g, uint8_t code);
const char* checks();        // validity of levelbuff: null or the message
void toedit();               // enters the editor, mode = mode4
void mode4();
void mode5();
void editprocess();          // per frame, before the handler; only while mode is mode4

#endif
