// Level editor: strokes, palette, top line, validity rules, loading, writing and test play.
#include "edit/edit.h"
#include "edit/editlocal.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "core/grox.h"
#include "files/files.h"
#include "world/world.h"
#include "x/x.h"

grid editlevel;
int edittype;
uint8_t emodified;
uint8_t eunsaved;
std::array<char, 80> ewant;
uint8_t emark;
int etime;
uint8_t erepaint;
int edownb;
int edownwhere;
int elastcell;
// slot keys in slot order: grave, the digits 1..9 and 0, minus
const std::array<unsigned, eslots> typemap = {0x60, 0x31, 0x32, 0x33, 0x34, 0x35,
                                              0x36, 0x37, 0x38, 0x39, 0x30, 0x2D};

namespace {

constexpr unsigned kleft = 0xFF51;
constexpr unsigned kright = 0xFF53;
constexpr unsigned kl = 0x6C;
constexpr unsigned kw = 0x77;
constexpr unsigned kf = 0x66;

constexpr int palx = 128, paly = 450;   // hit area of slot 0; slots are 32 pixels apart
constexpr int palstep = 32;
constexpr int palhit = 23;              // a slot's hit area is 24 pixels wide and high
constexpr int topx = 32, topy = 24;     // the top text line

int egridnumber = enonumber;            // the number the kept grid was last loaded or written as
uint8_t estroked = 0;                   // the stroke under way has changed a cell (its undo step is kept)
std::array<char, 80> enext;             // the message that follows the one shown; "" none
std::array<char, 96> esaid;             // a message made here with a number or a name in it

void putline(const char* text) {
  writestring(text, topx, topy);
  needtoptext = 1;
}

void selectslot(int slot) {
  if (slot == edittype) return;
  ebox0(edittype);
  edittype = slot;
  ebox1(edittype);
}

// Cell i changes to value; the cell and the three whose shadows it casts are redrawn.
void paintcell(int i, uint8_t value) {
  if (levelbuff[i] == value) return;
  if (!estroked) undopush();   // one undo step a stroke: the grid before its first change
  estroked = 1;
  levelbuff[i] = value;
  eunsaved = 1;
  for (const int k : {i, i + 1, i + gridw, i + gridw + 1}) {
    fix(&levelbuff[k]);
    emarkcell(k);
  }
  emodified = 1;
}

// The stroke paints the cell under the cursor and every cell on the line to it from the cell
// of its previous frame, so a fast drag leaves no gaps; a still cursor paints its cell again.
void paintstroke(uint8_t value) {
  const int col = (curx - 32) / 24 + 2;
  const int row = (cury - 60) / 24 + 1;
  const int i = gridw * row + col;
  if (elastcell == enocell || elastcell == i) {
    paintcell(i, value);
  } else {
    linewalk w = linestart(elastcell % gridw, elastcell / gridw, col, row);
    while (linestep(w)) paintcell(gridw * w.y + w.x, value);   // its first cell was painted then
  }
  elastcell = i;
}

// The level number goes up; it stops at the largest int rather than wrap.
void nextnumber() {
  if (clevel < std::numeric_limits<int>::max()) clevel++;
  etime = 1;
}

}  // namespace

void editinit() {
  filllevel(editlevel, cempty);
  edittype = 1;
  emodified = 0;
  eunsaved = 0;
  ewant.fill(0);
  emark = 0;
  etime = 0;
  erepaint = 0;
  edownb = 0;
  edownwhere = eareanone;
  elastcell = enocell;
  egridnumber = enonumber;
  estroked = 0;
  enext.fill(0);
  esaid.fill(0);
  enamereset();
  undoreset();
  solvereset();
}

void eqmsg(const char* text) { std::snprintf(enext.data(), enext.size(), "%s", text); }

void eafterprompt() {
  paintedit();
  etime = 1;
}

void filllevel(grid& g, uint8_t code) {
  for (int row = 0; row < gridh; row++)
    for (int col = 0; col < gridw; col++) {
      const bool inside = row >= 1 && row <= 15 && col >= 2 && col <= 25;
      g[gridw * row + col] = inside ? code : cborder;
    }
}

const char* checks() {
  std::array<int, 16> count{};
  for (const uint8_t c : levelbuff)
    if (c < count.size()) count[c]++;
  if (count[chero] != 1) return "level must have exactly 1 player";
  if (count[cenemy] > 5) return "level cannot have more than 5 enemies";
  if (count[cflash] != 0 && count[cflash] != 3) return "level must have exactly 0 or 3 flashing objects";
  if (count[chidden] != 0 && count[chidden] != 3) return "level must have exactly 0 or 3 hidden enemies";
  if (count[cescape] != 0 && count[cgold] == 0 && count[cflash] == 0)
    return "if you have escape ladders, you must have at least 1 object";
  // the hero and enemies leave their cells empty when play starts
  bool space = false;
  for (int col = 2; col <= 25; col++) {
    const uint8_t c = levelbuff[gridw + col];
    if (c == cempty || c == cenemy || c == chero) space = true;
  }
  if (!space) return "there must be at least 1 empty space on the top row";
  return nullptr;
}

