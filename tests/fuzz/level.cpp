// Fuzz target: a level record and a movie record stored as level 1, replayed headless tick
// by tick as the attract demo does, with the frame's sprite and mark work around each tick.
// The replay must stay inside the bytes read and every tick must end. The level editor then
// loads the same record, checks it, paints it and writes it back when it is valid.
#include <vector>

#include "edit/edit.h"
#include "fuzzhome.h"
#include "tools/soak/playframe.h"

namespace {

constexpr int maxticks = 8000;   // ticks replayed of a record; libFuzzer's timeout finds a hang

void put32(std::vector<uint8_t>& f, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) f.push_back(uint8_t(v >> s));
}

void check() {
  if (mpoint < movie.data() || mpoint > movie.data() + std::max(moviebytes, moviehead))
    fuzzhome::fail("replay left the bytes read");
  if (numenemies < 0 || numenemies > 7) fuzzhome::fail("enemy count out of the table");
  for (int i = 0; i <= numenemies; ++i) {
    const entity& e = entities[size_t(i)];
    if (i == 0 && !heroon) continue;
    if (e.x < -24 || e.x > 640 || e.y < 0 || e.y > 480) fuzzhome::fail("figure left the window");
  }
  if (markpoint < 0 || markpoint > int(marks.size())) fuzzhome::fail("mark list overrun");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhome::setup();
  worldreset();
  std::vector<uint8_t> rec(data, data + std::min<size_t>(size, levelrecsize));
  rec.resize(levelrecsize, 0);
  const size_t mlen = size > levelrecsize ? size - levelrecsize : 0;
  std::vector<uint8_t> f = {'G', 'R', 'O', 'X'};
  put32(f, 2);
  put32(f, 24);
  put32(f, levelrecsize);
  put32(f, mlen ? 24 + levelrecsize : 0);
  put32(f, uint32_t(mlen));
  f.insert(f.end(), rec.begin(), rec.end());
  f.insert(f.end(), data + std::min<size_t>(size, levelrecsize), data + size);
  fuzzhome::put(resourcename.data(), f.data(), f.size());

  clevel = 1;
  playing = 1;
  recording = 0;
  if (!loadlevel(1)) fuzzhome::fail("level not loaded");
  initplay(clevel, randcount2);
  paintfield();
  changesprites();
  storesprites();
  drawsprites();
  check();
  for (int t = 0; t < maxticks && !wonflag && !lostflag; ++t) {
    playframe(movieaction());   // what movement does while replaying
    check();
    if (!moviemore() && t > 400) break;   // past the record the hero stands; let enemies come
  }
  endplay();
  playing = 0;

  editinit();
  clevel = 1;
  mode = mode4;
  if (!eload()) fuzzhome::fail("editor did not load the level");
  const char* bad = checks();
  paintedit();
  for (int f = 0; f < 3; ++f) editprocess();
  if (!bad && strcmp(ewrite(1), "level saved") != 0) fuzzhome::fail("valid level not written");
  mode = nullptr;
  return 0;
}
