// The default level library as built: every level keeps the editor's rules, its movie wins it
// under the game's rules with exactly the best score stored, and the library as a whole uses
// every element of the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/grox.h"
#include "edit/edit.h"
#include "support/support.h"

namespace {

struct outcome {
  bool won = false, caught = false;
  int ticks = 0;
  int32_t total = 0;   // score with the end-of-level bonuses of the tally
};

// level n with its stored movie, frame by frame as the demo plays it
outcome replay(int n) {
  outcome o;
  corereset();
  worldreset();
  if (!loadlevel(n)) return o;
  clevel = n;
  recording = 0;
  playing = 1;
  initplay();
  while (!wonflag && moviemore()) {
    movement();
    dodiggings();
    dectime();
    if (freezing) continue;
    ++o.ticks;
    if (lostflag) o.caught = true;
  }
  o.won = wonflag != 0;
  o.total = score + 100 * time1 + (!(playflags & 1) ? 20000 : !(playflags & 2) ? 10000 : 0);
  playing = 0;
  return o;
}

class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    filesreset();
    std::snprintf(resourcename.data(), resourcename.size(), "%s/levels.gxl", GROXER_BUILD_LIB);
    for (count = 0; loadlevel(count + 1);) ++count;
  }
  int count = 0;
};

TEST_F(Library, EveryMovieWinsWithItsStoredScore) {
  ASSERT_GE(count, 30);
  for (int n = 1; n <= count; ++n) {
    std::array<uint8_t, moviehead> head{};
    ASSERT_EQ(getresource(2 * n - 1, head.data(), moviehead), moviehead) << "level " << n << " has no movie";
    const int32_t best = int32_t(head[0] | head[1] << 8 | head[2] << 16 | uint32_t(head[3]) << 24);
    EXPECT_LE(head[20], 23) << "start value of level " << n;
    EXPECT_NE(head[4], 0) << "level " << n << " names no holder";
    const outcome o = replay(n);
    EXPECT_TRUE(o.won) << "level " << n << " not won after " << o.ticks << " ticks";
    EXPECT_FALSE(o.caught) << "the hero of level " << n << " is caught on the way";
    EXPECT_EQ(o.total, best) << "level " << n;
  }
}

// The library passes the editor's rules, and between its levels uses every element, up to the
// five enemies the editor allows.
TEST_F(Library, LevelsAreValidAndUseEveryElement) {
  ASSERT_GE(count, 30);
  std::array<int, 16> levelswith{};
  int mostenemies = 0;
  for (int n = 1; n <= count; ++n) {
    ASSERT_EQ(loadlevel(n), 1);
    EXPECT_EQ(checks(), nullptr) << "level " << n << ": " << checks();
    std::array<int, 16> c{};
    for (uint8_t v : levelbuff) ++c[v & 15];
    for (int k = 0; k < 16; ++k) levelswith[k] += c[k] > 0;
    mostenemies = std::max(mostenemies, c[cenemy]);
  }
  for (uint8_t code : {cbrick, cstone, cladder, crope, cfalse, cescape, cgold, cenemy, chidden, cflash})
    EXPECT_GT(levelswith[code], 0) << "no level uses code " << int(code);
  EXPECT_EQ(mostenemies, 5);
  // the ramp starts gentle: the first levels have no enemies at all
  for (int n = 1; n <= 3; ++n) {
    ASSERT_EQ(loadlevel(n), 1);
    EXPECT_EQ(std::count(levelbuff.begin(), levelbuff.end(), cenemy), 0) << "level " << n;
  }
}

// Different levels, not copies of one another.
TEST_F(Library, NoTwoLevelsAlike) {
  std::vector<grid> seen;
  for (int n = 1; n <= count; ++n) {
    ASSERT_EQ(loadlevel(n), 1);
    for (size_t k = 0; k < seen.size(); ++k) {
      int differ = 0;
      for (int i = 0; i < gridsize; ++i) differ += seen[k][i] != levelbuff[i];
      EXPECT_GE(differ, 40) << "levels " << k + 1 << " and " << n << " are nearly the same";
    }
    seen.push_back(levelbuff);
  }
}

}  // namespace