void ebox0(int slot) {
  drawbox(palx + palstep * slot, paly, 25, 0);
  needwhole = 1;
}

void ebox1(int slot) {
  drawbox(palx + palstep * slot, paly, 25, 1);
  needwhole = 1;
}

void emarktile(int x, int y, uint8_t code) {
  if (code != cfalse && code != chidden) return;
  drawfillrect(x + 8, y + 8, 8, 0);
  if (code == cfalse) drawbox(x + 10, y + 10, 3, 1);   // a ring
  else drawfillrect(x + 10, y + 10, 4, 1);            // a dot
}

void emarkcell(int i) {
  if (i >= 0 && i < int(levelbuff.size())) emarktile(cellx(i), celly(i), levelbuff[i]);
}

void emarklevel() {
  for (int row = 1; row <= 15; row++)
    for (int col = 2; col <= 25; col++) emarkcell(gridw * row + col);
}

void paintedit() {
  clear();
  paintfield();
  emarklevel();
  puteinfo();
  for (int i = 0; i < eslots; i++) {
    puttile(palx + 1 + palstep * i, paly + 1, i);
    emarktile(palx + 1 + palstep * i, paly + 1, uint8_t(i));
  }
  ebox1(edittype);
  needwhole = 1;
  copyup();
}

void toedit() {
  // the kept grid comes back with its own number; a grid never loaded or written with the first
  // number still free
  clevel = egridnumber != enonumber ? egridnumber : firstfree();
  eshow();
}

void eshow() {
  fadeout();
  restoresprites();
  levelbuff = editlevel;
  paintedit();
  fadein();
  mode = mode4;
  etime = 0;
  erepaint = 0;
  elastcell = enocell;   // a button held across the visit starts a new line
}

int efindcurs() {
  if (curx >= 32 && curx <= 607 && cury >= 60 && cury <= 419) return eareafield;
  if (cury >= paly && cury <= paly + palhit && curx >= palx && (curx - palx) / palstep < eslots &&
      (curx - palx) % palstep <= palhit)
    return eareapalette;
  return eareanone;
}

void centermsg(const char* text) {
  int len = static_cast<int>(std::strlen(text));
  if (len > elinelen) len = elinelen;
  const int left = (elinelen - len) / 2;
  std::memset(ewant.data(), ' ', elinelen);
  std::memcpy(ewant.data() + left, text, len);
  ewant[elinelen] = 0;
  emark = 1;
}

char* einfo() {
  char* t = temp.data();
  std::snprintf(t, temp.size(), "level %04d  %-34.34s  f1=keys spc=try esc=exit", clevel, numberstate(clevel));
  size_t len = std::strlen(t);
  while (len < static_cast<size_t>(elinelen)) t[len++] = ' ';
  t[elinelen] = 0;
  return t;
}

void puteinfo() { putline(einfo()); }

void editprocess() {
  if (mode != mode4) return;
  if (emark) {
    putline(ewant.data());
    emark = 0;
    etime = emsgframes;
  }
  if (etime != 0 && --etime == 0) {
    if (enext[0]) {
      centermsg(enext.data());   // shown from the next frame on, for its own 120 frames
      enext.fill(0);
    } else {
      std::snprintf(ewant.data(), ewant.size(), "%s", einfo());
      putline(ewant.data());
    }
  }
  if (mbuttons == 0) estroked = 0;
  if (checkpressed(ksaltl) && checkdown(kf)) {
    undopush();
    filllevel(levelbuff, static_cast<uint8_t>(edittype));
    erepaint = 2;
    emodified = 1;   // a fill is a change: loading over it asks first
    eunsaved = 1;
  }
  if (erepaint != 0) {
    erepaint--;
    paintfield();
    emarklevel();
    copyup();
  }
  const int where = efindcurs();
  if (mbuttons2 != 0) {
    edownb = mbuttons2;
    edownwhere = where;
    elastcell = enocell;
    if (where == eareapalette) selectslot((curx - palx) / palstep);
  }
  if (mbuttons != 0 && edownwhere == eareafield && where == eareafield)
    paintstroke((edownb & 1) ? static_cast<uint8_t>(edittype) : cempty);
  else
    elastcell = enocell;   // out of the playfield, or released: the return starts afresh
  for (int i = 0; i < eslots; i++)
    if (checkpressed(typemap[i])) selectslot(i);
}

int eload() {
  // a level that cannot be read must not wipe the level on screen
  const grid keep = levelbuff;
  if (!loadlevel(clevel)) {
    levelbuff = keep;
    return 0;
  }
  // the grid before the load is one undo step away
  const grid loaded = levelbuff;
  levelbuff = keep;
  undopush();
  levelbuff = loaded;
  enameload(clevel);
  egridnumber = clevel;
  emodified = 0;
  eunsaved = 0;
  erepaint = 2;
  return 1;
}

