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
  const std::vector<uint8_t> menu = tostill(g, ksspace);
  EXPECT_NE(fielddiff(menu, demo), "");
  g.frames(20);
  EXPECT_EQ(diffbox(g.grab(), menu), "");  // no game step runs in the menu
  // F8 acts in the demo only
  tap(g, ksf8);
  g.frames(10);
  EXPECT_EQ(diffbox(g.grab(), menu), "");
  // the menu's lines start at x = 100, every 16 pixels from y = 150, with a gap of a quarter
  // line after the player line and after ALT-X; then the keys of play: the arrows with z and
  // x, p and Pause, Escape and q, k and h
  // above the player line, the player's progress, and above that the game speed
  std::vector<int> lines = {102, 126, 150};
  for (int y = 170; y <= 362; y += 16) lines.push_back(y);
  for (int y = 382; y <= 430; y += 16) lines.push_back(y);
  for (int y : lines) {
    EXPECT_GE(inkspan(menu, y).first, 100) << y;
    EXPECT_LT(inkspan(menu, y).first, 108) << y;
  }
  EXPECT_EQ(inkspan(menu, 442).first, -1) << "the last line reaches the line below";
  EXPECT_EQ(inkspan(menu, 444).first, -1) << "the line below is blank but for messages";
  EXPECT_EQ(g.quit(), 0);
}

TEST_F(MenuKeys, SpaceAndF1InOneDemoFrameOpenTheMenuOnly) {
  gamerun g;
  g.home = makehome({walklevel()});
  ASSERT_TRUE(g.start());
  const std::vector<uint8_t> menu = tostill(g, ksspace);
  leave(g, ksescape, menu);  // back to the demo
  // the two keys go down within microseconds; should a scan ever fall between them, the menu
  // would see F1 on its own and start a game, so a game counts only when it comes every time
  bool menuonly = false;
  for (int attempt = 0; attempt < 3 && !menuonly; attempt++) {
    g.frames(4);
    together(ksspace, ksf1);
    g.frames(8);
    const std::vector<uint8_t> shown = settled(g);
    menuonly = diffbox(shown, menu).empty();
    if (!menuonly) {
      tap(g, ksq);  // back to the demo for another try, the second q answering the question
      tap(g, ksq);
      g.frames(6);
    }
  }
  EXPECT_TRUE(menuonly);
  EXPECT_EQ(g.quit(), 0);
}

TEST_F(MenuKeys, F8WalksThroughTheStoredGamesAndBackToLevelZero) {
  gamerun g;
  g.home = makehome({walklevel(), walklevel()});
  putmovie(g.home, 1, slowwalkmovie());
  // level 2 exists but has no stored game, so the demo cycle ends at level 1
  ASSERT_TRUE(g.start());
  // a game of level 1 gives the picture of level 1 to compare with
  const std::vector<uint8_t> level1 = tostill(g, ksf4);
  const std::vector<uint8_t> demo1 = leaveplay(g, ksq, level1);  // the demo of the level just left
  EXPECT_EQ(lowerdiff(demo1, level1), "");
  // level 2 has no game: back to level 0, then on to level 1 again
  g.key(ksf8);
  EXPECT_FALSE(waitgrab(g, [&](const std::vector<uint8_t>& rgb) {
                 return lowerdiff(rgb, level1) != "";
               }).empty());
  g.key(ksf8);
  EXPECT_FALSE(waitgrab(g, [&](const std::vector<uint8_t>& rgb) {
                 return lowerdiff(rgb, level1).empty();
               }).empty());
  // Escape in the menu restarts the demo of the level it came from
  const std::vector<uint8_t> menu = tostill(g, ksspace);
  EXPECT_EQ(lowerdiff(leave(g, ksescape, menu), level1), "");
  EXPECT_EQ(g.quit(), 0);
}

TEST_F(MenuKeys, AReplayThatWinsGoesOnToTheNextLevelsReplay) {
  gamerun g;
  g.home = makehome({walklevel(), walklevel()});
  // about 250 ticks: long enough against the wall to be seen on a slow machine, then the walk
  // and the win
  putmovie(g.home, 1, movierecord(30000, "maker", {{120, aleft}, {120, aleft}, {12, aright}, {1, aup}}));
  ASSERT_TRUE(g.start());
  const std::vector<uint8_t> level1 = tostill(g, ksf4);
  EXPECT_EQ(lowerdiff(leaveplay(g, ksq, level1), level1), "");
  // level 2 has no stored game: after the win the demo is back at level 0
  EXPECT_FALSE(waitgrab(g, [&](const std::vector<uint8_t>& rgb) {
                 return lowerdiff(rgb, level1) != "";
               }).empty());
  EXPECT_EQ(g.quit(), 0);
}

