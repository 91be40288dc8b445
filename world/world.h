// Game world and rules: level grid, entities and sprites, movement and movies, hero, enemies.
// Runs without a display: every drawing call it makes is harmless while no window is open.
#ifndef GROX_WORLD_H
#define GROX_WORLD_H

#include <array>
#include <cstdint>

#include "files/files.h"   // moviehead: the head of a movie record

// ---- level grid -------------------------------------------------------------

constexpr int gridw = 28;                 // bytes per grid row (24 playable + 4 border)
constexpr int gridh = 17;                 // grid rows (15 playable + 2 border)
constexpr int gridsize = gridw * gridh;   // 476
constexpr int levelrecsize = 180;         // packed level record
using grid = std::array<uint8_t, gridsize>;
// a grid with every cell c
constexpr grid gridof(uint8_t c) {
  grid g{};
  g.fill(c);
  return g;
}
// top-left pixel of grid cell i on the playfield
constexpr int cellx(int i) { return 24 * (i % gridw) - 16; }
constexpr int celly(int i) { return 24 * (i / gridw) + 36; }

// cell codes
constexpr uint8_t cempty = 0;
constexpr uint8_t cbrick = 1;
constexpr uint8_t cstone = 2;     // also a hole being dug, or a hole holding a trapped enemy
constexpr uint8_t cladder = 3;
constexpr uint8_t crope = 4;
constexpr uint8_t cfalse = 5;     // false brick
constexpr uint8_t cescape = 6;    // escape ladder (stored levels only)
constexpr uint8_t cgold = 7;
constexpr uint8_t cenemy = 8;     // enemy start (stored levels only)
constexpr uint8_t chero = 9;      // hero start (stored levels only)
constexpr uint8_t chidden = 10;   // hidden enemy brick (stored levels only)
constexpr uint8_t cflash = 11;    // flashing object (stored levels only)
constexpr uint8_t ctreasure = 12;
constexpr uint8_t chole = 14;     // open hole
constexpr uint8_t cborder = 15;

// code sets, tested as bits[code] & set
constexpr int setsupport = 0x840E;
constexpr int setpassable = 0x5B99;
constexpr int setenterable = 0x58D9;
constexpr int setnodescent = 0xC026;
constexpr int setfloor = 0xC42E;

// levelbuff, levelback, movings and seed are rows of the state of play (at the end)
extern grid randoms;     // look variant 0..3 per cell, fixed for the process
extern std::array<uint8_t, 16> smap;       // shadow casters by code
extern const std::array<int, 16> bits;     // bits[k] = 1 << k
extern std::array<int, 640> xcomp, centerx;
extern std::array<int, 480> ycomp, ycomp2, centery;
extern const std::array<uint8_t, levelrecsize> demolevel0;

// Start-up: seed = 1, then smap, randoms (476 steps of stepseed) and the pixel-to-cell tables.
void maketables();
// One step of the 16-bit shift register in seed; returns the new state.
// (Named so as not to clash with the C library's rand.)
int stepseed();
// Fills levelbuff with 15 and unpacks level n into it (0: built-in); 1 loaded, 0 failed.
int loadlevel(int n);
// Unpacks a 180-byte record into rows 1..15, columns 2..25 of g; packs g back.
void unpacklevel(const uint8_t* rec, grid& g);
void packlevel(const grid& g, uint8_t* rec);
// Paints playfield and border frame into the frame; marks nothing. The player line below it is
// core's (its paintfield paints both).
void paintlevel();
// The same for any grid, with its top-left border square at x0, y0 and squares of size 24
// (puttile) or 12 (putsmall, a level's preview): paintlevel is paintgrid(levelbuff, 8, 36, 24).
void paintgrid(const grid& g, int x0, int y0, int size);
void fix(uint8_t* cell);            // repaints one cell of levelbuff and marks it
void addmodify(int i, int f);       // draws figure f on cell i and marks it
void addmodifyq(int i, int f);      // the same without marking

// ---- entities, sprites, marks ------------------------------------------------

struct sprite {
  int32_t flags;    // 0x80 shown, 0x01 background saved
  int32_t x, y;
  int32_t figure;
};
constexpr int32_t sprshown = 0x80;
constexpr int32_t sprsaved = 0x01;

struct entity {
  int32_t x, y;          // top-left of the sprite in window pixels
  sprite* spr;
  uint8_t* startcell;
  int32_t flags;
  int32_t headdir;       // hero: 3 or 4, -1 at start
  int32_t counter;
  uint8_t* hole;         // enemy: hole that trapped it / brick it came from
  uint8_t dir;           // 1 up, 2 down, 3 left, 4 right
  uint8_t bit;           // occupancy bit in movings
  uint8_t droptimer;
  uint8_t step;          // animation counter 0..23
};

// hero flags
constexpr int32_t hfalling = 0x0001;
constexpr int32_t hdigging = 0x0002;
constexpr int32_t honhead = 0x0004;
constexpr int32_t hwasfalling = 0x0100;
// enemy flags
constexpr int32_t efalling = 0x0001;
constexpr int32_t edead = 0x0008;
constexpr int32_t egold = 0x0010;
constexpr int32_t etrapped = 0x0020;
constexpr int32_t ehidden = 0x0040;

