// Level editor: drawing levels with the mouse, validity rules, test play, loading and writing.
#ifndef GROX_EDIT_H
#define GROX_EDIT_H

#include <array>
#include <cstdint>

#include "world/world.h"

// screen areas answered by efindcurs and kept in edownwhere
constexpr int eareanone = 0;
constexpr int eareapalette = 1;
constexpr int eareafield = 2;

constexpr int eslots = 12;          // tile palette slots, one per placeable cell code
constexpr int elinelen = 72;        // characters of the editor's top line
constexpr int emsgframes = 120;     // frames a message stays before the info line returns

extern grid editlevel;       // the level being edited, kept between visits and during test play
extern int edittype;         // selected cell code / palette slot, 0..11
extern uint8_t emodified;    // a stroke changed a cell; cleared only by a successful load
extern std::array<char, 80> ewant;   // what the top line is to show: 72 characters and a zero
extern uint8_t emark;        // ewant holds a new message for the next editprocess
extern int etime;            // frames until the info line comes back; 0 none
extern uint8_t erepaint;     // frames still to repaint the whole level
extern int edownb;           // mbuttons2 of the press that began the stroke
extern int edownwhere;       // area in which the stroke began
extern const std::array<unsigned, eslots> typemap;   // slot keys: ` 1 2 3 4 5 6 7 8 9 0 -

// Start-up (and tests): empty editlevel, slot 1, no message, no countdown, nothing modified.
// Sets every global of the editor.
void editinit();
// Every playable cell (rows 1..15, columns 2..25) to code, the border to 15.
void filllevel(grid& g, uint8_t code);
// Validity of levelbuff: null when valid, else the message of the first rule that fails.
const char* checks();
// Selection frame of a slot in colour 0 (erase) or 1 (show) into the frame; sets needwhole.
void ebox0(int slot);
void ebox1(int slot);
// The whole editor screen into the frame and onto the window.
void paintedit();
// Enters the editor from the demo or the menu: editlevel to levelbuff, paint, mode = mode4.
void toedit();
void mode4();                // editing handler, once per frame: leave, try, level number, load, write
void mode5();                // test-play handler, once per frame after the game step
// Area under curx, cury: eareafield, eareapalette or eareanone.
int efindcurs();
// Puts text centred in a 72-character line into ewant and sets emark.
void centermsg(const char* text);
// Formats the info line with clevel into temp (padded to 72) and returns temp.
char* einfo();
// The info line onto the top line of the frame; sets needtoptext.
void puteinfo();
// Per frame, before the handler; does something only while mode is mode4: top line,
// fill, repaint, strokes and slot selection.
void editprocess();
// Loads level clevel into levelbuff for editing; 1 loaded (repaint follows), 0 not
// (the grid and the screen stay as they were).
int eload();
// The write of levelbuff as level clevel (alt: overwrite allowed); shows and returns the message.
const char* ewrite(int alt);

#endif
