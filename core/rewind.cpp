// Rewind in play: snapshots of the world every few dozen ticks in a fixed ring, and each frame
// of the rewind a restore of the nearest one with a replay of the recorded actions after it.
#include <algorithm>

#include "core/grox.h"
#include "core/groxlocal.h"
#include "sound/sound.h"
#include "x/x.h"

namespace {

constexpr int ringsize = 320;       // snapshots kept: 2.5 MiB, part of the program from its start
constexpr int firstspacing = 32;    // ticks between snapshots, doubled each time the ring is full
constexpr int backstep = 4;         // ticks a frame of the rewind goes back
constexpr int holefigure = 68;      // an open hole, drawn over its brick when the dig gets through
constexpr int holeopens = 25, holerefills = 336;   // a dig's timer when the hole opens and refills

std::array<worldstate, ringsize> ring;   // ring[k]: the world at the end of tick k * spacing
int spacing = firstspacing;
int snaps = 0;           // ring[0] .. ring[snaps - 1] belong to this attempt
int ticks = 0;           // ticks the attempt has played
uint8_t usedrewind = 0;  // this attempt went back at least once
uint8_t playedslow = 0;  // a tick of this attempt ran below normal speed

// the recording as it stood when the rewind began: the actions a frame replays come from it
std::array<uint8_t, moviesize> tape;
int tapeend = 0;         // bytes of it: the head and every run up to the one being recorded
int shown = 0;           // the tick the rewind shows

// Walks the actions of the tape, tick by tick.
struct tapecursor {
  int at = moviehead;    // the run
  int used = 0;          // its ticks already read
};

int tapeaction(tapecursor& c) {
  while (c.at + 1 < tapeend && tape[static_cast<size_t>(c.at)] <= c.used) {
    c.at += 2;
    c.used = 0;
  }
  if (c.at + 1 >= tapeend) return anone;
  c.used++;
  return tape[static_cast<size_t>(c.at + 1)];
}

// The cursor at tick t (that many ticks read).
tapecursor tapeat(int t) {
  tapecursor c;
  while (t > 0 && c.at + 1 < tapeend) {
    const int left = tape[static_cast<size_t>(c.at)];
    if (t < left) {
      c.used = t;
      break;
    }
    t -= left;
    c.at += 2;
  }
  return c;
}

int tapeticks() {
  int t = 0;
  for (int at = moviehead; at + 1 < tapeend; at += 2) t += tape[static_cast<size_t>(at)];
  return t;
}

// Every other snapshot goes, the spacing doubles: a long attempt still reaches back to its start.
void thin() {
  for (int k = 1; k < ringsize / 2; k++) ring[static_cast<size_t>(k)] = ring[static_cast<size_t>(2 * k)];
  spacing *= 2;
  snaps = ringsize / 2;
}

// The frame's pictures of what play drew that the level grid does not hold: a treasure, and
// the holes being dug, open or refilling. Over paintlevel, as the ticks that drew them did.
void paintplayed() {
  for (int i = 0; i < gridsize; i++)
    if (levelbuff[static_cast<size_t>(i)] == ctreasure) fix(&levelbuff[static_cast<size_t>(i)]);
  for (const digging& d : diggings) {
    if (d.timer == 0) continue;
    const int i = static_cast<int>(d.cell - levelbuff.data());
    addmodifyq(i, cbrick + 12 * randoms[static_cast<size_t>(i)]);
    if (d.timer >= holeopens && d.timer < holerefills) addmodifyq(i, holefigure);
  }
}

// The world at the end of tick t, as play left it then, and the playfield drawn afresh.
void jumpto(int t) {
  const int k = std::min(t / spacing, snaps - 1);
  restoreworld(ring[static_cast<size_t>(k)]);
  // the frames of the ticks between, as the frame loop ran them, without their sound
  const int muted = soundmuted;
  soundmuted = 1;
  tapecursor c = tapeat(k * spacing);
  for (int n = k * spacing; n < t; n++) {
    restoresprites();
    playtick(tapeaction(c));
    aftermovement();
    changesprites();
    storesprites();
  }
  soundmuted = muted;
  // drawn as a fresh attempt is: the field, then the sprites over it with their save-under
  restoresprites();
  paintlevel();
  paintplayed();
  maketext();
  fixtext();
  storesprites();
  drawsprites();
  dropmarks();
  copyup();
  playing = 0;   // the game step rests while the rewind stands
}

bool backspaceheld() { return checkpressed(ksbackspace) && !rckey(ksbackspace); }

}  // namespace

void rewindstart() {
  spacing = firstspacing;
  saveworld(ring[0]);
  snaps = 1;
  ticks = 0;
  usedrewind = 0;
  playedslow = 0;
}

void rewindframe() {
  if (mode != mode1 || !playing || !recording) return;
  if (freezing) {
    // until the first move the attempt stands at its start: the latest of those frames
    saveworld(ring[0]);
    return;
  }
  ticks++;
  if (belownormal()) playedslow = 1;
  if (snaps == 0 || ticks != snaps * spacing) return;
  if (snaps == ringsize) thin();
  saveworld(ring[static_cast<size_t>(snaps++)]);
}

bool canrewind() { return backspaceheld() && snaps > 0 && ticks > 0 && recording; }

void startrewind() {
  quiet();
  tape = movie;
  tapeend = static_cast<int>(mpoint - movie.data()) + 2;
  // a recording that ran out of room reaches back only from its last recorded tick
  shown = std::min(ticks, tapeticks());
  playing = 0;
  setbottom("REWIND");
  drawbottom();
  mode = moderewind;
}

void moderewind() {
  if (!backspaceheld()) {
    // play goes on from the tick shown, its recording cut there by the replay
    ticks = shown;
    snaps = std::min(snaps, shown / spacing + 1);
    playing = 1;
    goldbottom();
    mode = mode1;
    return;
  }
  if (shown > 0) {
    shown = std::max(0, shown - backstep);
    jumpto(shown);
    usedrewind = 1;
  }
  stepbottom();
  drawbottom();
}

bool unkept() {
  if (playedslow) centertext("PLAYED BELOW NORMAL SPEED - GAME NOT STORED");
  if (usedrewind) centertext("REWIND WAS USED - GAME NOT STORED");
  return playedslow || usedrewind;
}

int attemptticks() { return ticks; }

void rewindreset() {
  spacing = firstspacing;
  snaps = 0;
  ticks = 0;
  usedrewind = 0;
  playedslow = 0;
  tape.fill(0);
  tapeend = 0;
  shown = 0;
}
