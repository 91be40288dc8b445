// Display and input: the window, surfaces, colours, figure sheet, blits, font, keyboard and mouse.
// The only module that talks to Xlib; no X type appears here. Every call is harmless
// (does nothing, answers 0) while no display is open, so the rules run headless.
#ifndef GROX_X_H
#define GROX_X_H

#include <array>
#include <cstdint>

// keysyms the program tests
constexpr unsigned ksspace = 0x20;
constexpr unsigned ksx = 0x78;
constexpr unsigned ksq = 0x71;
constexpr unsigned ksk = 0x6B;
constexpr unsigned ksbackspace = 0xFF08;
constexpr unsigned ksreturn = 0xFF0D;
constexpr unsigned kspause = 0xFF13;
constexpr unsigned kssysreq = 0xFF15;
constexpr unsigned ksescape = 0xFF1B;
constexpr unsigned ksprint = 0xFF61;
constexpr unsigned kskpadd = 0xFFAB;
constexpr unsigned kskpsubtract = 0xFFAD;
constexpr unsigned ksf1 = 0xFFBE;
constexpr unsigned ksf2 = 0xFFBF;
constexpr unsigned ksf3 = 0xFFC0;
constexpr unsigned ksf4 = 0xFFC1;
constexpr unsigned ksf5 = 0xFFC2;
constexpr unsigned ksf7 = 0xFFC4;
constexpr unsigned ksf8 = 0xFFC5;
constexpr unsigned ksf10 = 0xFFC7;
constexpr unsigned ksf11 = 0xFFC8;
constexpr unsigned ksshiftl = 0xFFE1;
constexpr unsigned ksshiftr = 0xFFE2;
constexpr unsigned ksaltl = 0xFFE9;

constexpr int winw = 640, winh = 480;

// ---- window, colours, figures ----------------------------------------------------

// Start-up, once: opens the display named by DISPLAY and the window (title "X Groxer" and a
// byline, _NET_WM_NAME "X Groxer" in UTF-8, WM_CLASS "groxer", "Groxer", WM_PROTOCOLS
// WM_DELETE_WINDOW so that the close button reaches scaninput, fixed 640x480 at 20,20), the
// four GCs, the surfaces (all cleared to pixel 0) and the scratch image; input state empty.
// Ends the process on failure: status 1 "Cannot open display", 3 when the window name cannot
// be made.
void openx(int argc, char** argv);
// Start-up, once the pictures are loaded (after makefigures): the window's _NET_WM_ICON, the
// hero's figure of gfxsets[1] (figure 72, as the desktop icons) at 24x24 and doubled to
// 48x48, ARGB with colour index 0 transparent. Nothing without a display or pictures.
void seticon();
// In a forked child: the display forgotten without a word to the server (the parent's
// connection stays the parent's), so that drawing does nothing there.
void xdetach();
void closex();                       // shutdown: GCs, window and display go; xopen() is 0 again
int xopen();                         // 1 while a display is open
// Rebuilding the game's colours and figures (start-up, leaving the graphics editor):
// dumpgfx, createinout for sets 0..3, getcolors, getfigures, in that order.
void dumpgfx();                      // empties the shared colour table (usedcolors = 0)
// Adds the RGB of every colour index the set's pixels use (1..255, in order) to mymap, sharing
// equal RGB, and fills the set's slots; past 256 slots a colour takes the nearest slot.
// Headless: needs no display.
void createinout(int set);
// Allocates map2 in the default colormap; a failure prints "Failed on color %d" and takes the
// nearest colour already allocated (black when none).
void getcolors();
void getfigures();                   // cuts all 384 figures and masks into the sheets
void makefigures();                  // the whole rebuild from the four sets, in that order
void gfxfetch(int set, int fig, int sheetfig);  // one figure: set 0..3, fig 0..95, sheet 0..383
// Graphics editor: colormapon on entry, palette on every repaint or colour change, colormapoff
// on leaving. On TrueColor and DirectColor visuals xcolors are composed from the visual's
// masks, so each entry shows its palette RGB exactly; elsewhere a private colormap holds them.
void colormapon();
void palette(const uint8_t* pal768); // 256 RGB triples; fills xcolors
void colormapoff();                  // xcolors keep their values
unsigned long getcolor(const char* name);  // named colour; ends with status 4 when it fails

