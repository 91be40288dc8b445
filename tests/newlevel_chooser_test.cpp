// The chooser's NEW LEVEL row, driven through the real program: Left and Right set its
// difficulty in the row, Enter shows the progress line and then plays the level made, whose
// hero moves; Escape while it is made cancels it and the chooser stays.
#include <string>

#include "flow_helpers.h"

using namespace flowtest;

namespace {

class NewLevelChooser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startxvfb(); }
};

constexpr unsigned ksf6 = 0xFFC3, ksdown = 0xFF54, ksend = 0xFF57, ksleft = 0xFF51, ksright = 0xFF53;
constexpr int listy = 30, listh = 140;   // the chooser's list
constexpr int bottomy = 444;             // the line below, where the progress shows

// The chooser open on its NEW LEVEL row (below the last level), as a new player finds it.
std::vector<uint8_t> onnewrow(gamerun& g) {
  const std::vector<uint8_t> played = tostill(g, ksf4);
  leaveplay(g, ksq, played);
  tostill(g, ksspace);
  tostill(g, ksf6);
  tap(g, ksend);
  tap(g, ksdown);
  return settled(g);
}

TEST_F(NewLevelChooser, TheRowSetsTheDifficultyAndEnterPlaysANewLevel) {
  gamerun g;
  g.args = {"1"};
  ASSERT_TRUE(g.start());
  const std::vector<uint8_t> row = onnewrow(g);
  ASSERT_FALSE(row.empty());
  tap(g, ksright);
  const std::vector<uint8_t> harder = settled(g);
  EXPECT_NE(diffbox(harder, row, 0, listy, winw, listh), "") << "Right does not change the row";
  tap(g, ksleft);
  EXPECT_EQ(diffbox(settled(g), row, 0, listy, winw, listh), "") << "Left does not undo Right";
  g.key(ksreturn);
  const std::vector<uint8_t> progress =
      waitgrab(g, [&](const std::vector<uint8_t>& rgb) { return diffbox(rgb, row, 0, bottomy, winw, 12) != ""; });
  EXPECT_FALSE(progress.empty()) << "no progress line";
  // play: the status line above the field comes, and the level waits for the first move
  const std::vector<uint8_t> start = waitgrab(
      g, [&](const std::vector<uint8_t>& rgb) { return diffbox(rgb, row, 0, 0, winw, 24) != ""; }, 60000);
  ASSERT_FALSE(start.empty()) << "the new level is not played";
  const std::vector<uint8_t> frozen = settled(g);
  ASSERT_FALSE(frozen.empty());
  g.key(ksright);
  const std::vector<uint8_t> moved =
      waitgrab(g, [&](const std::vector<uint8_t>& rgb) { return !fielddiff(rgb, frozen).empty(); });
  EXPECT_FALSE(moved.empty()) << "the hero does not move";
  EXPECT_EQ(g.quit(), 0);
}

TEST_F(NewLevelChooser, EscapeCancelsTheLevelBeingMade) {
  gamerun g;
  g.args = {"1"};
  ASSERT_TRUE(g.start());
  const std::vector<uint8_t> row = onnewrow(g);
  ASSERT_FALSE(row.empty());
  g.key(ksreturn);
  g.frames(2);
  tap(g, ksescape);
  const std::vector<uint8_t> after = settled(g);
  EXPECT_EQ(diffbox(after, row, 0, 0, winw, bottomy), "") << "the chooser did not stay";
  g.frames(96);   // longer than a level takes: none comes to be played
  EXPECT_EQ(diffbox(settled(g), row, 0, 0, winw, bottomy), "") << "a cancelled level was played";
  EXPECT_EQ(g.quit(), 0);
}

}  // namespace
