// Graphics editor: editing the figures and palettes of the four picture sets.
// Everything runs on the main thread inside the frame loop; drawing goes to the off-screen
// frame through x (harmless without a display), so the figure operations run headless.
#ifndef GROX_ANIM_H
#define GROX_ANIM_H

#include <array>
#include <cstdint>

// ---- editor state (kept between visits) --------------------------------------------

constexpr int figsize = 576;                 // 24 x 24 colour indices, row after row
using figbuf = std::array<uint8_t, figsize>;

extern int workingon;        // set being edited, 0..3
extern int animbox;          // current figure of that set, 0..95
extern int animboxx, animboxy;   // its thumbnail's top-left on the screen
extern int animcolor;        // foreground colour index
extern int animbcolor;       // background colour index
extern int animmode;         // current tool: 1 line, 2 grab, 3 box, 4 fill, 5 none, 6 draw
extern int lastanimmode;     // tool to return to after a grab
extern int cbrush;           // 0 the user brush, 1..6 a built-in brush
extern figbuf asquare;       // working figure
extern figbuf savesquare;    // undo copy
extern figbuf bsquare;       // what the magnified view shows now
extern figbuf tsquare, tsquare2;   // scratch: previews and thumbnails; the undo exchange
extern int tainted;          // working figure changed this frame; written back at its end
extern int trapdown;         // colour pick armed: 0 none, 1 foreground, 2 background
extern int animdown;         // screen area (findcurs) where the latest press began
extern int animdownx, animdowny;   // cursor at that press
extern int dbx, dby;         // view pixel at that press
extern int animlastx, animlasty;   // view pixel the freehand stroke reached last frame; -1 none
extern int oldbuttons;       // mbuttons of the previous frame
extern int lastwhere;        // area under the cursor in the previous frame
extern int coordx, coordy;   // numbers last shown in the coordinate display, -1 none
extern int animsaytime;      // frames the message of animsay stays; 0 none shown

// user brush: bsx x bsy pixels row after row, hot spot (bhx, bhy), btransp never painted
extern std::array<uint8_t, figsize> userbrush;
extern int bsx, bsy, bhx, bhy;
extern int btransp;

// built-in brushes 1..6: records of a count k and k (dx, dy) pairs, one after another
constexpr int brushints = 182;
extern const std::array<int32_t, brushints> brushes;

extern const std::array<const char*, 4> descriptions;   // "background", "hero", ...

// screen areas answered by findcurs
constexpr int areanone = 0, areacolors = 1, areaboxes = 2, areaview = 3, areatools = 4,
              areasliders = 5, areaswatch = 6;

// ---- figure operations (headless; only fixblow draws) ----------------------------

void getsquare0(uint8_t* buf, int n);     // figure n of set 0 into buf
void getsquare(uint8_t* buf, int n);      // figure n of set workingon into buf
void putsquare(int n, const uint8_t* buf);   // buf into figure n of set workingon
void copysquare(uint8_t* dst, const uint8_t* src);
// Stamps the current brush (cbrush) at (x, y); bit 1 of bits paints animbcolor.
void paintbrush(uint8_t* buf, int x, int y, int bits);
// Bresenham line with the brush stamped at every point, both ends included.
void animline(uint8_t* buf, int x0, int y0, int x1, int y1, int bits);
void animrect(uint8_t* buf, int x0, int y0, int x1, int y1, int bits);   // filled box
void animfill(uint8_t* buf, int x, int y, int colour);   // 4-connected flood fill
void makebrush(const uint8_t* buf, int x0, int y0, int x1, int y1);  // cuts the user brush
void flipx();        // user brush left to right
void flipy();        // user brush top to bottom
void rot90();        // user brush a quarter turn clockwise
void boxflipx();     // the same three for asquare
void boxflipy();
void boxrot90();
void crosshair(uint8_t* buf, int x, int y);   // inverts row y and column x (255 - c)
void outline(uint8_t* buf, int x0, int y0, int x1, int y1);   // inverts a rectangle's border
// Redraws the view pixels where buf differs from bsquare; 1 if any was drawn.
int fixblow(const uint8_t* buf);

// ---- screen, modes and per-frame work ---------------------------------------------

// Start-up (and the reset between tests): every editor global to its start value, no user brush.
void animinit();
// Called by the demo and the menu after they set mode = mode2: loads the working figure and
// its undo copy from the current figure, installs the private colormap, paints the screen.
void toanim();
// Mode handler, after animprocess in the same frame: Escape leaves (colormap off, the game's
// colours and figures rebuilt from the four sets, initdemo); Shift-S writes the set with
// savegfx; left Alt with 1..4 switches the set, keeping figure, colours, tool, brush, undo.
void mode2();
// Per frame from iterate, before editprocess; returns at once unless mode is mode2. Reads
// curx, cury, mbuttons, mbuttons2 and the keys; edits asquare and writes every change back
// into gfxsets[workingon] in the same frame; sets needwhole when the window must be copied.
// The freehand tool stamps the line from the stroke's view pixel of the previous frame
// (animlastx, animlasty) to the cursor's.
void animprocess();

// The whole editor screen; loads the set's palette first (palette), so after a palette
// change every part shows the new colours, also on a TrueColor screen.
void paintanim();
void paintboxes();           // 96 thumbnails, then the view brought up to date
void showcolors();           // the colour swatch
void colorsel(int c, int colour);
void boxsel(int n, int colour);
void rgbsel(int r, int g, int b, int colour);
void invert1(int icon);
void changecolor(int c);
void newanimmode(int m);
void coords(int a, int b);
// The message line of the editor screen: saylen glyphs at (sayx, sayy), between the title
// and the coordinates. mode2 shows there what Shift-S came to, for saytime frames, and
// then blanks it; "" blanks it at once.
constexpr int sayx = 300, sayy = 16, saylen = 12, saytime = 120;
void animsay(const char* text);
int findcurs();
int whichfunc(int ox, int oy);

// The note line below the screen's parts (76 glyphs), for what the 12 places above cannot say.
void animnote(const char* text);
// Once a frame from animprocess: names the four figures of one tile while one is current (c
// copies the working figure to all four), and says on the message line that a colour pick waits.
void animnotes();
void animnotesredraw();     // after a whole paint: the notes are written again
void animnotesreset();      // toanim and animinit: also Escape's warning may come again
const char* unsavednames(); // "BACKGROUND, HERO": the sets unsavedsets names, "" none
// The frame loop's Alt-X question in the graphics editor, with the unsaved sets named.
void animquitwarn();
// Escape with unsaved sets: the first time in a visit names them and answers true (stay).
bool animescwarn();

#endif
