// What the game tells the player, driven through the real program: the demo's two bottom
// lines, the menu's sound message and the caught hero's beat.
#include <cstdio>

#include "flow_helpers.h"

using namespace flowtest;

namespace {

class TalkLines : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startxvfb(); }
};

constexpr int bottomy = 444;
constexpr unsigned ksm = 0x6D;

TEST_F(TalkLines, DemoAlternatesItsBottomLineAndTheMenuSaysSoundOffForTwoSeconds) {
  gamerun g;
  g.home = makehome({walklevel()});
  ASSERT_TRUE(g.start());
  const std::vector<uint8_t> player = g.grab();
  ASSERT_NE(inkspan(player, bottomy).first, -1);
  // after four seconds the keys line, after four more the player line again
  const std::vector<uint8_t> keys = waitband(g, player, bottomy, true, 6000);
  ASSERT_FALSE(keys.empty()) << "the demo's bottom line never changed";
  // "SPACE MENU   F1 PLAY   F11 FULL SCREEN": 38 characters centred on x = 320
  const auto span = inkspan(keys, bottomy);
  EXPECT_GE(span.first, 320 - 8 * 19);
  EXPECT_LT(span.first, 320 - 8 * 18);

  // in the menu m says SOUND OFF below it for two seconds
  const std::vector<uint8_t> menu = tostill(g, ksspace);
  EXPECT_EQ(inkspan(menu, bottomy).first, -1);
  const long pressed = xwaits(g.win);
  g.key(ksm);
  const std::vector<uint8_t> off = waitband(g, menu, bottomy, true, 2000);
  ASSERT_FALSE(off.empty()) << "m said nothing";
  EXPECT_FALSE(waitband(g, menu, bottomy, false, 4000).empty()) << "the message stayed";
  // two seconds are 64 frames, each waiting for its tick
  EXPECT_GE(xwaits(g.win) - pressed, 64) << "the message went too soon";
  // m again: SOUND ON, one character shorter than SOUND OFF
  g.key(ksm);
  const std::vector<uint8_t> on = waitband(g, menu, bottomy, true, 2000);
  ASSERT_FALSE(on.empty());
  EXPECT_LT(inkspan(on, bottomy).second, inkspan(off, bottomy).second);
  EXPECT_EQ(g.quit(), 0);
}

TEST_F(TalkLines, ACaughtHeroHoldsStillWithCaughtBeforeTheRestart) {
  gamerun g;
  g.home = makehome({chaselevel()});
  ASSERT_TRUE(g.start());
  g.key(ksf4);
  // the line of play: the player line with the gold left
  const std::vector<uint8_t> start = settled(g);
  ASSERT_FALSE(start.empty());
  g.keydown(kpleft);
  g.frames(3);
  g.keyup(kpleft);
  const std::vector<uint8_t> caught = waitband(g, start, bottomy, true, 8000);
  ASSERT_FALSE(caught.empty()) << "no caught line";
  EXPECT_NE(fielddiff(caught, start), "") << "the enemy stands where he caught the hero";
  // "CAUGHT!": 7 characters from x = 296
  EXPECT_GE(inkspan(caught, bottomy).first, 296);
  EXPECT_LT(inkspan(caught, bottomy).first, 304);
  // while the line says so, nothing moves (a grab that comes after the beat has the line of play)
  const std::vector<uint8_t> later = g.grab();
  if (bandchanged(later, start, bottomy)) {
    EXPECT_EQ(fielddiff(later, caught), "") << "moved in the beat";
  }
  // then the level starts again as it began, with the line of play
  const std::vector<uint8_t> again = waitgrab(g, [&](const std::vector<uint8_t>& rgb) {
    return fielddiff(rgb, start).empty() && !bandchanged(rgb, start, bottomy);
  });
  EXPECT_FALSE(again.empty()) << "no restart after the beat";
  EXPECT_EQ(g.quit(), 0);
  EXPECT_TRUE(readmovie(g.home, 1).empty());
}

}  // namespace
