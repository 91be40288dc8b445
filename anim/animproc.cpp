// Graphics editor per-frame work: strokes by the area they began in, tools, picks, keys.
#include <algorithm>
#include <cstdlib>

#include "anim/anim.h"
#include "core/grox.h"
#include "x/x.h"

namespace {

// keysyms of the tool keys, unshifted
constexpr unsigned ksbracketl = 0x5B, ksbracketr = 0x5D, ksu = 0x75, ksv = 0x76, ksy = 0x79,
                   ksz = 0x7A, ksb = 0x62, ksf = 0x66, ksr = 0x72, ksl = 0x6C, ksminus = 0x2D,
                   ksequal = 0x3D, ksperiod = 0x2E, ksd = 0x64, kscomma = 0x2C;

constexpr int button1 = 1, button3 = 2;   // bits of mbuttons

bool shiftheld() { return checkpressed(ksshiftl) || checkpressed(ksshiftr); }

// Exchanges the working figure and the undo copy.
void undo() {
  tsquare2 = asquare;
  asquare = savesquare;
  savesquare = tsquare2;
}

// Brings the view and the current thumbnail up to date with buf; both only when it changed.
void showsquare(const uint8_t* buf) {
  if (!fixblow(buf)) return;
  needwhole = 1;
  drawsquare(animboxx, animboxy, buf);
}

// Makes b (1..6) the current built-in brush, icons updated.
void setbrush(int b) {
  if (cbrush != 0) invert1(cbrush + 7);
  cbrush = b;
  invert1(cbrush + 7);
  needwhole = 1;
}

// Tools that keep working with a brush; any other becomes the draw tool.
void drawingtool() {
  if (animmode != 1 && animmode != 6) newanimmode(6);
}

void startgrab() {
  if (animmode == 2) return;
  lastanimmode = animmode;
  newanimmode(2);
}

// Moves the current-figure marker to box n.
void selectbox(int n) {
  boxsel(animbox, 255);
  animbox = n;
  animboxx = 65 + 25 * (n % 12);
  animboxy = 33 + 25 * (n / 12);
  boxsel(animbox, 0);
}

void toolpress(int k) {
  if (k >= 8 && k <= 13) {
    if (k - 7 == cbrush) return;
    setbrush(k - 7);
    drawingtool();
  } else if (k == 0) {
    undo();
    tainted = 1;
  } else if (k == 7) {
    savesquare = asquare;
    asquare.fill(static_cast<uint8_t>(animbcolor));
    tainted = 1;
  } else if (k >= 1 && k <= 6) {
    if (k == 2) startgrab();
    else newanimmode(k);
  }
}

// The press of this frame, at area where with view pixel (vx, vy).
void press(int where, int vx, int vy) {
  if (trapdown != 0) {   // an armed pick takes the press and nothing else
    const int c = asquare[24 * vy + vx];
    if (trapdown == 1 && where == areaview) changecolor(c);
    if (trapdown == 2) {
      if (where == areaview) animbcolor = c;
      showcolors();
    }
    needwhole = 1;
    trapdown = animdown = 0;
    return;
  }
  animdown = where;
  animdownx = curx;
  animdowny = cury;
  dbx = vx;
  dby = vy;
  if (where == areaview) savesquare = asquare;
  if (where == areatools) {
    toolpress(whichfunc(592, 32));
  } else if (where == areaswatch) {
    trapdown = (mbuttons2 & button1) ? 1 : 2;
    tainted = 1;
  } else if (where == areaview && animmode == 4) {
    animfill(asquare.data(), vx, vy, (mbuttons2 & button1) ? animcolor : animbcolor);
    tainted = 1;
  }
}

void endgrab(int vx, int vy) {
  if (cbrush != 0) invert1(cbrush + 7);
  needwhole = 1;
  cbrush = 0;
  makebrush(asquare.data(), dbx, dby, vx, vy);
  if (oldbuttons & button3) {   // a cut: the rectangle leaves the background behind
    animrect(asquare.data(), dbx, dby, vx, vy, button3);
    tainted = 1;
  }
  newanimmode((lastanimmode == 1 || lastanimmode == 6) ? lastanimmode : 6);
}

void figuregrid() {
  const int n = (curx - 64) / 25 + 12 * ((cury - 32) / 25);
  if ((mbuttons & button1) || (mbuttons2 & button3)) {
    if (n != animbox) {
      needwhole = 1;
      selectbox(n);
      getsquare(asquare.data(), n);
      fixblow(asquare.data());
      savesquare = asquare;
    }
  }
  if ((oldbuttons & button3) && !(mbuttons & button3) && n != animbox) {
    // the end of a button 3 drag copies the working figure here; undo gives the old pixels
    needwhole = 1;
    selectbox(n);
    getsquare(savesquare.data(), n);
    putsquare(n, asquare.data());
    drawsquare(animboxx, animboxy, asquare.data());
  }
}

void slider() {
  const int comp = (animdownx - 300) / 16;
  int v = 2 * (427 - cury);
  if (v < 0) v = 0;
  if (v > 255) v = 255;
  uint8_t& entry = gfxsets[workingon].pal[3 * animcolor + comp];
  if (entry == v) return;
  entry = static_cast<uint8_t>(v);
  needwhole = 1;
  paintanim();   // the new colour shows everywhere at once
}

// Freehand: the brush goes on every point from the previous frame's point of the stroke to
// (vx, vy), so a fast drag leaves no gaps; a stroke's first frame, or a still cursor, stamps once.
void drawstroke(int vx, int vy) {
  if (animlastx < 0 || (animlastx == vx && animlasty == vy)) {
    paintbrush(asquare.data(), vx, vy, mbuttons);
  } else {
    linewalk w = linestart(animlastx, animlasty, vx, vy);
    while (linestep(w)) paintbrush(asquare.data(), w.x, w.y, mbuttons);   // its first was stamped then
  }
  animlastx = vx;
  animlasty = vy;
}

void drawinview(int vx, int vy) {
  switch (animmode) {
    case 1:   // rubber band from the press
      asquare = savesquare;
      animline(asquare.data(), dbx, dby, vx, vy, mbuttons);
      tainted = 1;
      break;
    case 2:
      tsquare = asquare;
      outline(tsquare.data(), dbx, dby, vx, vy);
      showsquare(tsquare.data());
      break;
    case 3:
      asquare = savesquare;
      animrect(asquare.data(), dbx, dby, vx, vy, mbuttons);
      tainted = 1;
      break;
    case 6:
      drawstroke(vx, vy);
      tainted = 1;
      break;
    default:
      break;
  }
}

void preview(int where, int vx, int vy) {
  tsquare = asquare;
  if (where == areaview) {
    if (animmode == 2 || animmode == 3) crosshair(tsquare.data(), vx, vy);
    else if (animmode == 1 || animmode == 6) {
      paintbrush(tsquare.data(), vx, vy, 0);
      // every other pixel under the brush keeps the figure's own: a preview never looks like paint
      for (int i = 0; i < figsize; ++i)
        if ((i % 24 + i / 24) & 1) tsquare[size_t(i)] = asquare[size_t(i)];
    }
  }
  showsquare(tsquare.data());
}

// The mirror and rotation keys act on the user brush when it is selected, else on the figure.
void brushorfigure(void (*onbrush)(), void (*onfigure)()) {
  if (cbrush == 0) {
    onbrush();
  } else {
    onfigure();
    tainted = 1;
  }
}

void reload() {
  getgfx(workingon);   // a file that cannot be read leaves the set as it was
  getsquare(asquare.data(), animbox);
  // repaint everything: on a TrueColor screen nothing already drawn follows a new palette
  paintanim();
  tsquare = asquare;
  fixblow(tsquare.data());
  needwhole = 1;
}

void keys() {
  if (checkdown(ksbracketl)) changecolor((animcolor + 255) % 256);
  else if (checkdown(ksbracketr)) changecolor((animcolor + 1) % 256);
  if (checkdown(ksu)) {
    undo();
    tainted = 1;
  }
  if (checkdown(ksv)) newanimmode(1);
  if (checkdown(ksx)) brushorfigure(flipx, boxflipx);
  if (checkdown(ksy)) brushorfigure(flipy, boxflipy);
  if (checkdown(ksz)) brushorfigure(rot90, boxrot90);
  if (checkdown(ksb)) {
    if (shiftheld()) {
      if (cbrush != 0) {
        invert1(cbrush + 7);
        needwhole = 1;
      }
      cbrush = 0;
    } else {
      startgrab();
    }
  }
  if (checkdown(ksf)) {
    newanimmode(4);
    tainted = 1;
  }
  if (checkdown(ksr)) newanimmode(3);
  if (checkdown(ksl) && shiftheld()) reload();
  if (checkdown(ksminus) && cbrush >= 2 && cbrush <= 6) setbrush(cbrush - 1);
  if (checkdown(ksequal) && cbrush >= 1 && cbrush <= 5) setbrush(cbrush + 1);
  if (checkdown(ksperiod)) {
    if (cbrush != 1) setbrush(1);
    drawingtool();
  }
  if (checkdown(ksd)) newanimmode(6);
  if (checkdown(kscomma)) {
    trapdown = 1;
    tainted = 1;
  }
}

}  // namespace

