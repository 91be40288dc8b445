// The level chooser on F6, driven through the real program with the shipped library: its keys
// move the selection, the preview follows, and Enter plays the level it shows.
#include <string>

#include "flow_helpers.h"

using namespace flowtest;

namespace {

class ChooserKeys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startxvfb(); }
};

constexpr unsigned ksf6 = 0xFFC3, kshome = 0xFF50, ksup = 0xFF52, ksdown = 0xFF54, kspagedown = 0xFF56,
                   ksend = 0xFF57;
constexpr int previewx = 16, previewy = 184, previeww = 312, previewh = 204;   // the level's preview

struct choosecase {
  const char* what;
  std::vector<unsigned> keys;
  int level;   // the level they choose, starting from level 1 (a new player's first not won)
  bool flash;  // its flashing gold shines on its own beat: only the rows below it are compared
};

TEST_F(ChooserKeys, TheKeysMoveAndEnterPlaysTheLevelShown) {
  const choosecase cases[] = {
      {"two down", {ksdown, ksdown}, 3, false},
      {"a page down: ten levels on, over the heading of the next set", {kspagedown}, 11, false},
      {"digits jump", {0x34, 0x32}, 42, false},
      {"home: the built-in level", {kshome}, 0, true},
      {"end, then up", {ksend, ksup}, 151, true},
  };
  for (const choosecase& c : cases) {
    gamerun g;
    g.args = {std::to_string(c.level)};
    ASSERT_TRUE(g.start()) << c.what;
    // the level as F4 starts it, frozen until the first move
    const std::vector<uint8_t> wanted = tostill(g, ksf4);
    leaveplay(g, ksq, wanted);
    tostill(g, ksspace);
    const std::vector<uint8_t> opened = tostill(g, ksf6);
    for (unsigned k : c.keys) tap(g, k);
    const std::vector<uint8_t> moved = settled(g);
    EXPECT_NE(diffbox(moved, opened, previewx, previewy, previeww, previewh), "") << c.what << ": the same preview";
    EXPECT_EQ(diffbox(moved, opened, 0, 420, winw, 24), "") << c.what << ": the keys line changed";
    tap(g, ksreturn);
    const std::vector<uint8_t> played = settled(g);
    EXPECT_EQ(c.flash ? lowerdiff(played, wanted) : fielddiff(played, wanted), "") << c.what << ": another level started";
    EXPECT_EQ(diffbox(played, wanted, 0, 0, winw, 36), "") << c.what << ": another status line";
    EXPECT_EQ(g.quit(), 0) << c.what;
  }
}

// Escape goes back to the menu; h plays the stored game of the level shown, and its end or
// Escape leaves that level waiting for the first move.
TEST_F(ChooserKeys, EscapeReturnsToTheMenuAndHWatchesTheStoredGame) {
  gamerun g;
  g.args = {"2"};
  ASSERT_TRUE(g.start());
  const std::vector<uint8_t> wanted = tostill(g, ksf4);
  leaveplay(g, ksq, wanted);
  const std::vector<uint8_t> menu = tostill(g, ksspace);
  tostill(g, ksf6);
  EXPECT_EQ(diffbox(tostill(g, ksescape), menu), "") << "not the menu";
  tostill(g, ksf6);
  tap(g, ksdown);
  const std::vector<uint8_t> chosen = settled(g);
  g.key(0x68);
  // the replay moves: pictures change for a while
  const std::vector<uint8_t> replay = waitgrab(g, [&](const std::vector<uint8_t>& rgb) { return !fielddiff(rgb, chosen).empty(); });
  ASSERT_FALSE(replay.empty());
  g.frames(8);
  EXPECT_NE(fielddiff(g.grab(), replay), "") << "the stored game does not play";
  tap(g, ksescape);
  EXPECT_EQ(fielddiff(settled(g), wanted), "") << "not level 2, frozen";
  EXPECT_EQ(g.quit(), 0);
}

}  // namespace
