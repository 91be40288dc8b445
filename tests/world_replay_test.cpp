// Movies end to end: the built-in demo wins level 0 exactly as recorded, and a game recorded
// here, stored in a resource file and replayed from it, repeats every tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/grox.h"
#include "files/files.h"
#include "support/support.h"
#include "world_compare.h"
#include "world/world.h"
#include "x/x.h"

namespace {

using namespace worldcompare;

struct replay : testing::Test {
  void SetUp() override {
    resetrules();
    playing = 1;
  }
};

// the observable state after one frame of play
std::string digest() {
  std::string s = std::to_string(tickaction) + ":" + std::to_string(score) + ":" +
                  std::to_string(numgold) + ":" + std::to_string(randcount) + ":" +
                  std::to_string(lostflag) + ":" + std::to_string(numenemies);
  for (int k = 0; k <= numenemies; ++k) {
    const entity& e = entities[k];
    s += " " + std::to_string(e.x) + "," + std::to_string(e.y) + "," + std::to_string(e.flags) +
         "," + std::to_string(e.counter);
  }
  for (const digging& d : diggings) s += "," + std::to_string(d.timer);
  return s + " " + std::string(levelbuff.begin(), levelbuff.end());
}

// one frame of play as the frame loop runs it: the game step, the holes, the bonus clock
void frame() {
  movement();
  dodiggings();
  dectime();
}

TEST_F(replay, BuiltInMovieWinsLevelZero) {
  clevel = 0;
  recording = 0;
  ASSERT_EQ(loadlevel(0), 1);
  initplay(clevel, randcount2);
  EXPECT_EQ(bestscore, 43450);
  EXPECT_EQ(randcount, 1);
  EXPECT_EQ(numenemies, 3);
  EXPECT_EQ(numgold, 12);
  int ticks = 0, released = 0;
  while (!wonflag && moviemore()) {
    frame();
    if (freezing) continue;
    ++ticks;
    if (!released && numenemies == 4) released = ticks;
  }
  EXPECT_NE(wonflag, 0);
  EXPECT_EQ(ticks, 4392);
  EXPECT_FALSE(moviemore());  // the win comes on the last recorded tick
  EXPECT_EQ(score, 20750);
  EXPECT_EQ(time1, 27);
  EXPECT_EQ(numgold, 0);
  EXPECT_EQ(released, 2680);
  EXPECT_FALSE(playflags & 0x01);  // no ordinary enemy was trapped
  // the bonuses at the end of the level give exactly the stored best score
  EXPECT_EQ(score + 100 * time1 + 20000, bestscore);
}

TEST_F(replay, RecordedGameReplaysTickForTick) {
  // columns 2..25 of rows 1..15, one hex digit per cell
  const char* rows[15] = {
      "000000000000000000000000", "000000800000000000080000", "111311111111111111131111",
      "000300000000000000030000", "000300000700000007030000", "113111111111a11111111311",
      "003000000000000000000300", "003000000090000000000300", "003000000111110000000300",
      "003000000000000000000300", "111111111000000011111111", "000000000000000000000000",
      "000000700000000000700000", "000444444444444444444000", "111111111111111111111111",
  };
  std::array<uint8_t, levelrecsize> rec{};
  for (int r = 0; r < 15; ++r)
    for (int k = 0; k < 12; ++k) rec[12 * r + k] = static_cast<uint8_t>(std::stoi(std::string(rows[r] + 2 * k, 2), nullptr, 16));

  const std::string path = maketempdir() + "/levels.gxl";
  ASSERT_TRUE(writefile(path, std::string("GROX\0\0\0\0", 8), 0600));
  setresourcefile(path);
  ASSERT_EQ(putresource(0, rec.data(), levelrecsize), 0);

  // a game played from the keys' point of view: a fixed, varied list of actions
  clevel = 1;
  recording = 1;
  randcount2 = 37;
  ASSERT_EQ(loadlevel(1), 1);
  initplay(clevel, randcount2);
  std::vector<std::string> played;
  uint32_t lcg = 12;
  for (int i = 0; i < 5; ++i) {  // frozen: nothing is recorded
    playtick(anone);
    dodiggings();
    dectime();
  }
  int a = aleft, run = 0;
  for (int t = 0; t < 1500; ++t) {
    if (run-- <= 0) {
      lcg = lcg * 1103515245u + 12345u;
      a = static_cast<int>((lcg >> 16) % 7);
      run = static_cast<int>((lcg >> 8) % 40);
      if (t == 0) a = aleft;
    }
    playtick(a);
    dodiggings();
    dectime();
    played.push_back(digest());
  }
  EXPECT_NE(played.front(), played.back());
  // the game covers gold taken, an enemy trapped and one killed
  EXPECT_GT(score, 0);
  EXPECT_EQ(playflags, 0x03);
  // what the flow stores when the level is passed: score, name, the runs up to the current one
  const int32_t s = score;
  moviehdr h;
  ASSERT_TRUE(readmoviehdr(movie.data(), moviehead, h));
  h.score = s;
  h.name = {'r', 'e', 'c', 'o', 'r', 'd', 'e', 'r'};
  writemoviehdr(h, movie.data());
  const int len = static_cast<int>(mpoint - movie.data()) + 2;
  ASSERT_EQ(putresource(1, movie.data(), len), 0);

  worldreset();
  setresourcefile(path);
  playing = 1;
  recording = 0;
  randcount2 = 0;
  ASSERT_EQ(loadlevel(1), 1);
  initplay(clevel, randcount2);
  EXPECT_EQ(bestscore, s);
  EXPECT_STREQ(bestname.data(), "recorder");
  EXPECT_EQ(randcount, 37 % 24);
  std::vector<std::string> replayed;
  while (moviemore()) {
    frame();
    if (!freezing) replayed.push_back(digest());
  }
  ASSERT_EQ(replayed.size(), played.size());
  for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(replayed[i], played[i]) << "tick " << i + 1;
}

// the built-in demo replaying, n frames in
bool demoat(int n) {
  clevel = 0;
  recording = 0;
  if (loadlevel(0) != 1) return false;
  initplay(clevel, randcount2);
  for (int t = 0; t < n; ++t) frame();
  return true;
}

// A stored record shorter than its head: what it holds is read, the rest of the head reads as
// 0 (nothing of the record in the buffer before shows through), and a record without its
// start value replays from 0.
TEST_F(replay, ShortRecordReadsAsFarAsItGoes) {
  const std::string path = maketempdir() + "/levels.gxl";
  ASSERT_TRUE(writefile(path, std::string("GROX\0\0\0\0", 8), 0600));
  setresourcefile(path);
  const std::array<uint8_t, moviehead + 2> full = {0x39, 0x30, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0, 0,
                                                   0,    0,    0, 0, 0,   0,   0,   7, 1, aleft};
  struct row {
    int n;
    int32_t score;
    const char* name;
    int start;
  };
  const row rows[] = {{1, 0x39, "", 0},        {4, 12345, "", 0},      {6, 12345, "ab", 0},
                      {20, 12345, "abc", 0},   {21, 12345, "abc", 7},  {23, 12345, "abc", 7}};
  for (const row& r : rows) {
    ASSERT_TRUE(demoat(0));  // the built-in record fills the buffer first
    ASSERT_EQ(putresource(1, full.data(), r.n), 0);
    clevel = 1;
    recording = 0;
    initplay(clevel, randcount2);
    EXPECT_EQ(bestscore, r.score) << r.n << " bytes";
    EXPECT_STREQ(bestname.data(), r.name) << r.n << " bytes";
    EXPECT_EQ(randcount, r.start) << r.n << " bytes";
    EXPECT_EQ(moviebytes, r.n);
  }
}

// A state saved in the middle of the demo and put back over a world that has since been reset
// plays the same ticks again: hero, enemies, holes, gold, and the movie's own position.
TEST_F(replay, SavedStatePlaysTheSameTicksAgain) {
  ASSERT_TRUE(demoat(2400));
  worldstate saved;
  saveworld(saved);
  std::vector<std::string> first;
  int digs = 0, released = 0;
  for (int t = 0; t < 800; ++t) {
    frame();
    first.push_back(digest());
    digs += (entities[0].flags & hdigging) != 0;
    released += numenemies == 4;
  }
  ASSERT_GT(digs, 0);      // the stretch digs holes
  ASSERT_GT(released, 0);  // and lets the hidden enemy out
  ASSERT_NE(first.front(), first.back());

  worldreset();
  playing = 1;
  ASSERT_TRUE(demoat(40));  // a fresh attempt, a few ticks in, to be overwritten
  restoreworld(saved);
  for (size_t t = 0; t < first.size(); ++t) {
    frame();
    ASSERT_EQ(digest(), first[t]) << "tick " << t + 1 << " after the restore";
  }
}

// one value of the world: reads it as a number and changes it
struct part {
  std::string name;
  std::function<long()> read;
  std::function<void()> change;
};
template <class T>
part of(const std::string& name, T& v) {
  if constexpr (std::is_pointer_v<T>)
    return {name, [&v] { return long(reinterpret_cast<intptr_t>(v)); }, [&v] { v = v ? nullptr : reinterpret_cast<T>(&v); }};
  else
    return {name, [&v] { return long(v); }, [&v] { v = T(v + 1); }};
}

// Every part of play that a restore must take back, one representative value of each table.
TEST_F(replay, RestoreTakesBackEveryPartOfPlay) {
  ASSERT_TRUE(demoat(300));
  const std::vector<part> parts = {
      of("levelbuff", levelbuff[100]), of("levelback", levelback[101]), of("movings", movings[102]),
      of("seed", seed), of("entity x", entities[1].x), of("entity flags", entities[0].flags),
      of("entity sprite", entities[2].spr), of("entity hole", entities[1].hole), of("entity step", entities[3].step),
      of("numenemies", numenemies), of("sprite figure", spritelist[3].figure), of("mark", marks[5].x),
      of("markpoint", markpoint), of("flashat", flashat), of("flashsprite", flashsprite), of("flashx", flashx),
      of("flashtimer", flashtimer), of("movie", movie[100]), of("mpoint", mpoint), of("mend", mend),
      of("moviebytes", moviebytes), of("recording", recording), of("randcount", randcount),
      of("bestscore", bestscore), of("bestname", bestname[2]), of("freezing", freezing), of("wonflag", wonflag),
      of("lostflag", lostflag), of("playflags", playflags), of("score", score), of("time1", time1),
      of("time2", time2), of("mtflag", mtflag), of("numgold", numgold), of("hiddens", hiddens[1]),
      of("hiddennum", hiddennum), of("heroon", heroon), of("tickaction", tickaction),
      of("digging timer", diggings[4].timer), of("digging cell", diggings[2].cell), of("digsound", digsound),
      of("fallsound", fallsound), of("enterable", enterableo[7]), of("cantascend", cantascend[3]),
      of("cantdescend", cantdescend[4]), of("stable", stable[5]), of("upgoal", upgoal[6]),
      of("downgoal", downgoal[7]), of("aboveplayer", aboveplayer), of("belowplayer", belowplayer),
      of("herocol", herocol), of("herorow", herorow), of("calced", calced), of("aboveenemy", aboveenemy),
      of("belowenemy", belowenemy), of("mask", mask), of("bestdist", bestdist), of("bestdir", bestdir),
      of("thisdir", thisdir), of("rotnum", rotnum), of("playing", playing),
  };
  for (const part& p : parts) {
    worldstate s;
    saveworld(s);
    const long before = p.read();
    p.change();
    ASSERT_NE(p.read(), before) << p.name;
    restoreworld(s);
    EXPECT_EQ(p.read(), before) << p.name << " is not taken back";
  }
}

// every row of the state of play set to a value play never gives it
void scrambleworld() {
#define SCRAMBLE(name, start, ...) std::memset(static_cast<void*>(&name), 0xA5, sizeof name);
  WORLDVARS(SCRAMBLE)
#undef SCRAMBLE
}

// Every row goes into the saved state and comes back from it, whatever the world held between.
TEST_F(replay, EveryRowOfTheListComesBackFromASave) {
  ASSERT_TRUE(demoat(2400));
  worldstate s;
  std::memset(static_cast<void*>(&s), 0x5A, sizeof s);
  saveworld(s);
  EXPECT_EQ(rowsapart(s), "") << "not saved";
  scrambleworld();
  std::string kept;
#define KEPT(name, start, ...) \
  if (same(name, s.name)) kept += " " #name;
  WORLDVARS(KEPT)
#undef KEPT
  ASSERT_EQ(kept, "") << "the scramble left these as saved, so their restore proves nothing";
  restoreworld(s);
  EXPECT_EQ(rowsapart(s), "") << "not taken back";
}

// The reset gives every row its start value, seed the value maketables leaves, and the start
// values are the ones the rules expect of a world before its first level.
TEST_F(replay, ResetGivesEveryRowItsStartValue) {
  ASSERT_TRUE(demoat(300));
  scrambleworld();
  worldreset();
  std::string wrong;
#define START(name, start, ...)                                                  \
  {                                                                              \
    __VA_ARGS__ want = start;                                                    \
    if (std::string(#name) != "seed" && !same(name, want)) wrong += " " #name;   \
  }
  WORLDVARS(START)
#undef START
  EXPECT_EQ(wrong, "");
  const int afterreset = seed;
  seed = 1;
  for (int i = 0; i < gridsize; ++i) stepseed();
  EXPECT_EQ(afterreset, seed) << "seed is not where maketables leaves it";
  EXPECT_NE(afterreset, 1);

  for (const uint8_t c : levelbuff) ASSERT_EQ(c, cborder);
  EXPECT_EQ(mpoint, movie.data() + moviehead);
  EXPECT_EQ(mend, movie.data() + moviemax);
  EXPECT_EQ(time1, 100);
  EXPECT_EQ(playing, 0);
  EXPECT_EQ(flashat, nullptr);
  EXPECT_EQ(numenemies + randcount + markpoint + moviebytes + score, 0);
}

// Nothing play depends on lies outside the list: a state put back over a world that has played
// something else plays on exactly as it did, every row of it on every tick.
TEST_F(replay, RestoredStatePlaysOnRowForRow) {
  ASSERT_TRUE(demoat(2400));
  worldstate start;
  saveworld(start);
  std::vector<worldstate> ticks(600);
  for (worldstate& t : ticks) {
    frame();
    saveworld(t);
  }
  ASSERT_NE(rowsapart(ticks.front()), rowsapart(ticks.back()));

  worldreset();
  playing = 1;
  ASSERT_TRUE(demoat(40));
  ASSERT_NE(rowsapart(start), "");  // the world now differs from the saved one
  restoreworld(start);
  for (size_t t = 0; t < ticks.size(); ++t) {
    frame();
    ASSERT_EQ(rowsapart(ticks[t]), "") << "tick " << t + 1 << " after the restore";
  }
}

}  // namespace
