// groxsolve, the route finder that made the default movies: on a small level with a guard it
// finds a game that groxtool accepts as a win with the score it states, and it refuses levels
// that cannot be won before searching. The solver the editor and groxsolve call: its watch sees
// every depth without changing the game found, and it names the start values it gave up on.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "core/grox.h"
#include "edit/edit.h"
#include "support/support.h"
#include "tools/groxgen/groxgen.h"
#include "tools/groxtool/levtext.h"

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

// the level with the floor's gold walled in with stone
std::string walledin() {
  std::string s = changed(".P..H..........E....$...", ".P..H..........E...@$@..");
  s.replace(s.rfind("....H...................\n"), 25, "....H...............@...\n");
  return s;
}

grid gridof(const std::string& text) {
  leveltext lt;
  EXPECT_EQ(readleveltext(text, lt), "");
  return lt.g;
}

// the found game played from its start as the game plays an attempt: its score with the
// tally's bonuses at the win, or -1 when it does not win
int32_t replayed(const grid& g, const solvegame& s) {
  corereset();
  worldreset();
  maketables();
  resourcename.fill(0);
  levelbuff = g;
  clevel = 1;
  recording = 0;
  playing = 1;
  randcount = uint8_t(s.start);
  initplay(clevel, randcount2);
  for (int k = 0; k + 1 < s.runlen && !wonflag && !lostflag; k += 2)
    for (int n = 0; n < s.runs[size_t(k)] && !wonflag && !lostflag; ++n) playframe(s.runs[size_t(k + 1)]);
  return wonflag && !lostflag ? score + levelbonus(time1, playflags) : -1;
}

TEST(Solver, TheWatchSeesEveryDepthAndChangesNoGame) {
  const grid g = gridof(level);
  solvegame quiet, watched;
  ASSERT_EQ(solvelevel(g, -1, 400, quiet, solvewatch{}), 1);
  struct seen {
    std::vector<solvestep> steps;
    std::vector<int> failed;
  } s;
  solvewatch w;
  w.each = [](const solvestep& st, void* data) { static_cast<seen*>(data)->steps.push_back(st); };
  w.failed = [](int start, int, void* data) { static_cast<seen*>(data)->failed.push_back(start); };
  w.data = &s;
  ASSERT_EQ(solvelevel(g, -1, 400, watched, w), 1);
  EXPECT_EQ(watched.score, quiet.score);
  EXPECT_EQ(watched.start, quiet.start);
  EXPECT_EQ(watched.ticks, quiet.ticks);
  ASSERT_EQ(watched.runlen, quiet.runlen);
  EXPECT_EQ(watched.runs, quiet.runs);
  EXPECT_EQ(replayed(g, watched), watched.score) << "the game does not win with the score it states";
  // the tries before the winning one gave up on their start values, in the spread's order
  std::vector<int> before;
  for (int t = 0; (t * 7 + 5) % 24 != watched.start; ++t) before.push_back((t * 7 + 5) % 24);
  EXPECT_EQ(s.failed, before);
  // each try's depths in turn from 0, the winning try's last
  const auto& steps = s.steps;
  ASSERT_GT(steps.size(), 5u);
  ASSERT_EQ(steps.front().attempt, 1);
  ASSERT_EQ(steps.front().depth, 0);
  for (size_t k = 1; k < steps.size(); ++k) {
    const bool next = steps[k].attempt != steps[k - 1].attempt;
    EXPECT_EQ(steps[k].attempt, steps[k - 1].attempt + (next ? 1 : 0)) << k;
    EXPECT_EQ(steps[k].depth, next ? 0 : steps[k - 1].depth + 1) << k;
  }
  EXPECT_EQ(steps.back().attempt, int(before.size()) + 1);
  for (const solvestep& st : steps) {
    EXPECT_GT(st.states, 0) << st.depth;
    EXPECT_GE(st.gold, 0) << st.depth;
    EXPECT_LE(st.gold, 4) << st.depth;
    EXPECT_GT(st.herocell, gridw) << st.depth;
    EXPECT_LT(st.herocell, gridsize - gridw) << st.depth;
  }
  EXPECT_LT(steps.back().gold, 4) << "the winning try's best state took no gold on the way";
}

TEST(Solver, NamesTheStartValuesItGaveUpOn) {
  const grid g = gridof(walledin());
  struct tried {
    int start;
    std::vector<int> starts;
  };
  const tried cases[] = {{-1, {5, 12, 19, 2, 9, 16}}, {22, {22, 23, 0}}, {3, {3, 4, 5}}};
  for (const tried& c : cases) {
    std::vector<int> failed;
    solvewatch w;
    w.failed = [](int start, int why, void* data) {
      EXPECT_EQ(why, solvenowin);
      static_cast<std::vector<int>*>(data)->push_back(start);
    };
    w.data = &failed;
    solvegame out;
    out.score = 1;
    EXPECT_EQ(solvelevel(g, c.start, 400, out, w), 0) << c.start;
    EXPECT_EQ(failed, c.starts) << c.start;
    EXPECT_EQ(out.runlen, 0) << c.start;
    EXPECT_EQ(out.score, 0) << c.start;
  }
}

// a win is only a game when its runs fit a movie record
TEST(Solver, AWinLongerThanAMovieIsNoGame) {
  struct verdict {
    bool won;
    size_t runs;
    int why;
  };
  const size_t room = size_t(moviemax - moviehead);
  const verdict cases[] = {
      {false, 0, searchnowin}, {true, 2, 0}, {true, room, 0}, {true, room + 2, searchtoolong}};
  for (const verdict& c : cases) {
    searchresult r;
    r.won = c.won;
    r.runs.assign(c.runs, 1);
    EXPECT_EQ(searchwhy(r), c.why) << c.won << " " << c.runs;
  }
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
  const hopeless cases[] = {
      {changed("..................H.....", "........................"), 1, "no ladder in the top row"},
      {walledin(), 4, "cannot be reached"},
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
