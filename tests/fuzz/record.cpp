// Fuzz target: a recorded game replays exactly. The input is a level record, a start value
// for randcount2 and a stream of held actions; the game is played with them while recording,
// the movie is stored as the end of a level stores it, and the attract demo's replay of it
// must pass through the same states tick by tick.
#include <vector>

#include "fuzzhome.h"
#include "tools/soak/playframe.h"

namespace {

constexpr int maxframes = 2000;   // at most one run per frame: the movie never fills

uint64_t digest() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(uint64_t(uint32_t(score)));
  mix(randcount);
  mix(uint64_t(numgold));
  mix(uint64_t(numenemies));
  mix(wonflag);
  mix(lostflag);
  for (int i = 0; i <= numenemies; ++i) {
    const entity& e = entities[size_t(i)];
    mix(uint64_t(uint32_t(e.x)) << 32 | uint32_t(e.y));
    mix(uint64_t(uint32_t(e.flags)) << 8 | e.dir);
  }
  for (const uint8_t c : levelbuff) mix(c);
  return h;
}

void put32(std::vector<uint8_t>& f, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) f.push_back(uint8_t(v >> s));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < levelrecsize + 2) return 0;
  fuzzhome::setup();
  worldreset();
  std::vector<uint8_t> f = {'G', 'R', 'O', 'X'};
  put32(f, 1);
  put32(f, 16);
  put32(f, levelrecsize);
  f.insert(f.end(), data, data + levelrecsize);
  fuzzhome::put(resourcename.data(), f.data(), f.size());
  randcount2 = data[levelrecsize];
  const uint8_t* in = data + levelrecsize + 1;
  const size_t left = size - levelrecsize - 1;

  // play and record, as a game started from the menu does
  clevel = 1;
  if (!loadlevel(1)) fuzzhome::fail("level not loaded");
  playing = 1;
  recording = 1;
  initplay(clevel, randcount2);
  paintfield();
  std::vector<uint64_t> states;
  size_t at = 0;
  int action = anone, hold = 0;
  while (int(states.size()) < maxframes && !wonflag && !lostflag) {
    if (hold-- <= 0) {
      if (at >= left) break;
      action = in[at] % 7;
      hold = in[at] / 7 % 12;
      ++at;
    }
    if (freezing && action == anone) continue;   // the frozen start records nothing
    playframe(action);
    states.push_back(digest());
  }
  if (states.empty()) {
    endplay();
    return 0;
  }
  // stored as the tally stores a best score: the record up to and including the last run
  const int len = int(mpoint - movie.data()) + 2;
  if (putresource(1, movie.data(), len) != 0) fuzzhome::fail("movie not stored");
  endplay();

  // the attract demo of the level replays it
  playing = 1;
  recording = 0;
  if (!loadlevel(1)) fuzzhome::fail("level not loaded again");
  initplay(clevel, randcount2);
  paintfield();
  for (size_t i = 0; i < states.size(); ++i) {
    playframe(movieaction());   // what movement does while replaying
    if (digest() != states[i]) {
      fprintf(stderr, "replay parts from the game at tick %zu of %zu\n", i, states.size());
      fuzzhome::fail("replay differs from the recorded game");
    }
  }
  endplay();
  return 0;
}
