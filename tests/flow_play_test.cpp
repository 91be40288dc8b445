// Games played through the real program: passing a level with the tally and its best score,
// restarts after k and after a death, and leaving play.
#include "flow_helpers.h"

using namespace flowtest;

namespace {

class FlowPlay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startxvfb(); }
};

// From the demo, F4 starts level ilevel; waits until its first screen stands still (frozen).
std::vector<uint8_t> startlevel(gamerun& g) {
  g.key(ksf4);
  std::vector<uint8_t> shown = settled(g);
  EXPECT_FALSE(shown.empty()) << "no frozen level after F4";
  return shown;
}

// On level "walk": right for the given frames, then up (up wins over right while both are held).
// Returns the tally once it is up (empty if it never came).
std::vector<uint8_t> walkandwin(gamerun& g, int rightframes) {
  g.keydown(kpright);
  g.frames(rightframes);
  g.keydown(kpup);
  std::vector<uint8_t> shown = waitgrab(g, tallyshown);
  g.keyup(kpup);
  g.keyup(kpright);
  return shown;
}

TEST_F(FlowPlay, PassingStoresTheGameWithScoreNameAndTimeBonus) {
  gamerun g;
  g.home = makehome({walklevel()});
  ASSERT_TRUE(g.start());
  const std::vector<uint8_t> start = startlevel(g);
  // about 100 ticks, so the bonus clock has moved
  const std::vector<uint8_t> shown = walkandwin(g, 100);
  ASSERT_FALSE(shown.empty()) << "no tally";
  g.frames(10);
  EXPECT_EQ(diffbox(g.grab(), shown), "") << "the tally waits for space or Escape";
  g.key(ksspace);
  // the last level was passed: level 1 follows, frozen again
  const std::vector<uint8_t> next =
      waitgrab(g, [&](const std::vector<uint8_t>& rgb) { return !tallyshown(rgb); });
  EXPECT_EQ(fielddiff(next, start), "");
  g.frames(10);
  EXPECT_EQ(fielddiff(g.grab(), next), "");
  EXPECT_EQ(g.quit(), 0);

  const std::vector<uint8_t> m = readmovie(g.home, 1);
  ASSERT_GE(m.size(), 25u);
  EXPECT_EQ(m.size() % 2, 1u);  // head of 21 and whole runs
  const int ticks = movieticks(m);
  ASSERT_GT(ticks, 60);
  ASSERT_LT(ticks, 6000);
  // no gold, no enemy: the time bonus and the 20000 for never trapping
  EXPECT_EQ(moviescore(m), 20000 + 100 * (100 - ticks / 60)) << ticks << " ticks";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data() + 4), 16),
            std::string("tester\0\0\0\0\0\0\0\0\0\0", 16));
  EXPECT_LT(m[20], 24);
  EXPECT_EQ(m[m.size() - 1], aup);  // the winning tick ends the record
  EXPECT_EQ(m[21 + 1], aright);

  // the tally, centred on x = 320: "YOU PASSED THE LEVEL!" (21 characters) from x = 240, the
  // high-score line (45 characters) from x = 144
  const auto first = inkspan(shown, 150);
  EXPECT_GE(first.first, 240);
  EXPECT_LT(first.first, 248);
  EXPECT_LT(first.second, 240 + 21 * 8);
  EXPECT_GE(first.second, 240 + 20 * 8);
  const auto high = inkspan(shown, highscorey);
  EXPECT_GE(high.first, 144);
  EXPECT_LT(high.first, 152);
  EXPECT_LT(high.second, 144 + 45 * 8);
}

struct bestcase {
  int32_t stored;
  bool replaced;
};

TEST_F(FlowPlay, OnlyAStrictlyHigherScoreReplacesTheBest) {
  // a quick pass (under 60 ticks) scores 20000 + 10000
  const bestcase cases[] = {{29999, true}, {30000, false}, {30001, false}};
  for (const bestcase& c : cases) {
    gamerun g;
    g.home = makehome({walklevel()});
    putmovie(g.home, 1, movierecord(c.stored, "holder", {{12, aright}, {1, aup}}));
    const std::string before = readfile(g.home + "/.groxer/levels.gxl");
    ASSERT_TRUE(g.start());
    startlevel(g);
    const std::vector<uint8_t> shown = walkandwin(g, 20);
    ASSERT_FALSE(shown.empty()) << "no tally";
    tap(g, ksspace);
    EXPECT_EQ(g.quit(), 0);
    const std::vector<uint8_t> m = readmovie(g.home, 1);
    ASSERT_GE(m.size(), 21u);
    if (c.replaced) {
      EXPECT_LT(movieticks(m), 60);
      EXPECT_EQ(moviescore(m), 30000) << c.stored;
      EXPECT_EQ(m[4], 't');
      EXPECT_NE(inkspan(shown, highscorey).first, -1) << c.stored;
    } else {
      EXPECT_EQ(readfile(g.home + "/.groxer/levels.gxl"), before) << c.stored;
      EXPECT_EQ(inkspan(shown, highscorey).first, -1) << "no high-score line for " << c.stored;
    }
  }
}

