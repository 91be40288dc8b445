// groxsolve, the route finder that made the default movies: on a small level with a guard it
// finds a game that groxtool accepts as a win with the score it states, and it refuses levels
// that cannot be won before searching.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>

#include "support/support.h"

namespace {

const std::string build = GROXER_BUILD_DIR;

int sh(const std::string& cmd) {
  const int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// a ladder up from the floor, a ladder up to the top floor, gold on every floor, one guard
const std::string level =
    "name: solver test\n"
    "..................H.....\n"
    "..$...............H..$..\n"
    "########H#########H#####\n"
    "........H.........H.....\n"
    "........H...$.....H.....\n"
    "####H###################\n"
    "....H...................\n"
    "....H...................\n"
    "....H...................\n"
    "....H...................\n"
    "....H...................\n"
    "....H...................\n"
    "....H...................\n"
    "....H...................\n"
    ".P..H..........E....$...\n";

// the level with one text replaced
std::string changed(const std::string& from, const std::string& to, size_t at = 0) {
  std::string s = level;
  const size_t k = s.find(from, at);
  if (k != std::string::npos) s.replace(k, from.size(), to);
  return s;
}

TEST(Solver, FindsAWinThatTheCompilerAccepts) {
  const std::string dir = maketempdir();
  ASSERT_TRUE(writefile(dir + "/01-test.txt", level));
  ASSERT_EQ(sh("'" + build + "/tools/groxsolve/groxsolve' '" + dir + "/01-test.txt' '" + dir +
               "/01-test.movie' > '" + dir + "/log' 2>&1"),
            0)
      << readfile(dir + "/log");
  const std::string movie = readfile(dir + "/01-test.movie");
  EXPECT_EQ(movie.rfind("score ", 0), 0u) << movie;
  EXPECT_NE(movie.find("\nholder groxer team\n"), std::string::npos);
  // compile replays the movie under the game's rules and checks the score it claims
  ASSERT_EQ(sh("'" + build + "/tools/groxtool/groxtool' compile '" + dir + "/t.gxl' '" + dir +
               "/01-test.txt' > '" + dir + "/log' 2>&1"),
            0)
      << readfile(dir + "/log");
  EXPECT_EQ(sh("'" + build + "/tools/groxtool/groxtool' verify --levels '" + dir + "/t.gxl' >/dev/null"), 0);
}

TEST(Solver, RefusesLevelsThatCannotBeWon) {
  const std::string dir = maketempdir();
  struct hopeless {
    std::string text;
    int status;
    const char* says;
  };
  // the last row but one walls the floor's gold in with stone
  std::string walledin = changed(".P..H..........E....$...", ".P..H..........E...@$@..");
  walledin.replace(walledin.rfind("....H...................\n"), 25, "....H...............@...\n");
  const hopeless cases[] = {
      {changed("..................H.....", "........................"), 1, "no ladder in the top row"},
      {walledin, 4, "cannot be reached"},
      {changed(".P..", "...."), 1, "level must have exactly 1 player"},
  };
  for (const hopeless& c : cases) {
    ASSERT_TRUE(writefile(dir + "/x.txt", c.text));
    EXPECT_EQ(sh("'" + build + "/tools/groxsolve/groxsolve' '" + dir + "/x.txt' '" + dir + "/x.movie' > '" + dir +
                 "/log' 2>&1"),
              c.status)
        << c.says;
    EXPECT_NE(readfile(dir + "/log").find(c.says), std::string::npos) << readfile(dir + "/log");
    EXPECT_FALSE(fileexists(dir + "/x.movie"));
  }
}

}  // namespace
