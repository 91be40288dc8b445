// The keys and the line below the playfield in play, driven through the real program: p pauses
// as Pause does, Escape and q ask before they leave the level, and the gold left is counted.
#include "flow_helpers.h"

using namespace flowtest;

namespace {

class PlayKeys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startxvfb(); }
};

constexpr int bottomy = 444, topy = 24;
constexpr unsigned ksp = 0x70;

// Level "floor": the hero at the left end of a long brick floor, and gold at the given columns
// of his row: walking right takes it one by one.
levelrows floorlevel(std::initializer_list<int> gold = {}) {
  levelrows r = emptyrows();
  r[13] = "9" + std::string(23, '0');
  for (int c : gold) r[13][c] = '7';
  r[14] = std::string(24, '1');
  return r;
}

// A text of n characters centred on the line below the playfield starts at x = 320 - 8 (n / 2).
bool centredlen(const std::vector<uint8_t>& rgb, int n) {
  const int first = inkspan(rgb, bottomy).first, left = 320 - 8 * (n / 2);
  return first >= left && first < left + 8;
}

// F4, then the hero walking right until the playfield shows it; the right key stays held.
std::vector<uint8_t> walking(gamerun& g) {
  const std::vector<uint8_t> frozen = tostill(g, ksf4);
  g.keydown(kpright);
  std::vector<uint8_t> moved = waitgrab(
      g, [&](const std::vector<uint8_t>& rgb) { return fielddiff(rgb, frozen) != ""; }, 3000);
  EXPECT_FALSE(moved.empty()) << "the hero did not walk";
  return moved;
}

// Whether the playfield still changes while the right key is held: two grabs ten frames apart.
bool stillmoving(gamerun& g) {
  const std::vector<uint8_t> a = g.grab();
  g.frames(10);
  return fielddiff(a, g.grab()) != "";
}

TEST_F(PlayKeys, PPausesAndGoesOnUnlessAMovementKeyNamesIt) {
  const struct {
    const char* rc;   // groxrc before the start; "" for none
    bool pauses;
  } cases[] = {{"", true}, {"rightkey=70\n", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rc);
    gamerun g;
    g.home = makehome({floorlevel()});
    if (c.rc[0]) {
      ASSERT_TRUE(writefile(g.home + "/.groxer/groxrc", c.rc, 0600));
    }
    ASSERT_TRUE(g.start());
    if (c.pauses) {
      const std::vector<uint8_t> play = walking(g);
      // "PAUSED - P GOES ON", and nothing moves though the right key is held
      g.key(ksp);
      const std::vector<uint8_t> paused = waitband(g, play, bottomy, true, 2000);
      ASSERT_FALSE(paused.empty()) << "p did not pause";
      EXPECT_TRUE(centredlen(paused, 18));
      EXPECT_FALSE(stillmoving(g)) << "moved while paused";
      // p again: the line of play, and the hero walks on
      g.key(ksp);
      EXPECT_FALSE(waitband(g, play, bottomy, false, 2000).empty()) << "p did not go on";
      EXPECT_TRUE(stillmoving(g)) << "still paused";
      g.keyup(kpright);
    } else {
      // p is the key for moving right: it walks, and the line of play stays
      const std::vector<uint8_t> frozen = tostill(g, ksf4);
      g.keydown(ksp);
      const std::vector<uint8_t> moved = waitgrab(
          g, [&](const std::vector<uint8_t>& rgb) { return fielddiff(rgb, frozen) != ""; }, 3000);
      ASSERT_FALSE(moved.empty()) << "p did not move the hero";
      EXPECT_FALSE(bandchanged(moved, frozen, bottomy)) << "p paused";
      EXPECT_TRUE(stillmoving(g));
      g.keyup(ksp);
    }
    EXPECT_EQ(g.quit(), 0);
  }
}

