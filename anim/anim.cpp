// Graphics editor screen: state, painting, entering, leaving, saving and switching sets.
#include <cstdio>

#include "anim/anim.h"
#include "core/grox.h"
#include "x/x.h"

// Keeps the graphics editor's state and draws its screen into the off-screen frame. toanim loads
// the current figure into asquare and paints everything; from then on mode2 handles leaving,
// saving and switching sets, while animprocess edits through the same globals and calls the small
// marker functions here. A mark is moved by drawing the old one in colour 0 or by inverting it
// again, so state and screen must change together. paintanim rebuilds the screen from the state
// and resets the records of what is shown.
int workingon = 0;
int animbox = 0;
int animboxx = 65, animboxy = 33;
int animcolor = 1;
int animbcolor = 0;
int animmode = 6;
int lastanimmode = 6;
int cbrush = 1;
figbuf asquare{}, savesquare{}, bsquare{}, tsquare{}, tsquare2{};
int tainted = 0;
int trapdown = 0;
int animdown = 0;
int animdownx = 0, animdowny = 0;
int dbx = 0, dby = 0;
int animlastx = -1, animlasty = -1;
int oldbuttons = 0;
int lastwhere = 0;
int coordx = -1, coordy = -1;
int animsaytime = 0;

const std::array<const char*, 4> descriptions = {"background", "hero", "main enemy", "hidden enemy"};

namespace {

constexpr unsigned kss = 0x73;
constexpr std::array<unsigned, 4> kssets = {0x31, 0x32, 0x33, 0x34};   // "1".."4"

// Marker of one colour component v at the slider of component k.
void slidermark(int k, int v, int colour) { drawbox2(304 + 16 * k, 426 - v / 2, 7, 1, colour); }

// animprocess passes 99 when there is no position, which blanks both places; 7 is written as 07.
void digits(int x, int n) {
  if (n > 98) {
    writechar(x, 16, ' ');
    writechar(x + 8, 16, ' ');
    return;
  }
  writechar(x, 16, '0' + n / 10 % 10);
  writechar(x + 8, 16, '0' + n % 10);
}

// Points into the set itself, so slider edits are seen through it; fetch it again after workingon
// changes.
const uint8_t* editpal() { return gfxsets[workingon].pal.data(); }

}  // namespace

void animinit() {
  workingon = 0;
  animbox = 0;
  animboxx = 65;
  animboxy = 33;
  animcolor = 1;
  animbcolor = 0;
  animmode = 6;
  lastanimmode = 6;
  cbrush = 1;
  asquare.fill(0);
  savesquare.fill(0);
  bsquare.fill(0);
  tsquare.fill(0);
  tsquare2.fill(0);
  tainted = trapdown = animdown = 0;
  animdownx = animdowny = dbx = dby = 0;
  animlastx = animlasty = -1;
  oldbuttons = lastwhere = 0;
  coordx = coordy = -1;
  animsaytime = 0;
  userbrush.fill(0);
  bsx = bsy = bhx = bhy = 0;   // no user brush yet: stamping it paints nothing
  btransp = 0;
  animnotesreset();
}

void colorsel(int c, int colour) { drawbox(396 + 12 * (c % 16), 256 + 12 * (c / 16), 12, colour); }

void boxsel(int n, int colour) { drawbox(64 + 25 * (n % 12), 32 + 25 * (n / 12), 25, colour); }

// Component v is marked at row 426 - v / 2: 0 gives 426, 255 gives 299, and 200 and 201 share row
// 326. Erasing with colour 0 needs the values the marks were drawn with.
void rgbsel(int r, int g, int b, int colour) {
  slidermark(0, r, colour);
  slidermark(1, g, colour);
  slidermark(2, b, colour);
}

// Inverting twice restores the icon, so calls must pair up. Brush 2 is icon 9: column 1, row 4, at
// (604, 80).
void invert1(int icon) { invert(592 + 12 * (icon % 2), 32 + 12 * (icon / 2)); }

void showcolors() {
  drawbox(592, 184, 41, 255);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) {
      const bool inner = i >= 1 && i <= 3 && j >= 1 && j <= 3;
      drawfillrect(593 + 8 * i, 185 + 8 * j, 8, inner ? animcolor : animbcolor);
    }
}

void animsay(const char* text) {
  // Taken before the loop, which moves text on to its terminator.
  const bool blank = !*text;
  // opaque glyphs: the spaces after the text wipe whatever was shown before
  for (int i = 0; i < saylen; ++i) writechar(sayx + 8 * i, sayy, *text ? *text++ : ' ');
  animsaytime = blank ? 0 : saytime;
  needwhole = 1;
}

void coords(int a, int b) {
  digits(460, a);
  digits(484, b);
}

// The bounds are inclusive and hold whole cells, which keeps the callers' divisions in range:
// (587, 447) gives colour 15 + 16 * 15 = 255, and the tools end at icon 13.
int findcurs() {
  const int x = curx, y = cury;
  if (x >= 396 && x <= 587 && y >= 256 && y <= 447) return areacolors;
  if (x >= 64 && x <= 363 && y >= 32 && y <= 231) return areaboxes;
  if (x >= 381 && x <= 572 && y >= 33 && y <= 224) return areaview;
  if (x >= 592 && x <= 615 && y >= 32 && y <= 115) return areatools;
  if (x >= 300 && x <= 347 && y >= 300 && y <= 427) return areasliders;
  if (x >= 593 && x <= 632 && y >= 185 && y <= 224) return areaswatch;
  return areanone;
}

