// The default level library as built: every level keeps the editor's rules, its movie wins it
// under the game's rules with exactly the best score stored, and the library as a whole uses
// every element of the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/grox.h"
#include "edit/edit.h"
#include "support/support.h"
#include "tools/groxtool/figures.h"
#include "tools/groxtool/levtext.h"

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
  initplay(clevel, randcount2);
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
    moviehdr h;
    ASSERT_TRUE(readmoviehdr(head.data(), getresource(2 * n - 1, head.data(), moviehead), h))
        << "level " << n << " has no movie";
    const int32_t best = h.score;
    EXPECT_LE(h.start, 23) << "start value of level " << n;
    EXPECT_NE(h.name[0], 0) << "level " << n << " names no holder";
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

// Every level text of the default library has a name and its one-line hint, the library holds
// exactly those levels, and the name file beside it gives each its name and hint.
TEST_F(Library, EveryLevelHasANameAndAHint) {
  const std::string dir = std::string(GROXER_SOURCE_DIR) + "/data/levels";
  std::vector<std::string> texts;
  for (const std::string& f : listdir(dir))
    if (f.size() > 8 && std::isdigit(uint8_t(f[0])) && std::isdigit(uint8_t(f[1])) && std::isdigit(uint8_t(f[2])) &&
        f[3] == '-' && f.substr(f.size() - 4) == ".txt")
      texts.push_back(f);
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(int(texts.size()), count);
  for (size_t k = 0; k < texts.size(); ++k) {
    const std::string text = readfile(dir + "/" + texts[k]);
    leveltext lt;
    EXPECT_EQ(readleveltext(text, lt), "") << texts[k];
    EXPECT_NE(lt.name.find_first_not_of(' '), std::string::npos) << texts[k] << " has no name";
    EXPECT_NE(levelhint(text), "") << texts[k] << " has no hint, or more than one comment line";
    if (int(k) >= count) continue;
    const int n = int(k) + 1;
    ASSERT_EQ(loadlevel(n), 1);
    EXPECT_TRUE(std::equal(lt.g.begin() + gridw, lt.g.end() - gridw, levelbuff.begin() + gridw))
        << texts[k] << " is not level " << n << " of the library";
    // the name file beside the library names this very level (its checksum matches its record)
    std::array<uint8_t, levelrecsize> rec{};
    ASSERT_EQ(getresource(2 * n - 2, rec.data(), levelrecsize), levelrecsize);
    levelname e;
    ASSERT_EQ(getlevelname(n, levelsum(rec.data()), e), 1) << "no name line matching level " << n;
    EXPECT_EQ(std::string(e.name.data()), lt.name.substr(0, e.name.size() - 1)) << "level " << n;
    EXPECT_EQ(std::string(e.hint.data()), levelhint(text).substr(0, e.hint.size() - 1)) << "level " << n;
  }
}

// The library as a whole: levels unlike one another, few built of bands, every element in many
// levels, many with four or five enemies, in an order of rising difficulty, hardest last.
TEST_F(Library, VariedAndInRisingOrder) {
  corereset();
  worldreset();
  libraryreport r;
  measurelibrary(r);
  ASSERT_EQ(int(r.levels.size()), count);
  const std::vector<std::string> breaks = librarybreaks(r);
  for (const std::string& b : breaks) ADD_FAILURE() << b;
  EXPECT_TRUE(breaks.empty()) << r.summary();
}

// ---- the figures groxtool stats prints and the library is held to ----------------------------

// a grid from rows of level text (missing rows and cells empty)
grid gridof(const std::vector<std::string>& rows) {
  grid g;
  g.fill(cborder);
  for (int r = 1; r <= 15; ++r)
    for (int c = 2; c <= 25; ++c) {
      const size_t i = size_t(r - 1), j = size_t(c - 2);
      const char ch = i < rows.size() && j < rows[i].size() ? rows[i][j] : '.';
      g[gridw * r + c] = uint8_t(std::max(chartocell(ch), 0));
    }
  return g;
}