TEST_F(MenuKeys, F1ContinuesAtTheFirstLevelNotWonFromDemoAndMenu) {
  gamerun g;
  // level 1 solved (a stored game) and won by this player, level 2 (a chase) neither
  g.home = makehome({walklevel(), chaselevel()});
  putmovie(g.home, 1, slowwalkmovie());
  writeprogress(g.home, {{"tester", 1, walklevel()}});
  ASSERT_TRUE(g.start());
  const std::vector<uint8_t> fromdemo = tostill(g, ksf1);  // frozen until a movement key
  tap(g, ksspace);
  g.frames(6);
  EXPECT_EQ(diffbox(g.grab(), fromdemo), "") << "space in play does nothing";
  // Escape (asking first) leaves the game for the demo; space opens the menu; space there
  // starts a game
  leaveplay(g, ksescape, fromdemo);
  tostill(g, ksspace);
  EXPECT_EQ(fielddiff(tostill(g, ksspace), fromdemo), "");
  leaveplay(g, ksq, fromdemo);
  tostill(g, ksspace);
  EXPECT_EQ(fielddiff(tostill(g, ksf1), fromdemo), "");
  // and that was level 2, not the won level 1 that F4 starts
  leaveplay(g, ksq, fromdemo);
  EXPECT_NE(fielddiff(tostill(g, ksf4), fromdemo), "");
  EXPECT_EQ(g.quit(), 0);
}

// A stored game of another player wins nothing for this one: F1 starts level 1, as F4 does.
TEST_F(MenuKeys, F1StartsALevelSolvedByAnotherPlayer) {
  gamerun g;
  g.home = makehome({walklevel(), chaselevel()});
  putmovie(g.home, 1, slowwalkmovie());
  writeprogress(g.home, {{"someone", 1, walklevel()}});
  ASSERT_TRUE(g.start());
  const std::vector<uint8_t> continued = tostill(g, ksf1);
  leaveplay(g, ksq, continued);
  EXPECT_EQ(fielddiff(tostill(g, ksf4), continued), "");
  EXPECT_EQ(g.quit(), 0);
}

TEST_F(MenuKeys, F2AndF3OpenTheEditorsFromDemoAndMenu) {
  struct editorcase {
    bool frommenu;
    unsigned key;
  };
  const editorcase cases[] = {{false, ksf2}, {false, ksf3}, {true, ksf2}, {true, ksf3}};
  std::vector<uint8_t> editors[2];  // the first picture of each editor, from the demo
  for (const editorcase& c : cases) {
    gamerun g;
    g.home = makehome({walklevel()});
    ASSERT_TRUE(g.start());
    const std::vector<uint8_t> menu = tostill(g, ksspace);
    if (!c.frommenu) leave(g, ksescape, menu);
    const std::vector<uint8_t> shown = tostill(g, c.key);
    EXPECT_NE(diffbox(shown, menu), "") << std::hex << c.key;
    // the editor is the same whichever way it was entered
    std::vector<uint8_t>& first = editors[c.key == ksf3];
    if (first.empty()) first = shown;
    else EXPECT_EQ(diffbox(shown, first), "") << std::hex << c.key;
    EXPECT_TRUE(g.running());
    EXPECT_EQ(g.quit(), 0);
  }
  EXPECT_NE(diffbox(editors[0], editors[1]), "");
}

TEST_F(MenuKeys, F4FallsBackToLevelOneAndNeverPlaysWithoutAHero) {
  const std::vector<std::string> startlevels[] = {{"9"}, {"-3"}, {}};  // missing, below 0, 1
  std::vector<uint8_t> level1;
  for (const auto& args : startlevels) {
    gamerun g;
    g.home = makehome({walklevel()});
    g.args = args;
    ASSERT_TRUE(g.start());
    const std::vector<uint8_t> shown = tostill(g, ksf4);
    const std::string what = args.empty() ? "no argument" : args[0];
    if (level1.empty()) level1 = shown;
    EXPECT_EQ(fielddiff(shown, level1), "") << what;
    EXPECT_NE(inkspan(shown, 24).first, -1) << what << ": a game with its status line";
    EXPECT_EQ(g.quit(), 0);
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
  const std::vector<uint8_t> menu = tostill(g, ksspace);
  for (unsigned k : {ksf4, ksf1, ksspace}) {
    tap(g, k);
    g.frames(6);
    EXPECT_EQ(diffbox(g.grab(), menu), "") << "menu left by key " << std::hex << k;
  }
  EXPECT_TRUE(g.running());
  EXPECT_EQ(g.quit(), 0);
}

// Of two menu keys going down in one scan the earlier in the menu's dispatch order acts,
// whatever the order of the lines: F10 before F3, F5 before F7.
TEST_F(MenuKeys, TwoKeysInOneScanActInTheMenusOrder) {
  struct paircase {
    const char* what;
    unsigned later, earlier;   // the later one goes down first: a split scan lets it act
    bool (*shows)(const std::vector<uint8_t>&);
  };
  const paircase cases[] = {
      {"F10 and F3: the remapping", ksf3, ksf10,
       [](const std::vector<uint8_t>& rgb) {
         return inkspan(rgb, 64, winw - 1).first != -1 && inkspan(rgb, 150).first == -1;
       }},
      {"F5 and F7: the name prompt", ksf7, ksf5,
       [](const std::vector<uint8_t>& rgb) { return inkspan(rgb, 468).first != -1; }},
  };
  for (const paircase& c : cases) {
    // should a scan ever fall between the two keys, the later would act alone: tried anew
    bool shown = false;
    for (int attempt = 0; attempt < 8 && !shown; attempt++) {
      gamerun g;
      g.home = makehome({walklevel()});
      ASSERT_TRUE(g.start()) << c.what;
      tostill(g, ksspace);
      together(c.later, c.earlier);
      g.frames(6);
      shown = c.shows(settled(g));
      g.kill();
    }
    EXPECT_TRUE(shown) << c.what;
  }
}

}  // namespace
