// groxtool generate and the agents' difficulty measure: one seed gives one library whatever the
// cores, a batch keeps the library's rules and every game it stores wins, and the levels land
// in the band of difficulty asked for.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/grox.h"
#include "support/support.h"
#include "tools/groxgen/groxgen.h"
#include "tools/groxtool/figures.h"

namespace {

const std::string tool = std::string(GROXER_BUILD_DIR) + "/tools/groxtool/groxtool";
const std::string library = std::string(GROXER_BUILD_LIB) + "/levels.gxl";

struct result {
  int status;
  std::string out;
};

result run(const std::string& args) {
  const std::string dir = maketempdir();
  const int st = std::system(("'" + tool + "' " + args + " > '" + dir + "/out' 2>&1").c_str());
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, readfile(dir + "/out")};
}

// the levels of the library at path, read in this process
std::vector<grid> levelsof(const std::string& path) {
  corereset();
  worldreset();
  std::snprintf(resourcename.data(), resourcename.size(), "%s", path.c_str());
  std::vector<grid> v;
  for (int n = 1; loadlevel(n); ++n) v.push_back(levelbuff);
  return v;
}

// the difficulty list shows for level n
int listed(const std::string& out, int n) {
  char tag[16];
  std::snprintf(tag, sizeof tag, "\n%04d ", n);
  const size_t at = out.find(tag);
  int level = 0, best = 0, difficulty = -1;
  char solved[4] = "";
  if (at == std::string::npos ||
      std::sscanf(out.c_str() + at, "%d %3s %d %d", &level, solved, &best, &difficulty) != 4)
    return -1;
  return difficulty;
}

TEST(Generate, OneSeedGivesOneLibraryWhateverTheCores) {
  const std::string a = maketempdir(), b = maketempdir();
  const std::string args = " --seed 7 --count 2 --difficulty 12 --levels '" + library + "' ";
  const result ra = run("generate" + args + "--cores 1 '" + a + "/new.gxl'");
  ASSERT_EQ(ra.status, 0) << ra.out;
  const result rb = run("generate" + args + "--cores 4 '" + b + "/new.gxl'");
  ASSERT_EQ(rb.status, 0) << rb.out;
  const std::string la = readfile(a + "/new.gxl"), na = readfile(a + "/levels.names");
  EXPECT_GT(la.size(), 8u + 2 * levelrecsize);
  EXPECT_EQ(la, readfile(b + "/new.gxl"));
  EXPECT_EQ(na, readfile(b + "/levels.names"));
  EXPECT_EQ(std::count(na.begin(), na.end(), '\n'), 2) << na;
  // another seed, other levels
  const result rc = run("generate --seed 8 --count 2 --difficulty 12 --levels '" + library + "' '" + b + "/other.gxl'");
  ASSERT_EQ(rc.status, 0) << rc.out;
  EXPECT_NE(la, readfile(b + "/other.gxl"));
}

