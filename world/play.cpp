// Start of an attempt, one tick of play, recording and replaying movie records.
#include <algorithm>
#include <cstring>

#include "files/files.h"
#include "world/worldlocal.h"
#include "x/x.h"

// The built-in record of level 0: best score 43450 (least significant byte first), the name
// of its player, start value 1 of randcount, then 138 runs of (count, action), 4392 ticks.
const std::array<uint8_t, demomovie0size> demomovie0 = {
    0xba, 0xa9, 0x00, 0x00,                                            // best score
    'G', 'r', 'o', 'x', ' ', 'M', 'a', 's', 't', 'e', 'r', 0, 0, 0, 0, 0,  // name
    0x01,                                                              // start randcount
    0x66, 0x03, 0x10, 0x02, 0x01, 0x00, 0x05, 0x03, 0x2c, 0x02, 0x52, 0x00, 0x2e, 0x01, 0x69, 0x04,
    0x08, 0x05, 0x19, 0x04, 0x07, 0x05, 0x19, 0x04, 0x05, 0x05, 0x05, 0x00, 0x2e, 0x03, 0x04, 0x00,
    0x06, 0x05, 0x03, 0x00, 0x18, 0x04, 0x07, 0x05, 0x06, 0x00, 0x18, 0x03, 0x06, 0x00, 0x09, 0x05,
    0x08, 0x00, 0x20, 0x03, 0x0e, 0x00, 0xcd, 0x04, 0x1d, 0x01, 0x0d, 0x03, 0x06, 0x01, 0x33, 0x03,
    0x0d, 0x04, 0x08, 0x05, 0x2e, 0x04, 0x45, 0x01, 0x55, 0x03, 0x03, 0x00, 0x06, 0x04, 0x1f, 0x00,
    0x21, 0x03, 0x10, 0x06, 0x18, 0x03, 0x07, 0x06, 0x03, 0x03, 0x05, 0x00, 0x15, 0x04, 0x0f, 0x06,
    0x25, 0x04, 0x25, 0x00, 0x31, 0x02, 0x38, 0x04, 0x13, 0x03, 0x07, 0x01, 0x07, 0x03, 0x07, 0x01,
    0x0d, 0x03, 0x06, 0x01, 0x10, 0x03, 0x06, 0x01, 0x0d, 0x03, 0x08, 0x01, 0x0b, 0x03, 0x09, 0x01,
    0x0d, 0x03, 0x0c, 0x01, 0x78, 0x04, 0x0c, 0x01, 0x05, 0x00, 0x04, 0x01, 0x28, 0x00, 0x42, 0x01,
    0xbe, 0x03, 0x08, 0x06, 0x1a, 0x03, 0x06, 0x06, 0x01, 0x03, 0x04, 0x00, 0x27, 0x04, 0x08, 0x05,
    0x07, 0x00, 0x29, 0x03, 0x2e, 0x00, 0x28, 0x03, 0x01, 0x00, 0x26, 0x04, 0x1b, 0x02, 0x11, 0x03,
    0x05, 0x02, 0x50, 0x03, 0x66, 0x01, 0x16, 0x00, 0x05, 0x02, 0x01, 0x00, 0x26, 0x04, 0x07, 0x06,
    0x05, 0x00, 0x19, 0x03, 0x07, 0x06, 0x27, 0x03, 0x31, 0x01, 0x23, 0x04, 0x10, 0x00, 0x07, 0x02,
    0x2d, 0x00, 0x22, 0x03, 0x44, 0x01, 0x91, 0x04, 0x17, 0x00, 0x8b, 0x03, 0x8e, 0x00, 0x2a, 0x02,
    0x22, 0x00, 0x29, 0x01, 0xb1, 0x04, 0x06, 0x05, 0x05, 0x04, 0x08, 0x00, 0x0d, 0x04, 0x07, 0x05,
    0x1a, 0x04, 0x07, 0x05, 0x06, 0x00, 0x2e, 0x03, 0x05, 0x00, 0x06, 0x05, 0x03, 0x00, 0x18, 0x04,
    0x07, 0x05, 0x06, 0x00, 0x27, 0x03, 0x08, 0x06, 0x02, 0x03, 0x03, 0x00, 0xa8, 0x04, 0x52, 0x01,
    0x83, 0x03, 0x19, 0x01,
};