// actions
constexpr int anone = 0, aup = 1, adown = 2, aleft = 3, aright = 4, adigleft = 5, adigright = 6;

struct markpair { int x, y; };

// A frame runs restoresprites, then the rules (which take and hide sprites), changesprites,
// storesprites, drawsprites, and finally domarks (or a whole copy when x's needwhole is set).

// First entry with neither shown nor saved set, now shown at 0,0 figure 0. With all 16 taken it
// answers a spare entry outside the list, which is never drawn.
sprite* newsprite();
// A sprite left standing by the display (x's keepsettled: where and as it was, nothing drawn
// on its square) keeps its save-under and is neither stored, drawn nor marked again.
void storesprites();     // saves the frame under every shown entry, 0..15, into its slot
void drawsprites();      // marks and draws every shown entry, 15 down to 0 (0 on top)
void restoresprites();   // puts back and marks every saved entry; frees hidden ones
void spritesoff();       // erase pass, then hides the sprites of figures, holes and the flash
int whichfig(const entity* e);   // animation figure within its picture set (0..95)
void changesprites();    // while playing: positions and figures of every sprite of play
void mark(int x, int y); // notes a 24x24 square for the window; the 65th sets x's needwhole
void domarks();          // copies the noted squares to the window, merged; empties the list
void dropmarks();        // empties the list without copying (the whole frame goes up instead)

// ---- attempt start, movement, movies -------------------------------------------

constexpr int moviesize = 4120;
constexpr int moviemax = 4116;     // most bytes of a record ever read
constexpr int demomovie0size = 297;

extern const std::array<uint8_t, demomovie0size> demomovie0;
constexpr int maxlevelenemies = 6; // enemy starts honoured per level; a hidden one may come on top

// Before every attempt (flow): the level in levelbuff, recording set, sprites free. Reads the
// movie record of level (0: demomovie0) for the best score and, when replaying, the input and
// randcount; when recording, randcount is start % 24 (core passes its frame counter) and goes
// into the record. Converts levelbuff to its play form and creates the figures.
void initplay(int level, int start);
// One tick of play, once per frame while playing is set: the action from the keys (recording)
// or the movie, then doplayer and doenemies. Does nothing while frozen and no action is given.
void movement();
// 1 when one of the six movement keys of the rc file is keysym. Every key the game adds (the
// arrows, z and x, and the command keys m and h) gives way to an rc key that names it.
int rckey(unsigned keysym);
// The rest of movement once the tick's action a is known: the freeze, randcount, the figures.
void playtick(int a);
// The action replay takes next (advances mpoint); 0 past the end of the bytes read.
int movieaction();
// Nonzero while the movie being replayed has recorded input left.
int moviemore();

// ---- hero and holes (called by movement and by the frame loop) ---------------------

struct digging {
  int32_t x, y;
  uint8_t* cell;
  sprite* spr;
  int32_t timer;     // 0 free, -1 just made, then 1..360
};

// One tick of the hero with the tick's action: records it (while recording), moves him, digs,
// takes gold and treasure; raises wonflag when he climbs out, lostflag when caught.
void doplayer(entity* e, int action);
int onenemy(entity* e, int action);   // 1 when an enemy holds him up (may start head grace)
void newdig(uint8_t* cell);           // starts a hole in the brick; may release the hidden enemy
void dodiggings();                    // once per frame while playing, after movement: hole timers
void openbrick(uint8_t* cell);        // sets the cell's bit in enterable; clears calced
void closebrick(uint8_t* cell);       // clears it; clears calced
void decgold();                       // one gold less; at 0 the escape ladders appear (rethink)

// ---- enemy route rating ----------------------------------------------------------

extern int* enterable;             // enterableo + 1, fixed

void rethink();               // column masks from levelbuff; at level start and when ladders appear
void recalc();                // goal masks for the hero's cell; by doenemies while calced is 0
int findbest(int x, int y);   // direction for an enemy at (x, y): 0 stay, 1 up, 2 down, 3, 4
int uprate(int goal, int dist);     // rate one climb; 0 when it reaches the hero's row
int downrate(int goal, int dist);

// ---- enemies ------------------------------------------------------------------------

extern const std::array<uint8_t, 26> rotbytes;

void doenemies();              // by movement after doplayer: the enemies due in this tick move
void killenemy(entity* e);     // by dodiggings when a hole closes over it; it returns later
void createhidden(int cell);   // by newdig: the treasure enemy, trapped in the brick being dug

// ---- the whole state of play ----------------------------------------------------------

