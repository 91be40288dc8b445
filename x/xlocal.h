// Internal state of the display module shared by its files: the X connection, window,
// graphics contexts, surfaces and the scratch image. Nothing outside x/ includes this.
#ifndef GROX_XLOCAL_H
#define GROX_XLOCAL_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "x/x.h"

extern Display* dp;
extern int screen;
extern Window wi;
extern Colormap cmap;
extern Colormap mycolormap;       // only between colormapon and colormapoff
extern Visual* visual;
extern int xdepth;                 // default depth of the screen
extern GC copygc, andgc, orgc, xorgc;
// The surfaces are held at the zoom (N times 640x480 for the frame, and so on), so that copies
// between them and to the window are plain; artwork1 and artmask1 are the figure sheets at
// 640x480 scale, where the figures are put and from which the zoomed sheets are scaled (the
// same pixmaps at zoom 1); flat is a 640x480 scratch surface at zoom above 1, else 0.
extern Pixmap bgframe, artwork, artmask, storeage;
extern Pixmap artwork1, artmask1, flat;
extern Pixmap backdrop;            // the frame without the sprites' figures (changed.cpp)
extern XImage* myimage;
extern char* imageloc;
// interned by openx: the close button's message is WM_PROTOCOLS holding WM_DELETE_WINDOW
extern Atom wmprotocols, wmdelete;