void animprocess() {
  if (mode != mode2) return;
  const int where = findcurs();
  // the view pixel under the cursor, kept inside the figure when the cursor is elsewhere
  const int vx = std::clamp((curx - 381) / 8, 0, 23), vy = std::clamp((cury - 33) / 8, 0, 23);

  int nx = 99, ny = 99;
  if (where == areaview) {
    if (mbuttons && animdown == areaview) {   // size of the dragged rectangle
      nx = std::abs(dbx - vx) + 1;
      ny = std::abs(dby - vy) + 1;
    } else {
      nx = vx;
      ny = vy;
    }
  }
  if (nx != coordx || ny != coordy) {
    coords(nx, ny);
    coordx = nx;
    coordy = ny;
    needwhole = 1;
  }

  if (mbuttons2 & (button1 | button3)) press(where, vx, vy);

  if (animmode == 2 && animdown == areaview && !mbuttons && oldbuttons && where == areaview)
    endgrab(vx, vy);

  if (where == areacolors && animdown == areacolors && mbuttons) {
    const int c = (curx - 396) / 12 + 16 * ((cury - 256) / 12);
    if (mbuttons & button1) {
      changecolor(c);
    } else {
      animbcolor = c;
      showcolors();
      needwhole = 1;
    }
  }

  if (where == areaboxes && animdown == areaboxes) figuregrid();

  if (animdown == areasliders && mbuttons) slider();

  if (mbuttons2 & (button1 | button3)) animlastx = animlasty = -1;   // a press starts afresh
  const bool drawing = animdown == areaview && mbuttons && where == areaview;
  if (drawing) drawinview(vx, vy);
  // a freehand stroke that left the view, ended or changed tool joins nothing on its return
  if (!drawing || animmode != 6) animlastx = animlasty = -1;

  if ((where == areaview || lastwhere == areaview) && !mbuttons && !trapdown) preview(where, vx, vy);

  keys();

  if (tainted) {
    putsquare(animbox, asquare.data());
    showsquare(asquare.data());
    tainted = 0;
  }
  animnotes();

  oldbuttons = mbuttons;
  lastwhere = where;
}