TEST_F(FlowPlay, TrappingWithoutKillingGivesTenThousand) {
  gamerun g;
  g.home = makehome({walklevel(), chaselevel(), traplevel()});
  g.args = {"3"};
  ASSERT_TRUE(g.start());
  startlevel(g);
  g.keydown(kpdigright);
  g.frames(6);
  g.keyup(kpdigright);
  g.keydown(kpleft);  // after the dig's 24 ticks, onto the ladder: about 40 ticks
  g.frames(90);
  g.keydown(kpup);    // climbing 13 cells takes about 160 ticks
  const std::vector<uint8_t> shown = waitgrab(g, tallyshown, 20000);
  g.keyup(kpup);
  g.keyup(kpleft);
  ASSERT_FALSE(shown.empty()) << "level not passed";
  tap(g, ksspace);
  EXPECT_EQ(g.quit(), 0);
  const std::vector<uint8_t> m = readmovie(g.home, 3);
  ASSERT_GE(m.size(), 25u) << "level not passed";
  const int ticks = movieticks(m);
  EXPECT_EQ(moviescore(m), 10000 + 100 * (100 - ticks / 60)) << ticks << " ticks";
}

TEST_F(FlowPlay, KRestartsTheLevelAndStoresNothing) {
  gamerun g;
  g.home = makehome({walklevel()});
  ASSERT_TRUE(g.start());
  const std::vector<uint8_t> start = startlevel(g);
  g.keydown(kpright);
  g.frames(20);
  g.keyup(kpright);
  const std::vector<uint8_t> moved = g.grab();
  EXPECT_NE(fielddiff(moved, start), "");
  g.key(ksk);
  EXPECT_FALSE(
      waitgrab(g, [&](const std::vector<uint8_t>& rgb) { return fielddiff(rgb, start).empty(); })
          .empty());
  // restarted and frozen again: still playing the same level, not a new screen
  g.frames(10);
  EXPECT_EQ(fielddiff(g.grab(), start), "");
  EXPECT_EQ(g.quit(), 0);
  EXPECT_TRUE(readmovie(g.home, 1).empty());
}

TEST_F(FlowPlay, ADeathRestartsTheLevelAndStoresNothing) {
  gamerun g;
  g.home = makehome({walklevel(), chaselevel()});
  g.args = {"2"};
  ASSERT_TRUE(g.start());
  const std::vector<uint8_t> start = startlevel(g);
  // left into the wall moves nothing but ends the freeze; the enemy comes over
  g.keydown(kpleft);
  g.frames(3);
  g.keyup(kpleft);
  const std::vector<uint8_t> chasing =
      waitgrab(g, [&](const std::vector<uint8_t>& rgb) { return fielddiff(rgb, start) != ""; });
  ASSERT_FALSE(chasing.empty()) << "the enemy never moved";
  const std::vector<uint8_t> again =
      waitgrab(g, [&](const std::vector<uint8_t>& rgb) { return fielddiff(rgb, start).empty(); });
  EXPECT_FALSE(again.empty()) << "the level was not restarted after the hero was caught";
  EXPECT_EQ(g.quit(), 0);
  EXPECT_TRUE(readmovie(g.home, 2).empty());
}

TEST_F(FlowPlay, F8SkipsToTheNextLevelFrozenWithoutATally) {
  gamerun g;
  g.home = makehome({walklevel(), chaselevel()});
  ASSERT_TRUE(g.start());
  const std::vector<uint8_t> level1 = startlevel(g);
  g.key(ksf8);
  ASSERT_FALSE(waitgrab(g, [&](const std::vector<uint8_t>& rgb) {
                 return lowerdiff(rgb, level1) != "";
               }).empty());
  const std::vector<uint8_t> level2 = settled(g);
  EXPECT_NE(lowerdiff(level2, level1), "");  // the chase level, not a tally on a blank screen
  EXPECT_NE(inkspan(level2, 24).first, -1);  // with its status line
  g.frames(10);
  EXPECT_EQ(diffbox(g.grab(), level2), "") << "frozen until the first movement key";
  // and recording: the first key ends the freeze and the enemy comes over
  g.keydown(kpleft);
  g.frames(3);
  g.keyup(kpleft);
  EXPECT_FALSE(
      waitgrab(g, [&](const std::vector<uint8_t>& rgb) { return fielddiff(rgb, level2) != ""; })
          .empty());
  EXPECT_EQ(g.quit(), 0);
  EXPECT_TRUE(readmovie(g.home, 1).empty());
}

TEST_F(FlowPlay, QuitWithF8InOneFrameAsksAndWithNoNextMovieTheAnswerShowsTheDemoOfLevelZero) {
  gamerun g;
  g.home = makehome({walklevel()});
  ASSERT_TRUE(g.start());
  const std::vector<uint8_t> level1 = startlevel(g);
  // q asks first, and the F8 of its frame is dropped: the level stays with the question below
  together(ksq, ksf8);
  const std::vector<uint8_t> asked = waitband(g, level1, 444, true, 3000);
  ASSERT_FALSE(asked.empty()) << "no question";
  g.frames(10);
  EXPECT_EQ(fielddiff(g.grab(), level1), "") << "F8 went on to the next level";
  g.key(ksq);
  const std::vector<uint8_t> a =
      waitgrab(g, [&](const std::vector<uint8_t>& rgb) { return lowerdiff(rgb, level1) != ""; });
  ASSERT_FALSE(a.empty()) << "still level 1";
  g.frames(20);
  EXPECT_NE(fielddiff(a, g.grab()), "");  // the demo of level 0 replays on
  EXPECT_TRUE(g.running());
  EXPECT_EQ(g.quit(), 0);
}

}  // namespace