extern std::array<uint8_t, 768> mymap;        // shared colour table, RGB per slot
extern int usedcolors;
extern std::array<unsigned long, 256> map2;   // X pixel per slot
extern std::array<unsigned long, 256> xcolors;// X pixel per editor palette index

// ---- zoom and full screen ---------------------------------------------------------------
// Every coordinate of the game stays 640x480. The surfaces (frame, figure sheets, font,
// save-under slots) are held on the server at the zoom, scaled once by the X Rendering
// Extension (nearest neighbour) at start, at a zoom change and when figures change, so each
// frame's copies are plain copies; captures read the frame back at 640x480.

constexpr int maxzoom = 8;
// the largest zoom whose window fits the work area (_NET_WORKAREA of the current desktop when
// the window manager offers it, else the screen), at least 1
constexpr int zoomauto = 0;
// Before openx: the zoom of the window (1..8 or zoomauto; default 1) and whether it opens in
// full screen. Without the rendering extension openx keeps zoom 1, saying so in one line when
// a zoom above 1 was named.
void setzoom(int n);
void setfullscreen(int on);
int xzoom();                  // zoom of the copies to the window now; 1 with no display
int xfullscreen();            // 1 while the window fills the screen
// F11: full screen through the window manager when it supports it, else by moving the window
// over the screen; again, back to the window at its zoom. The new size takes effect when the
// server confirms it (scaninput), with the frame centred on black at the largest zoom that fits.
void togglefullscreen();

// ---- blits and primitives (all into the off-screen frame unless named copy) --------
// Main thread only. None records a mark or copies by itself, except the copy operations.
// Colour arguments index xcolors (the editor's palette); figures are 0..383.

void puttile(int x, int y, int figure);  // index 0 transparent: the frame shows through
// As puttile at half size, 12x12 (every other pixel of every other row): previews of levels.
void putsmall(int x, int y, int figure);
void store(int x, int y, int slot);      // 24x24 of the frame into save-under slot 0..19
// and back; done when anything next reads or writes the square (or keepsettled), so that a
// sprite that stands still can stay on the frame
void restore(int x, int y, int slot);
// The sprite passes. putsprite is puttile for the sprite of a slot, remembered with its
// square. keepsettled, before a frame's stores, takes where each of the 16 slots' sprites is
// to be shown (figure < 0: not shown) and answers which stay on the frame as they are: the
// restore asked for the slot waits at that very square, its sprite was drawn there with that
// figure and copied to the window, nothing has reached the square since, and no sprite put
// back or drawn anew this frame meets it. Every other restore is done; theirs are held, and
// dropped when standing then tells drawsprites that the sprite needs no draw (anything that
// reaches the square before that does the restore after all).
struct spot {
  int x, y, figure;
};
void putsprite(int x, int y, int figure, int slot);
void keepsettled(const std::array<spot, 16>& spots, std::array<uint8_t, 16>& kept);
int standing(int slot, int x, int y, int figure);
// What the frame loop's copy (core's copyframe) must send beyond the marked squares: the whole
// frame, the top or the bottom text band. Set by whoever drew there; copyup and copyframe clear
// them.
extern uint8_t needwhole, needtoptext, needbottomtext;
void copyup();                        // whole frame to window; clears needwhole/needtoptext/needbottomtext
void copyupxy(int x, int y);                    // one 24x24 square to the window
void copyupxysize(int x, int y, int w, int h);  // clipped at the window's edge
void clear();                                   // the whole frame to pixel value 0
void xflush();                        // sends what is buffered; waits for nothing
void xsync();
unsigned long xrequests();            // requests made on the connection so far; 0 with none
void drawbox(int x, int y, int size, int colour);
void drawbox2(int x, int y, int w, int h, int colour);
void drawfillrect(int x, int y, int size, int colour);
void bigpixel(int x, int y, int colour);
void invert(int x, int y);
void drawsquare(int x, int y, const uint8_t* idx576);
void drawstring(const char* text, int x, int y, int colour);
// Reads the off-screen frame back as 640x480 RGB triples; 0 when no display is open.
int readframe(uint8_t* rgb);