TEST(Figures, LikenessCountsSameCodesInTheSamePlace) {
  const std::string floor(24, '#');
  struct pair {
    std::vector<std::string> a, b;
    int same, either;
    bool alike;
  } cases[] = {
      {{floor}, {floor}, 24, 24, true},                                  // the same row
      {{floor}, {std::string(24, '@')}, 0, 24, false},                   // same place, another code
      {{floor}, {"", floor}, 0, 48, false},                              // same code, another row
      {{"##$$", "HH"}, {"##..", "HH"}, 4, 6, true},                      // 4 of 6 kept
      {{"##$$", "HH"}, {"#...", "H.--"}, 2, 8, false},                   // a quarter
      {{"####", "$$$$"}, {"####", "...."}, 4, 8, false},                 // exactly half is not alike
      {{}, {}, 0, 0, false},                                             // two empty levels
  };
  for (const pair& c : cases) {
    int either = -1;
    EXPECT_EQ(samecells(gridof(c.a), gridof(c.b), either), c.same) << c.a.size() << " rows";
    EXPECT_EQ(either, c.either);
    EXPECT_EQ(alike(gridof(c.a), gridof(c.b)), c.alike) << c.same << " of " << c.either;
    EXPECT_EQ(alike(gridof(c.b), gridof(c.a)), c.alike) << "either order";
  }
}

TEST(Figures, BandRowsAreThreeQuartersBrickOrStone) {
  const std::string mixed = std::string(9, '#') + std::string(9, '@') + std::string(6, '.');  // 18 of 24
  struct band {
    std::vector<std::string> rows;
    int count;
  } cases[] = {
      {{std::string(24, '#')}, 1},
      {{mixed}, 1},
      {{std::string(17, '#')}, 0},                             // one short
      {{std::string(24, '%')}, 0},                             // false brick is no band
      {{std::string(12, '#') + std::string(12, 'H')}, 0},
      {{mixed, "", mixed, "", std::string(24, '@'), "", mixed}, 4},
  };
  for (const band& c : cases) EXPECT_EQ(bandrows(gridof(c.rows)), c.count) << c.rows[0];
  EXPECT_EQ(bandlimit, 4);
}

TEST(Figures, RankCorrelation) {
  struct series {
    std::vector<double> x, y;
    double rho;
  } cases[] = {
      {{1, 2, 3, 4, 5}, {10, 20, 30, 40, 50}, 1},
      {{1, 2, 3, 4, 5}, {1, 4, 9, 16, 1000}, 1},     // only the order counts
      {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, -1},
      {{1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}, 0.8},       // 1 - 6 * 4 / (5 * 24)
      {{1, 2, 3, 4}, {1, 1, 2, 2}, 0.894427191},    // ties share their mean rank
      {{1, 2, 3}, {7, 7, 7}, 0},                     // no order at all
  };
  for (const series& c : cases) EXPECT_NEAR(rankcorrelation(c.x, c.y), c.rho, 1e-6) << c.y[1];
}

TEST(Figures, HintIsTheOneCommentLine) {
  struct text {
    const char* level;
    const char* hint;
  } cases[] = {
      {"; dig down\nname: A\n", "dig down"},
      {";   spaced out  \r\nname: A\n", "spaced out  "},
      {"name: A\n", ""},
      {"; one\n; two\nname: A\n", ""},   // more than one line is not a hint
      {";\nname: A\n", ""},
  };
  for (const text& c : cases) EXPECT_EQ(levelhint(c.level), c.hint) << c.level;
}

// The winning game is replayed and counted: a dig, the turns between ways of moving, each pass
// close by an enemy. A longer game with a detour over the enemy is harder.
TEST(Figures, DifficultyCountsTheWinningGame) {
  std::string level = "; walk to the gold and climb out\nname: Measured\n";
  for (int r = 0; r < 13; ++r) level += "........H...............\n";
  level += ".P..$...H@..............\n#####@E@################\n";   // the enemy is walled in
  const std::string dir = maketempdir();
  struct game {
    const char* runs;
    int32_t score;
    int turns, close;
  } games[] = {
      {"1L 30n 255r 255u 255u", 29550, 1, 1},
      {"1L 30n 48r 24l 255r 255u 255u", 29450, 3, 2},
  };
  std::string cmd = "'" + std::string(GROXER_BUILD_DIR) + "/tools/groxtool/groxtool' compile '" + dir + "/x.gxl'";
  for (int k = 0; k < 2; ++k) {
    const std::string base = dir + "/00" + std::to_string(k + 1) + "-level";
    ASSERT_TRUE(writefile(base + ".txt", level));
    ASSERT_TRUE(writefile(base + ".movie", "score " + std::to_string(games[k].score) + "\nholder test\nstart 0\nruns " +
                                               games[k].runs + "\n"));
    cmd += " '" + base + ".txt'";
  }
  const shellresult built = runshell(cmd, dir);
  ASSERT_EQ(built.status, 0) << built.err;
  corereset();
  worldreset();
  std::snprintf(resourcename.data(), resourcename.size(), "%s/x.gxl", dir.c_str());
  std::array<levelfigures, 2> f;
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(measurelevel(k + 1, f[k])) << "level " << k + 1;
    playresult r;
    ASSERT_TRUE(playstored(k + 1, r));
    EXPECT_EQ(f[k].ticks, r.ticks);
    EXPECT_EQ(f[k].digs, 1);
    EXPECT_EQ(f[k].turns, games[k].turns);
    EXPECT_EQ(f[k].close, games[k].close);
    EXPECT_EQ(f[k].gold, 1);
    EXPECT_EQ(f[k].enemies, 1);
    EXPECT_EQ(f[k].difficulty, difficultyof(f[k]));
  }
  EXPECT_GT(f[1].ticks, f[0].ticks);
  EXPECT_GT(f[1].difficulty, f[0].difficulty);
  levelfigures none;
  EXPECT_FALSE(measurelevel(3, none));   // no such level
}