constexpr int sheetw = 288, sheeth = 768;
constexpr int storeslots = 20;
inline bool goodslot(int slot) { return slot >= 0 && slot < storeslots; }
// the two rectangles share a pixel
inline bool meets(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh) {
  return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

// RGB (0..255 each) of an X pixel value of the default visual; cm names the colormap to ask
// when the visual has no fixed masks.
void pixeltorgb(const unsigned long* pixels, int n, Colormap cm, uint8_t* rgb);
void xinputopen();                // input state at window creation
// The held and down sets, for sources of keys other than the X events (the pads): a key that
// went down, one held now (added when missing), one let go.
void keydown(unsigned keysym);
void keyheld(unsigned keysym);
void keyup(unsigned keysym);
// Game pads: padopen at openx starts SDL's controller subsystem (no window, no signal
// handlers), padclose at closex ends it, padreset forgets what was held, padscan is
// scaninput's last step. padname: a pad code's name, null for any other code.
void padopen();
void padclose();
void padreset();
void padscan();
const char* padname(unsigned code);
int padbutton(unsigned code);     // SDL's button of a pad code, -1 for any other code

// Copies to the window go through towindow: the frame's rectangle at x, y (in 640x480 pixels,
// clipped to the frame), copied at the zoom of the surfaces and placed at (zoomx0, zoomy0).
extern int zoom, zoomx0, zoomy0;
void towindow(int x, int y, int w, int h);
// One scaled copy by the rendering extension, for what happens once (start, zoom change, a
// figure or a picture changed), never for a frame: the w x h rectangle at x, y of src, a
// surface at zoom from, to dx, dy of dst, a surface at zoom to (all in 640x480 pixels). Does
// nothing without the extension (every surface is then at zoom 1).
void rescaled(Drawable src, int from, Drawable dst, int to, int x, int y, int w, int h, int dx,
              int dy);
// the same for many rectangles of one pair of surfaces, in one set-up
struct piece {
  int x, y, w, h, dx, dy;
};
void rescaledpieces(Drawable src, int from, Drawable dst, int to, const piece* pieces, int n);
// The zoomed sheets (sheet.cpp) keep the squares of the 640x480-scale sheets in tall columns:
// their size at zoom n, the place at the zoom of the point sx, sy of the 640x480-scale sheets, the
// squares meeting the w x h rectangle at x, y scaled anew from them, and a plain copy of a w x h
// piece inside one square to dx, dy of dst (640x480 pixels), at the zoom of the surfaces.
void zoomedsheetsize(int n, int& w, int& h);
void sheetspot(int sx, int sy, int& zx, int& zy);
void zoomsheets(int x, int y, int w, int h);
void fromsheet(Pixmap sheet, Drawable dst, GC gc, int sx, int sy, int w, int h, int dx, int dy);
// the same copy to px, py in dst's own pixels (the window, with its margins)
void fromsheetat(Pixmap sheet, Drawable dst, GC gc, int sx, int sy, int w, int h, int px, int py);
// openx, after the window exists and before it is mapped: the zoom asked, the window's size
// and hints, and full screen when asked
void zoomopen();
void zoomsurfaces();              // openx, once the GCs exist: every surface, cleared to 0
void zoomclose();                 // closex, before the display closes
void xconfigured(int w, int h);   // scaninput, ConfigureNotify: the window's new size

// Figures drawn in one plain copy through their shapes, clip regions on the server at the zoom
// (XFIXES 2 or later); without the extension puttile keeps its mask and colour passes.
void shapesopen();                // openx, after the GCs: the extension and the shapes' GC
void shapesclose();               // closex
void shaperow(int sheetfig, int y, uint32_t bits);  // bit x: pixel x of row y is not transparent
void makeshape(int sheetfig);     // the figure's region at the zoom, from its rows
void makeshapes();                // every figure's, after a zoom change
// the figure into the frame through its shape; false when puttile must do the two passes
bool putshape(Drawable dst, int x, int y, int figure);
// the box around the figure's pixels (in its square; 0 wide when it has none, the whole
// square when its shape is not known)
void figurebox(int figure, int& x, int& y, int& w, int& h);

// Every access to the frame goes through these, in 640x480 pixels, so that the sprites' restores
// can wait (keep.cpp): peek before reading a rectangle, touch before writing one, shown after
// copying one to the window. putback is the restore's copy itself.
void keepreset();                 // openx: no restore waiting, no sprite known on the frame
void peek(int x, int y, int w, int h);
void touch(int x, int y, int w, int h, bool opaque = false);
void touchfigure(int x, int y, int w, int h, int slot);  // a sprite's figure, into the frame alone
void spritefigure(int x, int y, int figure, int slot);     // puttile into the frame alone
void shown(int x, int y, int w, int h);
void putback(int x, int y, int slot);

// What changed (changed.cpp). The backdrop is the frame without the sprites' figures: whatever
// else is drawn reaches both, so a restore is a copy from the backdrop of the figures' boxes
// and a store copies nothing, unless something other than a figure is drawn over the square
// before its restore; a copy to the window takes only the parts of its rectangle written since
// they were last shown. plaindraw stores and restores every square whole.
void changedreset();              // keepreset: nothing stored, the whole window to be copied
// before a write into the rectangle of the frame and the backdrop: the slots whose squares it
// meets take them; opaque: every pixel of the rectangle is written
void towrite(int x, int y, int w, int h, bool opaque);
// before a sprite's figure is drawn into the rectangle of the frame alone; show: the window
// has yet to take it (a figure baked from the window alone has been drawn there already)
void figurewrite(int x, int y, int w, int h, int slot, bool show = true);
// no figure lies in the rectangle: the frame's pixels there are the backdrop's
bool plainlayer(int x, int y, int w, int h);
void savefrom(int x, int y, int slot);  // store: the slot is to hold its square from now on
void copyparts(int x, int y, int w, int h);  // towindow's copy, inside the frame
// what is drawn that is not a sprite's figure goes to both: the frame and the backdrop
std::array<Drawable, 2> layers();
// a copy between surfaces held at the zoom, in 640x480 pixels
void copyzoomed(Drawable src, Drawable dst, GC gc, int sx, int sy, int w, int h, int dx, int dy);
// store's shortcut: slot was last put back at x, y and nothing has reached the square since
bool mirrored(int x, int y, int slot);
// Sprites' figures on the window alone (onwindow.cpp): taken into the frame (baked) before
// anything reads or writes the frame where they lie, or another figure is put over them.
void onwindowreset();             // changedreset: none
// the figure at x, y with its box bx, by, bw, bh goes to the window alone; false when it must go
// into the frame as before (the plain drawing, no shape, a slot with a figure on the frame)
bool windowfigure(int x, int y, int figure, int bx, int by, int bw, int bh, int slot);
void bakewindow(int slot);        // the slot's figure into the frame now
void bakemeeting(int x, int y, int w, int h, int except = -1);  // every one meeting the rectangle
void bakeall();
bool windowbox(int slot, int& x, int& y, int& w, int& h);  // the slot's box, when it has one
void forgetwindow(int slot);      // its restore: gone from the frame already, the window to copy
// towindow's steps: before the copy the ones not yet drawn that the band cuts go to the frame;
// each copy marks the ones it covers; after it, those and the new ones inside the band are drawn
void bakestraddling(int x, int y, int w, int h);
void windowcopied(int x, int y, int w, int h);
void drawwindowfigures(int x, int y, int w, int h);
void windowfigurepixels(unsigned long* pixels);  // readframe: the 640x480 frame's pixels take them
bool slotclear(int slot);         // changed.cpp: the slot has no figure in the frame
// keep.cpp: a write into the rectangle reaches the sprites drawn and mirrored there; the
// restores waiting there are done
void reached(int x, int y, int w, int h);
void flushmeeting(int x, int y, int w, int h);
// shapes.cpp: putshape will draw the figure; the figure on the window at its place; row y of it
bool shapeready(int figure);
void shapetowindow(int x, int y, int figure);
uint32_t shapebits(int figure, int y);
// Tests set it to draw every figure in two passes and every sprite anew each frame, as the
// reference the shortcuts must match pixel for pixel.
extern bool plaindraw;

// The half-size sheets of putsmall: gfxfetch marks them stale, closex frees them.
extern uint8_t smallstale;
void smallclose();

#endif
