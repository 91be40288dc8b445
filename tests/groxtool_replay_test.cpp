// groxtool replay, run as its own program: the built-in demo, levels from a resource file,
// the trace, and the errors.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "files/files.h"
#include "support/support.h"
#include "world/world.h"

namespace {

const std::string tool = std::string(GROXER_BUILD_DIR) + "/tools/groxtool/groxtool";

using result = shellresult;

// runs groxtool with the arguments (already quoted for the shell) and HOME set to home
result run(const std::string& args, const std::string& home = "") {
  return runshell((home.empty() ? "" : "HOME='" + home + "' ") + "'" + tool + "' " + args,
                  maketempdir());
}

// a resource file holding the given records, resource r = records[r]
std::string resourcefile(const std::string& dir, const std::vector<std::string>& records) {
  const std::string path = dir + "/levels.gxl";
  EXPECT_TRUE(writefile(path, std::string("GROX\0\0\0\0", 8), 0600));
  setresourcefile(path);
  for (size_t r = 0; r < records.size(); ++r)
    EXPECT_EQ(putresource(static_cast<int>(r), reinterpret_cast<const uint8_t*>(records[r].data()),
                          static_cast<int>(records[r].size())),
              0);
  return path;
}

std::string levelzero() {
  return std::string(reinterpret_cast<const char*>(demolevel0.data()), levelrecsize);
}
std::string moviezero() {
  return std::string(reinterpret_cast<const char*>(demomovie0.data()), demomovie0size);
}

TEST(groxtool, ReplaysTheBuiltInDemo) {
  ASSERT_TRUE(fileexists(tool)) << tool;
  const result r = run("replay 0");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "level 0: won on tick 4392, score 20750, bonus time 27, final 43450\n");
  EXPECT_EQ(r.err, "");
}

TEST(groxtool, TraceGivesOneLinePerTickOfPlay) {
  const result r = run("replay 0 --trace");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto v = textlines(r.out);
  ASSERT_EQ(v.size(), 4393u);
  EXPECT_EQ(v.back(), "level 0: won on tick 4392, score 20750, bonus time 27, final 43450");
  // tick action hx hy hflags score numgold randcount, then x y flags counter per enemy
  EXPECT_EQ(v[0].rfind("1 3 ", 0), 0u) << v[0];
  for (size_t i = 0; i + 1 < v.size(); i += 97) {
    std::istringstream in(v[i]);
    std::vector<long> f;
    for (long n; in >> n;) f.push_back(n);
    ASSERT_GE(f.size(), 8u + 12u) << v[i];
    EXPECT_EQ((f.size() - 8) % 4, 0u) << v[i];
    EXPECT_EQ(f[0], static_cast<long>(i + 1));
    EXPECT_EQ(f[7], static_cast<long>((1 + i + 1) % 24)) << "randcount steps once a tick";
  }
  const auto last = textlines(r.out)[4391];
  EXPECT_EQ(last.rfind("4392 1 ", 0), 0u) << last;  // won climbing up
  EXPECT_NE(last.find(" 20750 0 "), std::string::npos) << last;
  EXPECT_EQ(run("--help").status, 0);
}

TEST(groxtool, ReplaysLevelsFromAResourceFile) {
  const std::string dir = maketempdir();
  // level 1 is level 0 with its movie; level 2 has the movie cut short; level 3 has no movie
  std::string cut = moviezero().substr(0, 21 + 2 * 100);
  const std::string path = resourcefile(dir, {levelzero(), moviezero(), levelzero(), cut, levelzero()});
  result r = run("replay 1 --levels '" + path + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "level 1: won on tick 4392, score 20750, bonus time 27, final 43450\n");

  r = run("replay 2 --levels '" + path + "'");
  EXPECT_EQ(r.status, 1) << r.err;
  int ticks = 0;
  for (int k = 0; k < 100; ++k) ticks += demomovie0[21 + 2 * k];
  EXPECT_EQ(r.out.rfind("level 2: not won after " + std::to_string(ticks) + " ticks, score ", 0), 0u)
      << r.out;

  r = run("replay 3 --levels '" + path + "'");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("no movie"), std::string::npos) << r.err;

  r = run("replay 4 --levels '" + path + "'");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.status, 1);
  EXPECT_NE(r.err.find("no level 4"), std::string::npos) << r.err;
}

