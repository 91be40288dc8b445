// The keys of the attract demo and the main menu, driven through the real program.
#include "flow_helpers.h"

using namespace flowtest;

namespace {

class MenuKeys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startxvfb(); }
};

// A long replay for level "walk": 20 runs of 255 ticks pushing left into the wall (the hero
// stays put), then the walk and the win.
std::vector<uint8_t> slowwalkmovie() {
  std::vector<std::pair<int, int>> runs(20, {255, aleft});
  runs.push_back({12, aright});
  runs.push_back({1, aup});
  return movierecord(30000, "maker", runs);
}

TEST_F(MenuKeys, SpaceOpensTheMenuAndTheMenuHoldsStill) {
  gamerun g;
  g.home = makehome({walklevel()});
  ASSERT_TRUE(g.start());
  const std::vector<uint8_t> demo = g.grab();
  tap(g, ksspace);
  const std::vector<uint8_t> menu = g.grab();
  EXPECT_NE(fielddiff(menu, demo), "");
  g.frames(20);
  EXPECT_EQ(diffbox(g.grab(), menu), "");  // no game step runs in the menu
  // F8 acts in the demo only
  tap(g, ksf8);
  g.frames(10);
  EXPECT_EQ(diffbox(g.grab(), menu), "");
  // the menu's lines start at x = 100, every 16 pixels from y = 150; line 2 is empty
  EXPECT_GE(inkspan(menu, 150).first, 100);
  EXPECT_LT(inkspan(menu, 150).first, 108);
  EXPECT_EQ(inkspan(menu, 166).first, -1);
  for (int y = 182; y <= 310; y += 16) {
    EXPECT_GE(inkspan(menu, y).first, 100) << y;
    EXPECT_LT(inkspan(menu, y).first, 108) << y;
  }
  EXPECT_EQ(inkspan(menu, 326).first, -1);
  EXPECT_EQ(quitgame(g), 0);
}

TEST_F(MenuKeys, SpaceAndF1InOneDemoFrameOpenTheMenuOnly) {
  gamerun g;
  g.home = makehome({walklevel()});
  ASSERT_TRUE(g.start());
  tap(g, ksspace);
  const std::vector<uint8_t> menu = g.grab();
  tap(g, ksescape);  // back to the demo
  g.frames(10);
  EXPECT_NE(fielddiff(g.grab(), menu), "");
  g.keydown(ksspace);
  g.keydown(ksf1);
  g.keyup(ksspace);
  g.keyup(ksf1);
  g.frames(6);
  EXPECT_EQ(diffbox(g.grab(), menu), "");
  EXPECT_EQ(quitgame(g), 0);
}

TEST_F(MenuKeys, F8WalksThroughTheStoredGamesAndBackToLevelZero) {
  gamerun g;
  g.home = makehome({walklevel(), walklevel()});
  putmovie(g.home, 1, slowwalkmovie());
  // level 2 exists but has no stored game, so the demo cycle ends at level 1
  ASSERT_TRUE(g.start());
  // a game of level 1 gives the picture of level 1 to compare with
  const std::vector<uint8_t> level1 = (tap(g, ksf4), g.grab());
  tap(g, ksq);  // the demo of the level just left: level 1 has a stored game
  EXPECT_EQ(lowerdiff(g.grab(), level1), "");
  tap(g, ksf8);
  g.frames(4);
  const std::vector<uint8_t> zero = g.grab();
  EXPECT_NE(lowerdiff(zero, level1), "") << "level 2 has no game: back to level 0";
  tap(g, ksf8);
  g.frames(4);
  EXPECT_EQ(lowerdiff(g.grab(), level1), "");
  // Escape in the menu restarts the demo of the level it came from
  tap(g, ksspace);
  tap(g, ksescape);
  g.frames(4);
  EXPECT_EQ(lowerdiff(g.grab(), level1), "");
  EXPECT_EQ(quitgame(g), 0);
}

