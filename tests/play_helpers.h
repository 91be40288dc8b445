// Shared by the tests of the speed and the rewind: a game as F1 starts one, and a won game's
// recording replayed from its start value.
#ifndef GROX_TESTS_PLAY_HELPERS_H
#define GROX_TESTS_PLAY_HELPERS_H

#include "flow_helpers.h"

namespace playtest {

// A fresh game of level n of home as F1 starts one, the start value of randcount given.
inline void startgameat(const std::string& home, int n, int start) {
  worldreset();
  corereset();
  xreset();
  flowtest::useresources(home);
  std::snprintf(playername.data(), playername.size(), "player");
  clevel = n;
  ASSERT_EQ(loadlevel(n), 1);
  randcount2 = static_cast<uint8_t>(start);
  mode = mode1;
  startgame();
}

// The score the tally makes of the world as play leaves it at the win.
inline int32_t finalscore() {
  const int32_t bonus = !(playflags & 0x01) ? 20000 : !(playflags & 0x02) ? 10000 : 0;
  return score + 100 * time1 + bonus;
}

// What a recording came to when replayed headless from its start value.
struct replayed {
  int won = 0, lost = 0;
  int ticks = 0;       // ticks played (the frozen start not counted)
  int32_t final = 0;   // the tally's score of it
  int gold = 0;        // gold left
};

// Stores m as level n's movie in home and replays it, as h does, until the win, a catch or
// the end of its input.
inline replayed replaymovie(const std::string& home, int n, const std::vector<uint8_t>& m) {
  flowtest::putmovie(home, n, m);
  endplay();
  worldreset();
  replayed r;
  if (!loadlevel(n)) return r;
  recording = 0;
  playing = 1;
  initplay(n, 0);
  while (!wonflag && !lostflag && moviemore()) {
    movement();
    aftermovement();
    r.ticks += !freezing;
  }
  r.won = wonflag;
  r.lost = lostflag;
  r.final = finalscore();
  r.gold = numgold;
  return r;
}

}  // namespace playtest

#endif