TEST_F(PlayKeys, EscapeAndQAskThenPAndPauseGoOnAndASecondOneLeaves) {
  const struct {
    unsigned ask, goon, leave;
  } cases[] = {{ksescape, ksp, ksq}, {ksq, kspause, ksescape}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ask);
    gamerun g;
    g.home = makehome({floorlevel()});
    ASSERT_TRUE(g.start());
    const std::vector<uint8_t> play = walking(g);
    // "ESC AGAIN LEAVES THE LEVEL - P GOES ON", and the game step rests
    g.key(c.ask);
    const std::vector<uint8_t> asked = waitband(g, play, bottomy, true, 2000);
    ASSERT_FALSE(asked.empty()) << "no question";
    EXPECT_TRUE(centredlen(asked, 38));
    EXPECT_FALSE(stillmoving(g)) << "moved while asking";
    // going on: the line of play and the same attempt, walking on
    g.key(c.goon);
    EXPECT_FALSE(waitband(g, play, bottomy, false, 2000).empty()) << "did not go on";
    EXPECT_TRUE(stillmoving(g)) << "still resting";
    g.keyup(kpright);
    // asked again, the other key leaves for the demo, of level 0 (level 1 has no stored game)
    g.key(c.ask);
    const std::vector<uint8_t> again = waitband(g, play, bottomy, true, 2000);
    ASSERT_FALSE(again.empty()) << "no question the second time";
    g.key(c.leave);
    EXPECT_FALSE(waitgrab(g, [&](const std::vector<uint8_t>& rgb) {
                   return lowerdiff(rgb, again) != "" && bandchanged(rgb, again, bottomy);
                 }).empty())
        << "did not leave the level";
    EXPECT_EQ(g.quit(), 0);
    EXPECT_TRUE(readmovie(g.home, 1).empty()) << "a left attempt stored a game";
  }
}

// The 8 x 12 pixels of the text cell at (x, y).
std::vector<uint32_t> cell(const std::vector<uint8_t>& rgb, int x, int y) {
  std::vector<uint32_t> px;
  for (int j = 0; j < 12; j++)
    for (int k = 0; k < 8; k++) px.push_back(rgbat(rgb, x + k, y + j));
  return px;
}

TEST_F(PlayKeys, TheGoldLeftFallsAsGoldIsTakenAndTheLastOpensTheLadders) {
  gamerun g;
  g.home = makehome({floorlevel({3, 9})});
  ASSERT_TRUE(g.start());
  // "PLAYER:tester   GOLD LEFT 2": 27 characters from x = 216, the figure in the last one
  const std::vector<uint8_t> two = tostill(g, ksf4);
  EXPECT_TRUE(centredlen(two, 27));
  constexpr int figurex = 216 + 8 * 26;
  // the top line's "LEVEL 0001" shows a 1 at x = 32 + 8 * 9, in the same glyph cell
  const std::vector<uint32_t> one = cell(two, 32 + 8 * 9, topy);
  EXPECT_FALSE(cell(two, figurex, bottomy) == one);
  g.keydown(kpright);
  // the first gold taken: only the figure changes, to 1
  const std::vector<uint8_t> taken = waitband(g, two, bottomy, true);
  ASSERT_FALSE(taken.empty()) << "the line did not change";
  EXPECT_EQ(diffbox(taken, two, 0, bottomy, figurex, 12), "");
  EXPECT_EQ(diffbox(taken, two, figurex + 8, bottomy, winw - figurex - 8, 12), "");
  EXPECT_TRUE(cell(taken, figurex, bottomy) == one) << "the figure is not 1";
  // the last: "PLAYER:tester   ESCAPE LADDERS OPEN", 35 characters
  const std::vector<uint8_t> open = waitband(g, taken, bottomy, true);
  g.keyup(kpright);
  ASSERT_FALSE(open.empty()) << "the line did not change after the last gold";
  EXPECT_TRUE(centredlen(open, 35));
  EXPECT_EQ(g.quit(), 0);
}

}  // namespace