// The reverse of invert1's layout: from (592, 32), a cursor at (610, 90) gives 1 + 2 * 4 = 9.
int whichfunc(int ox, int oy) { return (curx - ox) / 12 + 2 * ((cury - oy) / 12); }

void changecolor(int c) {
  c &= 255;
  if (c == animcolor) return;
  const uint8_t* pal = editpal();
  // The old marks go while animcolor still names the old colour; its palette entry tells where
  // they are.
  colorsel(animcolor, 0);
  rgbsel(pal[3 * animcolor], pal[3 * animcolor + 1], pal[3 * animcolor + 2], 0);
  animcolor = c;
  colorsel(animcolor, 255);
  rgbsel(pal[3 * animcolor], pal[3 * animcolor + 1], pal[3 * animcolor + 2], 255);
  showcolors();
  needwhole = 1;
}

void newanimmode(int m) {
  if (m == animmode) return;
  if (animmode != 0) invert1(animmode);
  animmode = m;
  invert1(animmode);
  needwhole = 1;
}

void paintboxes() {
  for (int n = 0; n < 96; ++n) {
    getsquare(tsquare.data(), n);
    drawsquare(65 + 25 * (n % 12), 33 + 25 * (n / 12), tsquare.data());
  }
  fixblow(asquare.data());
}

void paintanim() {
  clear();
  // Matches the cleared view, so fixblow, called by paintboxes, draws the pixels that are not 0.
  // With the old contents kept, unchanged pixels would stay blank.
  bsquare.fill(0);
  palette(editpal());
  // the cleared frame stands for colour index 0 of the edited palette; on a TrueColor
  // screen pixel value 0 is plain black instead, so paint the index 0 colour over it
  drawfillrect(0, 0, winw, 0);
  const uint8_t* pal = editpal();
  rgbsel(pal[3 * animcolor], pal[3 * animcolor + 1], pal[3 * animcolor + 2], 255);
  std::array<char, 640> title{};
  std::snprintf(title.data(), title.size(), "%s artwork: %s", descriptions[workingon],
                gfxnames[workingon] ? gfxnames[workingon] : "");
  drawstring(title.data(), 4, 4, 255);
  for (int c = 0; c < 256; ++c) drawfillrect(397 + 12 * (c % 16), 257 + 12 * (c / 16), 11, c);
  drawbox(592, 184, 41, 255);
  for (int n = 0; n < 96; ++n) boxsel(n, 255);
  drawbox(380, 32, 193, 255);
  colorsel(animcolor, 255);
  // Must follow the loop above, which draws this box in 255 too.
  boxsel(animbox, 0);
  paintboxes();
  // The icons come from set 0 whichever set is edited. The inversions of brush and tool toggle
  // these pixels, so they come afterwards.
  for (int i = 0; i < 4; ++i) {
    getsquare0(tsquare.data(), 84 + i);
    drawsquare(592, 32 + 24 * i, tsquare.data());
  }
  if (cbrush != 0) invert1(cbrush + 7);
  for (int k = 0; k < 3; ++k) drawbox2(300 + 16 * k, 298, 16, 130, 255);
  if (animmode != 0) invert1(animmode);
  showcolors();
  coordx = coordy = -1;   // the clear erased the coordinate display: write it again next frame
  animsaytime = 0;        // and any message
  animnotesredraw();      // and the note line
}

void toanim() {
  fadeout();
  restoresprites();
  // With animdown 0, a button still held on entry draws nothing until a new press.
  lastwhere = animdown = trapdown = 0;
  animnotesreset();
  getsquare(asquare.data(), animbox);
  savesquare = asquare;
  colormapon();
  coordx = coordy = -1;
  paintanim();
  copyup();
  fadein();
}

void mode2() {
  // animescwarn runs only when Escape is down, because it also records that the warning was given.
  if (checkdown(ksescape) && !animescwarn()) {
    fadeout();
    restoresprites();
    clear();
    copyup();
    colormapoff();
    // the game's colours and figures come from the sets again, edits included
    makefigures();
    initdemo();
    return;
  }
  // Counts down before a new message can be set below, so that one gets its full time. A waiting
  // colour pick sets the count to 0 and so stays.
  if (animsaytime > 0 && --animsaytime == 0) animsay("");
  const bool shift = checkpressed(ksshiftl) || checkpressed(ksshiftr);
  if (checkdown(kss) && shift) animsay(savegfx(workingon) == 0 ? "SAVED" : "SAVE FAILED");
  if (!checkpressed(ksaltl)) return;
  for (int set = 0; set < 4; ++set) {
    if (!checkdown(kssets[set])) continue;
    workingon = set;
    fadeout();
    restoresprites();
    // Reads from workingon, so the new set must already be stored there.
    getsquare(asquare.data(), animbox);
    paintanim();
    storesprites();
    drawsprites();
    fadein();
    copyup();
    return;
  }
}