TEST(groxtool, DefaultsToTheUsersLevels) {
  const std::string home = maketempdir();
  ASSERT_EQ(std::system(("mkdir '" + home + "/.groxer'").c_str()), 0);
  resourcefile(home + "/.groxer", {levelzero(), moviezero()});
  const result r = run("replay 1", home);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "level 1: won on tick 4392, score 20750, bonus time 27, final 43450\n");
}

// The final score of each default level's replay, bonuses and all, is the best score stored
// with its movie: the figure the tally gave when the game was made and that list shows.
TEST(groxtool, FinalScoreOfEveryDefaultLevelIsItsStoredBest) {
  const std::string lib = std::string(GROXER_BUILD_LIB) + "/levels.gxl";
  setresourcefile(lib);
  std::array<uint8_t, levelrecsize> rec{};
  int n = 1;
  for (; getresource(2 * n - 2, rec.data(), levelrecsize) == levelrecsize; ++n) {
    std::array<uint8_t, moviehead> head{};
    moviehdr h;
    ASSERT_TRUE(readmoviehdr(head.data(), getresource(2 * n - 1, head.data(), moviehead), h))
        << "level " << n << " has no movie";
    const int32_t best = h.score;
    const result r = run("replay " + std::to_string(n) + " --levels '" + lib + "'");
    EXPECT_EQ(r.status, 0) << "level " << n << ": " << r.out << r.err;
    const size_t at = r.out.find(", final ");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(std::stol(r.out.substr(at + 8)), best) << "level " << n << ": " << r.out;
  }
  EXPECT_GT(n, 2) << "no default levels in " << lib;
}

TEST(groxtool, ErrorsAreClearAndNotSuccess) {
  const std::string dir = maketempdir();
  ASSERT_TRUE(writefile(dir + "/junk.gxl", "this is not a resource file"));
  struct bad {
    std::string args;
    std::string says;
  };
  const bad cases[] = {
      {"", "usage"},
      {"replay", "usage"},
      {"replay x1", "not a level number"},
      {"replay -3", "unexpected"},
      {"replay 1 2", "unexpected"},
      {"replay 1 --levels", "unexpected"},
      {"replay 1 --speed 3", "unexpected"},
      {"explode 1", "unknown verb"},
      {"replay 1 --levels '" + dir + "/missing.gxl'", "cannot read"},
      {"replay 1 --levels '" + dir + "/junk.gxl'", "not a resource file"},
      {"replay 1 --levels '" + dir + "'", "cannot read"},
  };
  for (const bad& b : cases) {
    const result r = run(b.args, dir);
    EXPECT_NE(r.status, 0) << b.args;
    EXPECT_NE(r.status, 1) << b.args << ": 1 means a replay that was not won";
    EXPECT_NE(r.err.find(b.says), std::string::npos) << b.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << b.args;
  }
  // the user's file is missing
  const result r = run("replay 1", dir);
  EXPECT_NE(r.err.find(dir + "/.groxer/levels.gxl"), std::string::npos) << r.err;
  EXPECT_NE(r.status, 0);
  // an empty HOME names no home, neither the root nor the working directory (which holds a
  // .groxer of its own here): unset and empty say the same
  ASSERT_EQ(std::system(("mkdir '" + dir + "/.groxer'").c_str()), 0);
  resourcefile(dir + "/.groxer", {levelzero(), moviezero()});
  for (const char* env : {"env -u HOME ", "HOME= "}) {
    const result h = runshell(std::string(env) + "'" + tool + "' replay 1", dir);
    EXPECT_NE(h.status, 0) << env;
    EXPECT_NE(h.status, 1) << env;
    EXPECT_NE(h.err.find("HOME is not set"), std::string::npos) << env << ": " << h.err;
    EXPECT_EQ(h.out, "") << env;
  }
}

}  // namespace