// Every global of the world that play changes, one row each: X(name, start value, type). The
// declarations below, the one definition of each, the fields of worldstate, saveworld,
// restoreworld and worldreset are all made from these rows, so a new global of play is one row
// here. The type comes last so that one with a comma in it needs no alias. A start value may
// use a row above it. Not in it: the tables maketables fixes for the process (randoms, smap,
// the pixel-to-cell tables) and the const tables.
#define WORLDVARS(X)                                                                          \
  /* the level grid */                                                                        \
  X(levelbuff, gridof(cborder), grid)   /* live level */                                      \
  X(levelback, {}, grid)                /* the level as the attempt began */                  \
  X(movings, {}, grid)                  /* occupancy bits: 0x80 hero, 0x80>>k enemy k */      \
  X(seed, 1, int)                       /* shift register of stepseed; maketables steps it */ \
  /* entities, sprites, marks, the flash */                                                   \
  X(entities, {}, std::array<entity, 8>)   /* 0 hero, 1..numenemies enemies */                \
  X(numenemies, 0, int)                                                                       \
  X(spritelist, {}, std::array<sprite, 16>)                                                   \
  X(marks, {}, std::array<markpair, 64>)                                                      \
  X(markpoint, 0, int)                  /* number of marks noted this frame */                \
  X(flashat, nullptr, uint8_t*)         /* cell of the flashing gold, or null */              \
  X(flashsprite, nullptr, sprite*)                                                            \
  X(flashx, 0, int)                                                                           \
  X(flashy, 0, int)                                                                           \
  X(flashtimer, 0, int)                                                                       \
  /* the attempt and its movie */                                                             \
  X(playing, 0, uint8_t)                /* a game or demo runs: core, edit and anim set it */ \
  X(movie, {}, std::array<uint8_t, moviesize>)                                                \
  X(mpoint, movie.data() + moviehead, uint8_t*)                                               \
  X(mend, movie.data() + moviemax, uint8_t*)                                                  \
  X(moviebytes, 0, int)                 /* bytes of the record replayed (never read past) */  \
  X(recording, 0, uint8_t)                                                                    \
  X(randcount, 0, uint8_t)              /* 0..23, the only chance during play */              \
  X(bestscore, 0, int32_t)                                                                    \
  X(bestname, {}, std::array<char, 20>)                                                       \
  X(freezing, 0, uint8_t)                                                                     \
  X(wonflag, 0, uint8_t)                                                                      \
  X(lostflag, 0, uint8_t)                                                                     \
  X(playflags, 0, int)                  /* 0x01 an enemy was trapped, 0x02 one was killed */  \
  X(score, 0, int32_t)                                                                        \
  X(time1, 100, int)                    /* bonus clock */                                     \
  X(time2, 0, int)                                                                            \
  X(mtflag, 0, uint8_t)                 /* status line must be formatted again */             \
  X(numgold, 0, int)                                                                          \
  X(hiddens, {}, std::array<int, 3>)                                                          \
  X(hiddennum, 0, int)                                                                        \
  X(heroon, 0, uint8_t)                 /* the level has a hero (else it never unfreezes) */  \
  X(tickaction, 0, int)                 /* the action of the last tick play advanced on */    \
  /* hero and holes */                                                                        \
  X(diggings, {}, std::array<digging, 20>)                                                    \
  X(digsound, 0, int)                                                                         \
  X(fallsound, 0, int)                                                                        \
  /* enemy route rating */                                                                    \
  X(enterableo, {}, std::array<int, 26>)                                                      \
  X(cantascend, {}, std::array<int, 24>)                                                      \
  X(cantdescend, {}, std::array<int, 24>)                                                     \
  X(stable, {}, std::array<int, 24>)                                                          \
  X(upgoal, {}, std::array<int, 24>)                                                          \
  X(downgoal, {}, std::array<int, 24>)                                                        \
  X(aboveplayer, 0, int)                                                                      \
  X(belowplayer, 0, int)                                                                      \
  X(herocol, 0, int)                    /* the hero's column index as of the last recalc */   \
  X(herorow, 0, int)                    /* and his row */                                     \
  X(calced, 0, int)                                                                           \
  X(aboveenemy, 0, int)                                                                       \
  X(belowenemy, 0, int)                                                                       \
  X(mask, 0, int)                                                                             \
  X(bestdist, 0, int)                                                                         \
  X(bestdir, 0, int)                                                                          \
  X(thisdir, 0, int)                                                                          \
  /* enemies */                                                                               \
  X(rotnum, 0, int)

#define WORLDEXTERN(name, start, ...) extern __VA_ARGS__ name;
WORLDVARS(WORLDEXTERN)
#undef WORLDEXTERN

// The rows as one value, a field per row. The pointers kept (entity sprites, cells and holes,
// the flash, the movie position) point into the world's own fixed arrays, so they stay right
// when the arrays are put back.
struct worldstate {
#define WORLDFIELD(name, start, ...) __VA_ARGS__ name;
  WORLDVARS(WORLDFIELD)
#undef WORLDFIELD
};
void saveworld(worldstate& s);           // copies the whole state of play into s
void restoreworld(const worldstate& s);  // makes the world exactly what it was when s was saved

// Sets every row to its start value, then runs maketables (so seed ends where it leaves it).
// Tests start each case with it.
void worldreset();

#endif
