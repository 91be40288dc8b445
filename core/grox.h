// Program core: start-up, frame loop, modes, flow between levels, status lines and prompts.
// Chief header of the grox module: the rules (world) and the data files come with it.
#ifndef GROX_GROX_H
#define GROX_GROX_H

#include <array>
#include <atomic>
#include <cstdint>

#include "files/files.h"
#include "world/world.h"

// ---- start-up and frame loop ---------------------------------------------------------

extern int ilevel;                       // start level of F4
extern int clevel;                       // level being replayed or played
extern std::array<char, 20> playername;  // at most 16 bytes, bytes 16..19 always 0
extern std::atomic<uint32_t> itimerflag; // set by the timer thread each tick; merges
extern std::atomic<int> killme;          // tells the timer thread to end
extern void (*mode)();                   // current mode handler
extern uint8_t randcount2;
extern int mbuttons, mbuttons2;          // bit 0 button 1, bit 1 button 3
extern int xpos, ypos, curx, cury;
extern std::array<char, 1024> temp;      // shared text scratch

int groxmain(int argc, char** argv);     // the whole program
int iterate();                           // one frame; 1 for Alt-X
bool altxdown();                         // Alt-X went down in this scan: no screen takes the x
void copyframe();                        // marks (or the whole frame) and text bands to the window
// The game step of a frame while playing, with the status line: movement, dodiggings,
// dectime, maketext when mtflag asks, fixtext. Headless harnesses run it tick by tick.
void playtick();
// What playtick does once movement has run, without drawing the status line: dodiggings,
// dectime, maketext when mtflag asks. The rewind's replay runs it after each tick's action.
void aftermovement();
void itimerthread();
void killithread();
void waittick();                         // blocks until the next tick and consumes it
// The tick rate the timer thread gives from its next tick on (GROXER_TESTSPEED multiplies it),
// and the rate asked for last. The frame loop sets it every frame (speedframe).
void setpace(int rate);
int pacerate();
// The frame loop, once a frame after the handler: the player's speed for play, its caught beat,
// its rewind and the stored game; normal speed everywhere else, the attract demo above all.
void speedframe();
// The frame loop, once a frame once the frame is on the window, before the handler: counts the
// ticks of the attempt being played and keeps its snapshots for the rewind.
void rewindframe();
void corereset();                        // core globals back to their start values
// The command line: --zoom N (1..8) or auto, also --zoom=N; --fullscreen; the first other
// word is the start level. Answers nullptr, or what is wrong (the options then are not used).
constexpr int zoomunset = -1;
struct startoptions {
  int zoom = zoomunset;                  // 0 for auto, zoomunset when not given
  int fullscreen = 0;
  const char* level = nullptr;           // the start level's word, nullptr when none
};
const char* readoptions(int argc, char** argv, startoptions& o);
int readzoom(const char* value);         // "auto" 0, "1".."8", else -1
// The zoom the window opens at: the command line's, else the rc file's zoom= (a bad value
// is named in a message), else auto, the largest whole zoom that fits the screen.
int startzoom(const startoptions& o);
int startlevel(int argc, char** argv);   // ilevel: atoi of the level's word, else 1
int askedforhelp(int argc, char** argv); // --help, -h or --version: prints it and answers 1
void readplayername();                   // playername from USER, then "player.nam" (up to 16 bytes)
void corestats();                        // prints ticks, frames and tick rate on stderr
// Frame loop, on Sys_Req or Print: reads the frame back and writes it as CAP%03d.lbm and
// CAP%03d.png (writecapture). Does nothing without a display.
void capturescreen();

// ---- modes and flow ----------------------------------------------------------------------

void mode0();
void mode1();
void mode3();
void mode6();                            // play's h: the stored best game of the level replays
void mode7();                            // play: the caught hero's beat before the restart
void mode8();                            // the end-of-level tally, until Space or Escape
void mode9();                            // the one-line text prompt, until Return or Escape
void mode10();                           // the key remapping, six keys one by one
void mode11();                           // play's Escape or q: resting, asking whether to leave
void mode12();                           // the level chooser, until Escape or a level is played
void moderewind();                       // play's Backspace held: the attempt runs backwards
void watchstored();                      // h in play: to mode6, or "NO STORED GAME"
void initdemo();
void startgame();
void nextlevel(int passed);
void samelevel();
void endplay();
void findlevel();
void fadeout();
void fadein();
void paintmode3();
void flowreset();                        // the flow's and the menu's state back to their start
void menureset();
void leavereset();                       // the question of mode11 back to its start
void tomode3();

// ---- lines -------------------------------------------------------------------------------

// The points of the integer (Bresenham) line from (x0, y0) to (x1, y1), both ends included:
// linestart gives the first point in (x, y), each linestep moves to the next and answers 0 once
// the end was reached. Walks figure pixels in the graphics editor and cells in the level editor.
struct linewalk {
  int x, y;              // the point reached
  int sx, sy;            // steps of x and y: -1, 0 or +1
  int xmajor;            // x is the longer axis
  int major, minor;      // lengths along the longer and the shorter axis
  int left;              // steps still to go
  int d;                 // decision: the shorter axis steps when it is 0 or more
};
linewalk linestart(int x0, int y0, int x1, int y1);
int linestep(linewalk& w);

// ---- status lines and prompts -----------------------------------------------------------

extern std::array<char, 76> topwant, bottomwant;
extern std::array<char, 72> toptext, bottomtext;
extern int pty;

void maketext();
void dectime();
void fixtext();
void writestring(const char* text, int x, int y);
void lefttext(const char* text);
void centertext(const char* text);
// The screens below run in the frame loop: each takes over mode from the handler that opens
// it, gives mode back when it ends and then calls done, in that same frame.
// The one-line prompt edits s (at most maxlen bytes, zero-filled past them on Return; Escape
// leaves s as it was), which must outlive it.
void query(char* s, int maxlen, const char* prompt, void (*done)());
void getplayername(void (*done)());
void remapkeys(void (*done)());          // the six movement keys, then written to groxrc
void blankbottom();                      // a screen's own blank line below: drawn afresh, messages kept
void statusreset();                      // status lines and pty back to their start

// The line below the playfield: a rule text (the player line, the level's name, ...) and a
// message shown over it for a number of frames. The mode handlers set them and call
// stepbottom once a frame; fixtext (or drawbottom where no game runs) draws what changed.
int playerline(char* line, int size);    // "PLAYER:" and the name, as paintfield draws it; its length
// Every full paint of the level (an attempt's start, the level editor): paintlevel, then while
// playing the player line centred below the playfield, which leaves pty at 444. Marks nothing.
void paintfield();
void setbottom(const char* text);        // the rule text, centred
void playerbottom();                     // the rule text: the player line
// The rule text in play, set every frame: the player line with the gold still to take
// (numgold), or ESCAPE LADDERS OPEN once it is all taken. Only changed characters are drawn.
void goldbottom();
// A text standing over the rule text (messages still show over it) until holdbottom(nullptr).
void holdbottom(const char* text);
void notebottom(const char* text, int ticks);
bool notestands(const char* text);       // the message on the line is text and still counts
void stepbottom();                       // one frame: counts the message down, fills bottomwant
void drawbottom();                       // draws the changed characters, playing or not
void pauseline(int on);                  // iterate: 1 at the pause (drawn at once), 0 after it

#endif