const char* ewrite(int alt) {
  const char* msg = checks();
  if (msg == nullptr && (clevel < elowest || clevel > ehighest)) msg = unwritable(clevel);
  std::array<uint8_t, levelrecsize> old{};
  const bool taken = msg == nullptr && getresource(2 * clevel - 2, old.data(), levelrecsize) > 0;
  if (taken && !alt) msg = "use alt-w to overwrite existing level";
  if (msg == nullptr) {
    // what the number held, named in the message, read before the write replaces it
    std::array<char, 64> was{};
    if (taken) std::snprintf(was.data(), was.size(), "%s", numberstate(clevel));
    std::array<uint8_t, levelrecsize> rec{};
    packlevel(levelbuff, rec.data());
    // the old movie no longer fits a changed level: both go in one replace of the library; a
    // level written as it is stored (a new name only) keeps its game, and a game the solver
    // found for this very grid goes in with it
    static std::array<uint8_t, moviesize> game;
    const int gamelen = solvedfor(levelbuff, game.data());
    const bool same = taken && old == rec;
    std::array<resedit, 2> change = {{{2 * clevel - 2, rec.data(), levelrecsize},
                                      {2 * clevel - 1, gamelen > 0 ? game.data() : nullptr, gamelen}}};
    std::array<uint8_t, 20> head{};
    const bool hasgame = getresource(2 * clevel - 1, head.data(), int(head.size())) > 0;
    const int count = same && (hasgame || gamelen == 0) ? 1 : 2;
    const int fault = putresources(change.data(), count);
    if (fault == -7)
      msg = "library damaged: move levels.gxl away, restart for a fresh copy";
    else if (fault == -8)
      msg = "library busy: another program is writing it, try again";
    else if (fault != 0)
      msg = "could not write level";
    if (fault == 0) {
      eunsaved = 0;
      emodified = 0;   // the grid is what the number holds: loading over it asks nothing
      egridnumber = clevel;
      if (taken && !same) std::snprintf(esaid.data(), esaid.size(), "level saved, replacing %s", was.data());
      else if (gamelen > 0 && count == 2) std::snprintf(esaid.data(), esaid.size(), "level saved with the solver's game");
      else std::snprintf(esaid.data(), esaid.size(), "level saved");
      if (enamesave(clevel, levelbuff) != 0) eqmsg("the level's name could not be written");
      if (const char* warn = reachwarning(levelbuff)) eqmsg(warn);
      msg = esaid.data();
    }
  }
  centermsg(msg);
  return msg;
}

void mode4() {
  if (checkdown(ksescape)) {
    fadeout();
    restoresprites();
    clear();
    editlevel = levelbuff;
    initdemo();
  } else if (checkdown(ksspace)) {
    const char* msg = checks();
    if (msg != nullptr) {
      centermsg(msg);
    } else {
      etest();
    }
  } else if (checkdown(kleft)) {
    if (clevel > 1) {
      clevel--;
      etime = 1;
    }
  } else if (checkdown(kskpsubtract) && !emodified) {
    if (clevel > 1) {
      clevel--;
      etime = 1;
    }
    eload();
  } else if (checkdown(kright)) {
    nextnumber();
  } else if (checkdown(kskpadd) && !emodified) {
    nextnumber();
    eload();
  } else if (checkdown(kl)) {
    if (emodified && !checkpressed(ksaltl))
      centermsg("use alt-l to load over current level");
    else
      eload();
  }
  if (mode == mode4 && checkdown(kw)) ewrite(checkpressed(ksaltl));
  for (void (*keys)() : {numberkeys, namekey, undokeys, solvekeys, helpkey})
    if (mode == mode4) keys();
}

namespace {

// The test's best line: the level's own stored best while the grid is the level stored under
// its number, else none.
void testplay() {
  startgame();
  if (storedas(clevel, levelback)) return;
  bestscore = 0;
  bestname.fill(0);
  mtflag = 1;
}

}  // namespace

void etest() {
  editlevel = levelbuff;
  fadeout();
  clear();
  mode = mode5;
  testplay();
}

void mode5() {
  if (checkdown(ksescape) || wonflag) {
    const bool won = wonflag;
    const int32_t total = score + levelbonus(time1, playflags);
    fadeout();
    endplay();
    eshow();
    if (won) {
      std::snprintf(esaid.data(), esaid.size(), "TEST PLAY WON - SCORE %ld", static_cast<long>(total));
      centermsg(esaid.data());
    }
    return;
  }
  if (lostflag || checkdown(ksk)) {
    const bool caught = lostflag;
    fadeout();
    endplay();
    testplay();
    if (caught) notebottom("CAUGHT", 64);
  }
  stepbottom();
}