void initplay(int level, int start) {
  if (recording) randcount = static_cast<uint8_t>(start % 24);
  score = 0;
  time1 = 100;
  time2 = 0;
  mtflag = 1;
  bestname.fill(0);
  bestscore = 0;

  int got = 0;
  if (level == 0) {
    std::copy(demomovie0.begin(), demomovie0.end(), movie.begin());
    got = demomovie0size;
  } else if (level >= 1 && 2 * level - 1 < maxresources) {
    got = std::max(0, getresource(2 * level - 1, movie.data(), moviemax));
  }
  moviebytes = recording ? 0 : got;
  if (got > 0) {
    moviehdr h;
    readmoviehdr(movie.data(), got, h);   // a record too short to hold its start value replays from 0
    bestscore = h.score;
    std::copy(h.name.begin(), h.name.end(), bestname.begin());
    if (!recording) randcount = h.start;
  }
  mpoint = movie.data() + moviehead;
  if (recording) {
    movie[20] = randcount;
    movie[21] = 0;  // an empty run: the first recorded action fills it
  }

  wonflag = lostflag = 0;
  playflags = 0;
  freezing = 1;
  for (auto& d : diggings) d.timer = 0;
  numenemies = 0;
  numgold = 0;
  hiddennum = 0;
  heroon = 0;
  std::array<int, 3> flashcells{};
  int flashnum = 0;

  for (int i = 0; i < gridsize; ++i) {
    const int col = i % gridw;
    const uint8_t startdir = col <= 13 ? aright : aleft;
    movings[i] = 0;
    uint8_t c = levelbuff[i];
    levelback[i] = c;
    switch (c) {
      case chidden:
        c = cbrick;
        if (hiddennum < 3) hiddens[hiddennum++] = i;
        break;
      case cescape:
        c = cempty;
        break;
      case cflash:
        c = cgold;
        if (flashnum < 3) flashcells[flashnum++] = i;
        break;
      case chero: {
        c = cempty;
        entity& h = entities[0];
        h = entity{};
        h.x = cellx(i);
        h.y = celly(i);
        h.startcell = &levelbuff[i];
        h.headdir = -1;
        h.dir = startdir;
        h.bit = 0x80;
        movings[i] |= 0x80;
        heroon = 1;
        break;
      }
      case cenemy:
        c = cempty;
        // the level editor allows 5; a damaged record never gets more than the table holds
        if (numenemies < maxlevelenemies) addenemy(i, startdir);
        break;
      default:
        break;
    }
    levelbuff[i] = c;
    if (c == cgold) ++numgold;
  }
  // after the enemies, so that they are drawn over the hero
  entities[0].spr = heroon ? newsprite() : nullptr;
  rotnum = numenemies - 1;
  rethink();
  if (flashnum > 0) {
    const int i = flashcells[randcount % flashnum];
    flashat = &levelbuff[i];
    flashsprite = newsprite();
    flashx = cellx(i);
    flashy = celly(i);
    flashtimer = 0;
  } else {
    flashat = nullptr;
  }
}

int moviemore() { return mpoint + 2 <= movie.data() + moviebytes; }

int movieaction() {
  if (!moviemore()) return anone;  // past the recorded input: stand still
  const int a = mpoint[1];
  if (--mpoint[0] == 0) mpoint += 2;
  return a;
}

void recordaction(int a) {
  if (!recording || mpoint >= mend) return;
  if (mpoint[0] == 0) {
    mpoint[0] = 1;
    mpoint[1] = static_cast<uint8_t>(a);
  } else if (mpoint[1] == a && mpoint[0] < 255) {
    ++mpoint[0];
  } else {
    mpoint += 2;
    mpoint[0] = 1;
    mpoint[1] = static_cast<uint8_t>(a);
  }
}

namespace {

// Keys that move and dig on every keyboard and pad, beside the six of the rc file, in the order of the
// actions' priority (dig left wins over everything, up over down, left over right).
struct extrakey {
  unsigned keysym;
  int action;
};
constexpr std::array<extrakey, 10> extrakeys = {{
    {0x7A, adigleft},    // z
    {0x78, adigright},   // x
    {padsouth, adigleft},   // a pad's lower face buttons and its shoulders
    {padeast, adigright},
    {padl1, adigleft},
    {padr1, adigright},
    {0xFF52, aup},       // Up
    {0xFF54, adown},     // Down
    {0xFF51, aleft},     // Left
    {0xFF53, aright},    // Right
}};

// Held and not taken by an rc key: a key the player mapped keeps his meaning alone.
bool extraheld(int action) {
  for (const extrakey& k : extrakeys)
    if (k.action == action && checkpressed(k.keysym) && !rckey(k.keysym)) return true;
  return false;
}

static_assert(aup == 1 && adown == 2 && aleft == 3 && aright == 4 && adigleft == 5 && adigright == 6,
              "movekeys is indexed by the action less one");

int keyaction() {
  // the digs come first, then up, down, left, right
  constexpr std::array<int, 6> actions = {adigleft, adigright, aup, adown, aleft, aright};
  for (int a : actions)
    if (checkpressed(static_cast<unsigned>(movekeys[static_cast<size_t>(a - 1)])) || extraheld(a)) return a;
  return anone;
}

}  // namespace

int rckey(unsigned keysym) {
  for (int k : movekeys)
    if (static_cast<unsigned>(k) == keysym) return 1;
  return 0;
}

void movement() {
  if (!playing) return;
  playtick(recording ? keyaction() : movieaction());
}

void playtick(int a) {
  if (!heroon || (a == anone && freezing)) return;
  freezing = 0;
  tickaction = a;
  if (++randcount > 23) randcount = 0;
  doplayer(&entities[0], a);
  doenemies();
}