TEST(Generate, ABatchKeepsTheRulesAndEveryGameWins) {
  const std::string dir = maketempdir();
  constexpr int count = 4;
  const result r = run("generate --seed 11 --count 4 --difficulty 30 --levels '" + library + "' '" + dir + "/new.gxl'");
  ASSERT_EQ(r.status, 0) << r.out;
  const result v = run("verify --levels '" + dir + "/new.gxl'");
  EXPECT_EQ(v.status, 0) << v.out;
  EXPECT_NE(v.out.find("4 of 4 movies win their level"), std::string::npos) << v.out;
  const std::vector<grid> shipped = levelsof(library);
  const std::vector<grid> made = levelsof(dir + "/new.gxl");
  ASSERT_EQ(int(made.size()), count);
  std::array<int, 16> with{};
  int dig = 0;
  for (size_t k = 0; k < made.size(); ++k) {
    const grid& g = made[k];
    levelbuff = g;
    for (const uint8_t c : g) with[c & 15] += 1;
    EXPECT_LT(bandrows(g), bandlimit) << "level " << k + 1;
    for (size_t j = 0; j < made.size(); ++j) EXPECT_TRUE(j == k || !alike(g, made[j])) << k + 1 << " and " << j + 1;
    for (size_t j = 0; j < shipped.size(); ++j) EXPECT_FALSE(alike(g, shipped[j])) << k + 1 << " and shipped " << j + 1;
    std::string why;
    EXPECT_TRUE(levelreach(g, why)) << why;
    dig += !digfree(g);
  }
  for (const uint8_t code : {cbrick, cstone, cladder, crope, cfalse, cescape, cgold, cenemy, chidden, cflash})
    EXPECT_GT(with[code], 0) << "no generated level uses code " << int(code);
  // gold that needs digging in about the library's share of the levels
  int shipdig = 0;
  for (const grid& g : shipped) shipdig += !digfree(g);
  EXPECT_LT(std::abs(dig * int(shipped.size()) - shipdig * count), int(shipped.size())) << dig << " of " << count;
  // names of their own
  const std::string names = readfile(dir + "/levels.names");
  std::vector<std::string> seen;
  for (size_t at = 0; at < names.size();) {
    const size_t end = names.find('\n', at);
    const size_t t1 = names.find('\t', at), t2 = names.find('\t', t1 + 1), t3 = names.find('\t', t2 + 1);
    ASSERT_LT(t3, end);
    seen.push_back(names.substr(t2 + 1, t3 - t2 - 1));
    at = end + 1;
  }
  ASSERT_EQ(int(seen.size()), count);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
  const std::string shippednames = readfile(std::string(GROXER_BUILD_LIB) + "/levels.names");
  for (const std::string& n : seen) EXPECT_EQ(shippednames.find("\t" + n + "\t"), std::string::npos) << n;
}

TEST(Generate, LevelsLandInTheBandAsked) {
  for (const int d : {12, 45, 75})
    for (const int seed : {3, 4}) {
      const std::string dir = maketempdir();
      const result r = run("generate --seed " + std::to_string(seed) + " --difficulty " + std::to_string(d) +
                           " --levels '" + library + "' '" + dir + "/new.gxl'");
      ASSERT_EQ(r.status, 0) << r.out;
      // list measures the level again, from the library written
      const result li = run("list --levels '" + dir + "/new.gxl'");
      ASSERT_EQ(li.status, 0) << li.out;
      const int got = listed(li.out, 1);
      EXPECT_GE(got, d - bandhalf) << "seed " << seed << "\n" << li.out;
      EXPECT_LE(got, d + bandhalf) << "seed " << seed << "\n" << li.out;
    }
}

TEST(Generate, BadArguments) {
  const std::string out = maketempdir() + "/new.gxl";
  for (const std::string& args : std::vector<std::string>{"--count 2 " + out, "--seed 1", "--seed x " + out, "--seed 1 --difficulty 101 " + out,
                                  "--seed 1 --count 0 " + out, "--seed 1 --theme nowhere " + out})
    EXPECT_EQ(run("generate " + args).status, 2) << args;
  EXPECT_FALSE(fileexists(out));
}

// The figure made of the agents' results: its terms, the hidden-enemy bricks as one enemy, the
// cap at 100.
TEST(Measure, TheFormula) {
  struct row {
    std::array<int, 3> wins;
    int shortest, enemies, difficulty;
  } rows[] = {
      {{24, 24, 24}, 0, 0, 0},        // every agent wins at once
      {{24, 24, 24}, 1000, 1, 6},     // 4 for the length, 2 for the enemy
      {{0, 24, 24}, 500, 0, 22},      // the weakest agent always loses: 20, and 2 for the length
      {{12, 12, 12}, 0, 0, 35},       // each agent wins half its starts
      {{0, 0, 0}, 4500, 6, 100},      // nobody wins a long level with six enemies: capped
      {{0, 0, 0}, 9000, 0, 88},       // the length counts for at most 18
  };
  for (const row& r : rows) {
    agentmeasure m;
    m.wins = r.wins;
    m.shortest = r.shortest;
    m.enemies = r.enemies;
    EXPECT_EQ(agentdifficulty(m), r.difficulty) << r.wins[0] << " " << r.wins[1] << " " << r.wins[2];
  }
  grid g = gridof(cempty);
  g[100] = cenemy;
  g[101] = cenemy;
  EXPECT_EQ(enemycount(g), 2);
  g[200] = g[201] = g[202] = chidden;   // three bricks release one enemy between them
  EXPECT_EQ(enemycount(g), 3);
}

}  // namespace
