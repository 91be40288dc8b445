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
constexpr unsigned ksf8 = 0xFFC5;
constexpr unsigned ksf10 = 0xFFC7;
constexpr unsigned ksshiftl = 0xFFE1;
constexpr unsigned ksshiftr = 0xFFE2;
constexpr unsigned ksaltl = 0xFFE9;

constexpr int winw = 640, winh = 480;

// ---- window, colours, figures ----------------------------------------------------

// Opens display and window (title "X Groxer", fixed 640x480 at 20,20), GCs, surfaces, scratch
// image. Ends the process on failure (status 1 no display, 3 and 4 for the two X failures).
void openx(int argc, char** argv);
void closex();
int xopen();                         // 1 while a display is open
void dumpgfx();                      // empties the shared colour table
void createinout(int set);           // adds a set's colours to the shared table, fills its slots
void getcolors();                    // allocates map2 in the default colormap
void getfigures();                   // cuts all 384 figures and masks into the sheets
void gfxfetch(int set, int fig, int sheetfig);
void colormapon();                   // private colormap of the graphics editor
void palette(const uint8_t* pal768); // loads it and fills xcolors
void colormapoff();
unsigned long getcolor(const char* name);

extern std::array<uint8_t, 768> mymap;        // shared colour table, RGB per slot
extern int usedcolors;
extern std::array<unsigned long, 256> map2;   // X pixel per slot
extern std::array<unsigned long, 256> xcolors;// X pixel per editor palette index

// ---- blits and primitives (all into the off-screen frame unless named copy) --------

void puttile(int x, int y, int figure);
void store(int x, int y, int slot);
void restore(int x, int y, int slot);
void copyup();                        // whole frame to window; clears needwhole/needtoptext/needbottomtext
void copyupxy(int x, int y);
void copyupxysize(int x, int y, int w, int h);
void clear();
void xflush();
void xsync();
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

extern std::array<uint8_t, 128> fmap;
void fontinit();
void writechar(int x, int y, int c);   // codes >= 128 show glyph 53

// ---- keyboard and mouse ----------------------------------------------------------------

struct keypair { unsigned keysym; int ch; };
extern const std::array<keypair, 41> keylist;   // text entry table, ended by keysym 0xFF

void scaninput();
int checkpressed(unsigned keysym);
int checkdown(unsigned keysym);
int checkbutton(int b);
int checkbuttondown(int b);
int anydown();
unsigned firstdown();
int getmousex();
int getmousey();

// Sets the input state to its start (nothing held, nothing down, pointer 0,0).
void xreset();

// Called by waittick just before it blocks: the program has done its work for this tick.
// With GROXER_TESTSYNC set at openx, publishes the number of such waits in the window
// property _GROXER_WAITS, so tests can wait for the program instead of guessing by the clock.
void xidle();

#endif