TEST_F(MenuKeys, AReplayThatWinsGoesOnToTheNextLevelsReplay) {
  gamerun g;
  g.home = makehome({walklevel(), walklevel()});
  // about 45 ticks: against the wall, then the walk and the win
  putmovie(g.home, 1, movierecord(30000, "maker", {{30, aleft}, {12, aright}, {1, aup}}));
  ASSERT_TRUE(g.start());
  const std::vector<uint8_t> level1 = (tap(g, ksf4), g.grab());
  tap(g, ksq);
  EXPECT_EQ(lowerdiff(g.grab(), level1), "");
  // level 2 has no stored game: after the win the demo is back at level 0
  EXPECT_FALSE(waitgrab(g, [&](const std::vector<uint8_t>& rgb) {
                 return lowerdiff(rgb, level1) != "";
               }).empty());
  EXPECT_EQ(quitgame(g), 0);
}

TEST_F(MenuKeys, F1PlaysTheFirstUnsolvedLevelFromDemoAndMenu) {
  gamerun g;
  // level 1 solved, level 2 (a chase) unsolved
  g.home = makehome({walklevel(), chaselevel()});
  putmovie(g.home, 1, slowwalkmovie());
  ASSERT_TRUE(g.start());
  tap(g, ksf1);
  const std::vector<uint8_t> fromdemo = g.grab();
  g.frames(10);
  EXPECT_EQ(diffbox(g.grab(), fromdemo), "");  // a game, frozen until the first movement key
  tap(g, ksescape);               // Escape leaves the game for the demo
  tap(g, ksspace);                // the menu
  tap(g, ksspace);                // space in the menu starts a game, like F1
  EXPECT_EQ(fielddiff(g.grab(), fromdemo), "");
  tap(g, ksq);
  tap(g, ksspace);
  tap(g, ksf1);
  EXPECT_EQ(fielddiff(g.grab(), fromdemo), "");
  // and that was level 2, not the solved level 1 that F4 starts
  tap(g, ksq);
  tap(g, ksf4);
  EXPECT_NE(fielddiff(g.grab(), fromdemo), "");
  EXPECT_EQ(quitgame(g), 0);
}

struct f4case {
  const char* what;
  std::vector<std::string> args;
  bool level1;  // whether F4 ends in a frozen game of level 1
};

TEST_F(MenuKeys, F4FallsBackToLevelOneAndNeverPlaysWithoutAHero) {
  const f4case cases[] = {
      {"missing start level", {"9"}, true},
      {"start level below 0", {"-3"}, true},
      {"start level 1", {}, true},
  };
  std::vector<uint8_t> level1;
  for (const f4case& c : cases) {
    gamerun g;
    g.home = makehome({walklevel()});
    g.args = c.args;
    ASSERT_TRUE(g.start()) << c.what;
    tap(g, ksf4);
    const std::vector<uint8_t> shown = g.grab();
    g.frames(10);
    EXPECT_EQ(diffbox(g.grab(), shown), "") << c.what << ": frozen game expected";
    if (level1.empty()) level1 = shown;
    EXPECT_EQ(fielddiff(shown, level1), "") << c.what;
    EXPECT_EQ(quitgame(g), 0);
  }
  // no level at all: F4 and F1 leave the demo running, in the demo and in the menu
  gamerun g;
  g.home = makehome({});
  g.args = {"5"};
  ASSERT_TRUE(g.start());
  for (unsigned k : {ksf4, ksf1}) {
    tap(g, k);
    const std::vector<uint8_t> a = g.grab();
    g.frames(10);
    EXPECT_NE(fielddiff(g.grab(), a), "") << "demo stopped by key " << std::hex << k;
  }
  tap(g, ksspace);
  const std::vector<uint8_t> menu = g.grab();
  for (unsigned k : {ksf4, ksf1, ksspace}) {
    tap(g, k);
    EXPECT_EQ(diffbox(g.grab(), menu), "") << "menu left by key " << std::hex << k;
  }
  EXPECT_TRUE(g.running());
  EXPECT_EQ(quitgame(g), 0);
}

}  // namespace
