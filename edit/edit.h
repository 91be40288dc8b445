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
extern uint8_t eunsaved;     // the level was changed since it was last loaded or written
extern uint8_t emodified;    // a stroke or a fill changed the level; cleared only by a successful load
extern std::array<char, 80> ewant;   // what the top line is to show: 72 characters and a zero
extern uint8_t emark;        // ewant holds a new message for the next editprocess
extern int etime;            // frames until the info line comes back; 0 none
extern uint8_t erepaint;     // frames still to repaint the whole level
extern int edownb;           // mbuttons2 of the press that began the stroke
extern int edownwhere;       // area in which the stroke began
constexpr int enocell = -1;
extern int elastcell;        // levelbuff cell the stroke painted last frame; enocell none
extern const std::array<unsigned, eslots> typemap;   // slot keys: ` 1 2 3 4 5 6 7 8 9 0 -

// Start-up (and tests), once: empty editlevel, slot 1, no message, no countdown, nothing
// modified. The editor's one reset: sets every global of the module.
void editinit();
// Every playable cell (rows 1..15, columns 2..25) to code, the border to 15.
void filllevel(grid& g, uint8_t code);
// Validity of levelbuff (border included): null when valid, else the message of the first of
// the six rules that fails. Reads levelbuff only. Called by mode4 for space and w.
const char* checks();
// Selection frame of a slot in colour 0 (erase) or 1 (show) into the frame; sets needwhole.
void ebox0(int slot);
void ebox1(int slot);
// The whole editor screen from levelbuff, clevel and edittype into the frame, then onto the
// window (copyup). Called on entering the editor and on the return from test play.
void paintedit();
// The editor's own mark on a tile of false brick or hidden-enemy brick (other codes get
// none), which look like brick in play: an 8x8 square of colour 0 in the middle of the
// 24x24 tile at (x, y), with a ring (false brick) or a dot (hidden enemy) of colour 1.
// Drawn on the palette and the playfield of the editor only, never in play.
void emarktile(int x, int y, uint8_t code);
void emarkcell(int i);       // the mark of levelbuff cell i, at its place on the playfield
void emarklevel();           // every cell's mark, after the playfield was painted
// Enters the editor from the demo or the menu (after endplay): editlevel to levelbuff, paint,
// mode = mode4, no countdown, no repaint pending, no stroke to join.
void toedit();
// Editing handler, once per frame after editprocess: the first of Escape, space, Left,
// KP_Subtract, Right, KP_Add, l that applies, then w while still editing.
void mode4();
// Test-play handler, once per frame after the game step: Escape or a win back to mode4 with
// editlevel; a death or k restarts. Writes nothing to the library.
void mode5();
// Area under curx, cury (frame loop's pointer): eareafield, eareapalette or eareanone.
int efindcurs();
// Puts text centred in a 72-character line into ewant and sets emark; the next editprocess
// shows it for 120 frames.
void centermsg(const char* text);
// Formats the info line with clevel into temp (padded to 72) and returns temp.
char* einfo();
// The info line onto the top line of the frame; sets needtoptext.
void puteinfo();
// Called by iterate every frame, before the handler; does something only while mode is mode4:
// top line, Alt-F fill, repaint, strokes (mbuttons, mbuttons2, curx, cury) and slot keys.
// A stroke paints the line of cells from its cell of the previous frame (elastcell) to the
// cursor's. Changes levelbuff, edittype, emodified, elastcell and the top line; marks changed
// cells through fix.
void editprocess();
// Loads level clevel into levelbuff for editing (mode4's l, KP_Add, KP_Subtract); 1 loaded:
// emodified cleared, two repaint frames follow; 0 not: the grid, the flag and the screen stay.
int eload();
// mode4's w: writes levelbuff as level clevel (alt: an existing level may be overwritten) and
// deletes its movie, through the resource file's safe replace; shows the message with
// centermsg and returns it. emodified stays as it was.
const char* ewrite(int alt);

// ---- can the level be won ---------------------------------------------------------

// What reachlevel finds in a stored level (hero, enemy and escape codes as the editor keeps them).
struct reachreport {
  bool topladder = false;        // a ladder or escape ladder stands in the top row
  bool noexit = false;           // no way out can be reached at all
  bool exitfromstart = false;    // the hero reaches a way out from his start (escape ladders out
                                 // only when there is no gold)
  int cutcount = 0;              // gold the hero can never reach
  int stuckcount = 0;            // gold he reaches, but from which no way out leads
  int diggedcount = 0;           // gold he reaches only by digging
  std::array<bool, gridsize> seen{};   // the cells the hero reaches from his start
  std::array<bool, gridsize> cut{}, stuck{};
};
// The cells reachable from start over grid g in its play form: walks, climbs, drops and (with
// dig) digs.
std::array<bool, gridsize> reachfrom(const grid& g, int start, bool dig = true);
void reachlevel(const grid& stored, reachreport& r);
// The warning the editor's write and groxtool import give for the level, or null when the
// way out and every piece of gold can be reached. Points to a buffer of its own.
const char* reachwarning(const grid& stored);

// ---- the solver -------------------------------------------------------------------------

// A winning game found by the solver: its runs as stored in a movie after the head.
struct solvegame {
  int32_t score = 0;      // with the tally's bonuses
  int start = 0;          // randcount at the start, 0..23
  int ticks = 0;
  int runlen = 0;
  std::array<uint8_t, moviemax> runs{};
};
// What the search reached after one depth, for a progress line.
struct solvestep {
  int attempt;            // 1..6, one per start value tried
  int depth;
  int states;
  long rank;
  int gold;               // gold still to take in the best state
  int herocell;
};
constexpr int solvenowin = 1, solvetoolong = 2;   // why a start value gave no game
struct solvewatch {
  void (*each)(const solvestep& s, void* data) = nullptr;
  void (*failed)(int start, int why, void* data) = nullptr;
  void* data = nullptr;
};
// Searches a game that wins stored level g with groxgen's route finder: start values from
// start (three in turn, or, at -1, a spread of six), beam candidates kept a depth. 1 found,
// into out; 0 none. Uses (and leaves changed) the whole world and core state and forgets
// resourcename: run it in a tool or a child.
int solvelevel(const grid& g, int start, int beam, solvegame& out, const solvewatch& watch);
// The movie record of s with the holder's name (at most 16 bytes): its length, at most moviemax.
int solverecord(const solvegame& s, const char* holder, uint8_t* rec);
// The end-of-level bonuses the tally adds for this clock and these play flags.
int32_t levelbonus(int time1, int flags);

#endif