// A library that keeps every rule, and beside it one small change that breaks each rule alone.
libraryreport keepsallrules() {
  libraryreport r;
  for (int n = 1; n <= 150; ++n) {
    levelreport l;
    l.level = n;
    l.measured = true;
    l.difficulty = n;
    l.f.gold = 12;
    l.name = "Level " + std::to_string(n);
    l.hint = "Two enemies";
    l.starts = 2;
    l.digforgold = n % 3 != 0;
    l.falsebrick = l.escape = true;
    r.levels.push_back(l);
  }
  r.levelswith.fill(150);
  r.manyenemies = 20;
  r.correlation = 1;
  r.hardesttenth = tenths;
  return r;
}

TEST(Figures, EveryRuleOfTheLibraryHasAFixtureThatBreaksIt) {
  using change = void (*)(libraryreport&);
  struct rule {
    change make;
    const char* breaks;
  } cases[] = {
      {[](libraryreport& r) { r.levels.resize(149); }, "levels: 149, not at least 150"},
      {[](libraryreport& r) { r.unmeasured = 1; }, "without a movie"},
      {[](libraryreport& r) { r.alikepairs = 1; }, "sharing more than half"},
      {[](libraryreport& r) { r.banded = 38; }, "horizontal bands: 38"},
      {[](libraryreport& r) { r.levelswith[cfalse] = 9; }, "levels with false brick: 9"},
      {[](libraryreport& r) { r.manyenemies = 19; }, "four or five enemies: 19"},
      {[](libraryreport& r) { r.correlation = 0.79; }, "rank correlation"},
      {[](libraryreport& r) { r.hardesttenth = 9; }, "on average: 9"},
      {[](libraryreport& r) { r.levels[3].difficulty = 137; }, "harder than its easiest (136): 1"},
      {[](libraryreport& r) { r.levels[7].name = "LEVEL 3"; }, "levels 3 and 8 share the name"},
      {[](libraryreport& r) { r.levels[5].hint = "Four enemies wait"; }, "level 6 names 4 enemies, the level has 2"},
      {[](libraryreport& r) {
         for (int k = 0; k < 20; ++k) r.levels[size_t(3 * k)].digforgold = false;
       }, "without a dig: 70 of 150"},
      {[](libraryreport& r) {
         for (int k = 1; k <= 90; ++k) r.levels[size_t(k)].falsebrick = false;
       }, "false brick after the first: 59 of 149"},
      {[](libraryreport& r) {
         for (int k = 60; k < 150; ++k) r.levels[size_t(k)].escape = false;
       }, "escape ladders after the first: 59 of 149"},
      {[](libraryreport& r) {
         for (int k = 0; k < 76; ++k) r.levels[size_t(k)].f.gold = 9;
       }, "median gold: 9"},
  };
  EXPECT_EQ(librarybreaks(keepsallrules()), std::vector<std::string>{});
  for (const rule& c : cases) {
    libraryreport r = keepsallrules();
    c.make(r);
    const std::vector<std::string> b = librarybreaks(r);
    ASSERT_EQ(b.size(), 1u) << c.breaks << (b.empty() ? "" : ": " + b[0] + (b.size() > 1 ? " / " + b[1] : ""));
    EXPECT_NE(b[0].find(c.breaks), std::string::npos) << b[0];
  }
}

TEST(Figures, HintNamesANumberOfEnemies) {
  struct hint {
    const char* text;
    int enemies;
  } cases[] = {
      {"Four enemies know them.", 4}, {"one enemy waits", 1}, {"Beat 5 enemies", 5}, {"no enemies here", 0},
      {"Three bricks hide an enemy", -1}, {"Enemies pick up gold", -1}, {"two ropes, three  enemies", 3},
      {"the enemy's gold", -1},
  };
  for (const hint& c : cases) EXPECT_EQ(hintenemies(c.text), c.enemies) << c.text;
}

}  // namespace