// ---- font ----------------------------------------------------------------------------

extern std::array<uint8_t, 128> fmap;   // glyph per character code
void fontinit();                        // start-up: fills fmap from the font string
// Copies the 8x12 glyph of c, opaque, into the frame at x, y; codes outside 0..127 show
// glyph 53. Nothing reaches the window until the caller copies the band.
void writechar(int x, int y, int c);

// ---- keyboard and mouse ----------------------------------------------------------------

struct keypair { unsigned keysym; int ch; };
extern const std::array<keypair, 41> keylist;   // text entry table, ended by keysym 0xFF

// Once per frame (and per tick of a blocking dialogue): takes every queued event and reads the
// game pads (with none in use SDL looks for one only after a change in /dev/input). Key presses
// (keysym at index 0, so unshifted) go to the down list and the held list, releases leave
// the held list, focus-out empties it, buttons and motion update their state, Expose copies
// the whole frame to the window, the window manager's WM_DELETE_WINDOW is a close request.
void scaninput();
int checkpressed(unsigned keysym);     // held now
int checkdown(unsigned keysym);        // went down in the latest scan
int checkbutton(int b);                // button b (1..5) held: its bit, else 0
int checkbuttondown(int b);            // button b went down in the latest scan
int anydown();                         // key-down events of the latest scan
int closeasked();                      // 1 when the latest scan had a close request
unsigned firstdown();                  // the first of them (of an earlier scan when none)
unsigned nthdown(int i);               // the i-th of them in the order they came, 0 if none
// pointer from the latest motion event in frame pixels (the window's, less the offset and
// divided by the zoom), not clamped
int getmousex();
int getmousey();

// The X name of a keysym ("KP_Up", "Left", "z"), a pad code's name ("Pad_South"); "" for a
// keysym without one. No display needed.
const char* keyname(unsigned keysym);

// ---- game pads --------------------------------------------------------------------------
// Pads (SDL's game controller API, input only) reach the game as keys: each control held is
// held under its own code below and under the keys it stands for, and goes down in the scan
// it was pressed in. D-pad and left stick (past half its travel, along the stronger axis):
// Pad_Up.. and the arrows; South: Return then Space; West: F7; North: F6; Back: Escape;
// Start: Pause. South and L1 dig left, East and R1 dig right (the rules' extra keys).
// The codes lie above every keysym (those fit in 29 bits), so an rc key can name one.
constexpr unsigned padbase = 0x20000000;
constexpr unsigned padup = padbase + 0, paddown = padbase + 1, padleft = padbase + 2,
                   padright = padbase + 3, padsouth = padbase + 4, padeast = padbase + 5,
                   padwest = padbase + 6, padnorth = padbase + 7, padl1 = padbase + 8,
                   padr1 = padbase + 9, padback = padbase + 10, padstart = padbase + 11,
                   padguide = padbase + 12;
constexpr unsigned padcount = 13;
int padsopen();                        // pads in use now

// Sets the input state to its start (nothing held, nothing down, no close request, pointer 0,0)
// and clears the need flags of the copy.
void xreset();

// Called by waittick just before it blocks: the program has done its work for this tick.
// With GROXER_TESTSYNC set at openx, publishes the number of such waits in the window
// property _GROXER_WAITS, so tests can wait for the program instead of guessing by the clock.
void xidle();

#endif
