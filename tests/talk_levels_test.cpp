// Levels as the player meets them, driven through the real program: F6's chooser, a level's
// name and hint while it waits (only while the name file's checksum matches), the paused line,
// the tally's last line, and h for the stored game.
#include <cstdio>

#include "flow_helpers.h"

using namespace flowtest;

namespace {

class TalkLevels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startxvfb(); }
};

constexpr int bottomy = 444, prompty = 468, topy = 24;
constexpr unsigned kpause = kspause, ksh = 0x68, ksf6 = 0xFFC3;
constexpr int pressy = 150 + 9 * 16;

// A level with no hero: the walk level's ladder and floor without its P.
levelrows noherolevel() {
  levelrows r = walklevel();
  r[0][0] = '0';
  return r;
}

// The name file beside the home's levels: one line per (level, level rows, name, hint); a
// level given as empty rows gets a checksum that matches nothing.
void writenames(const std::string& home,
                const std::vector<std::tuple<int, levelrows, const char*, const char*>>& lines) {
  std::string text;
  for (const auto& [n, rows, name, hint] : lines) {
    const std::vector<uint8_t> rec = packrows(rows);
    char line[256];
    std::snprintf(line, sizeof line, "%d\t%08x\t%s\t%s\n", n,
                  static_cast<unsigned>(levelsum(rec.data())), name, hint);
    text += line;
  }
  ASSERT_TRUE(writefile(home + "/.groxer/levels.names", text, 0600));
}

TEST_F(TalkLevels, ALevelsNameAndHintShowWhileItWaitsOnlyWhenItsChecksumMatches) {
  gamerun g;
  g.home = makehome({walklevel(), walklevel(), noherolevel()});
  // level 1 named for what it is; level 2's line was written for another level
  writenames(g.home, {{1, walklevel(), "WALKWAY", "GO RIGHT, THEN UP"},
                      {2, chaselevel(), "STALE", "THIS LEVEL WAS CHANGED"}});
  ASSERT_TRUE(g.start());
  const std::vector<uint8_t> player = g.grab();   // the demo's player line
  tostill(g, ksspace);

  // F6, 3 and Return, a level without a hero: the line below says why, and the chooser stays
  tostill(g, ksf6);
  tap(g, 0x33u);
  const std::vector<uint8_t> three = settled(g);
  tap(g, ksreturn);
  const std::vector<uint8_t> refused = settled(g);
  EXPECT_NE(inkspan(refused, bottomy).first, -1) << "no reason below";
  EXPECT_EQ(diffbox(refused, three, 0, 0, winw, 440), "") << "the chooser did not stay";
  // and a number that names no level
  for (unsigned k : {0x39u, 0x39u, 0x39u}) tap(g, k);
  EXPECT_NE(inkspan(settled(g), bottomy).first, -1);

  // 1 and Return: level 1 waits frozen with its name below and its hint on the prompt line
  for (unsigned k : {0x31u, ksreturn}) tap(g, k);
  const std::vector<uint8_t> named = settled(g);
  ASSERT_FALSE(named.empty());
  EXPECT_TRUE(bandchanged(named, player, bottomy)) << "no name below the playfield";
  // "LEVEL 1: WALKWAY" is 16 characters from x = 256
  EXPECT_GE(inkspan(named, bottomy).first, 256);
  EXPECT_LT(inkspan(named, bottomy).first, 264);
  EXPECT_NE(inkspan(named, prompty).first, -1) << "no hint";
  EXPECT_NE(inkspan(named, topy).first, -1) << "the status line";

  // h without a stored game: NO STORED GAME for two seconds, then the name again
  g.key(ksh);
  const std::vector<uint8_t> nogame = waitband(g, named, bottomy, true, 2000);
  ASSERT_FALSE(nogame.empty()) << "h said nothing";
  EXPECT_EQ(fielddiff(nogame, named), "") << "nothing to replay";
  EXPECT_FALSE(waitband(g, named, bottomy, false, 4000).empty());

  // Pause: PAUSED - P GOES ON, and the name comes back with the second Pause
  g.key(kpause);
  const std::vector<uint8_t> paused = waitband(g, named, bottomy, true, 2000);
  ASSERT_FALSE(paused.empty()) << "no paused line";
  EXPECT_GE(inkspan(paused, bottomy).first, 320 - 8 * 9);
  EXPECT_LT(inkspan(paused, bottomy).first, 320 - 8 * 8);
  g.key(kpause);
  EXPECT_FALSE(waitband(g, named, bottomy, false, 2000).empty()) << "the paused line stayed";

  // the first move: the line of play, "PLAYER:tester   ESCAPE LADDERS OPEN" (this level has no
  // gold), 35 characters, and the prompt line blank
  g.keydown(kpright);
  const std::vector<uint8_t> moving = waitband(g, named, bottomy, true, 2000);
  ASSERT_FALSE(moving.empty()) << "the name stayed after the first move";
  EXPECT_GE(inkspan(moving, bottomy).first, 320 - 8 * 17);
  EXPECT_LT(inkspan(moving, bottomy).first, 320 - 8 * 16);
  EXPECT_EQ(inkspan(moving, prompty).first, -1) << "the hint stayed";
  // a pause in play says so too, and gives back the line of play
  g.keyup(kpright);
  g.key(kpause);
  EXPECT_FALSE(waitband(g, moving, bottomy, true, 2000).empty());
  g.key(kpause);
  EXPECT_FALSE(waitband(g, moving, bottomy, false, 2000).empty());
  // win: the tally ends with PRESS SPACE
  g.keydown(kpright);
  g.frames(20);
  g.keydown(kpup);
  const std::vector<uint8_t> shown = waitgrab(g, tallyshown);
  g.keyup(kpup);
  g.keyup(kpright);
  ASSERT_FALSE(shown.empty()) << "no tally";
  const auto press = inkspan(shown, pressy);
  EXPECT_GE(press.first, 320 - 8 * 5);   // "PRESS SPACE": 11 characters
  EXPECT_LT(press.first, 320 - 8 * 4);
  // level 2 is the same walk, but its line was written for another level: no name
  g.key(ksspace);
  const std::vector<uint8_t> two =
      waitgrab(g, [&](const std::vector<uint8_t>& rgb) { return !tallyshown(rgb); });
  ASSERT_FALSE(two.empty());
  const std::vector<uint8_t> still = settled(g);
  EXPECT_FALSE(bandchanged(still, moving, bottomy)) << "a stale name shown";
  EXPECT_EQ(inkspan(still, prompty).first, -1) << "a stale hint shown";
  EXPECT_EQ(g.quit(), 0);
}

TEST_F(TalkLevels, HReplaysTheStoredGameAndReturnsToTheSameLevelFrozen) {
  gamerun g;
  g.home = makehome({walklevel()});
  // a stored game of 511 ticks: onto the ladder, pushing on against the stone, then out
  putmovie(g.home, 1, movierecord(30000, "maker", {{255, aright}, {255, aright}, {1, aup}}));
  const std::string before = readfile(g.home + "/.groxer/levels.gxl");
  ASSERT_TRUE(g.start());
  g.key(ksf4);
  const std::vector<uint8_t> frozen = settled(g);   // with the line of play below
  ASSERT_FALSE(frozen.empty());
  g.key(ksh);
  // STORED GAME - ESC RETURNS below, and the stored hero walks
  const std::vector<uint8_t> watching = waitband(g, frozen, bottomy, true, 3000);
  ASSERT_FALSE(watching.empty()) << "no stored-game line";
  EXPECT_FALSE(waitgrab(g, [&](const std::vector<uint8_t>& rgb) { return fielddiff(rgb, frozen) != ""; })
                   .empty())
      << "the stored game did not move";
  // Escape: the same level afresh, frozen, with the line of play
  g.key(ksescape);
  const std::vector<uint8_t> back = waitgrab(g, [&](const std::vector<uint8_t>& rgb) {
    return fielddiff(rgb, frozen).empty() && !bandchanged(rgb, frozen, bottomy);
  });
  ASSERT_FALSE(back.empty()) << "not back at the level's start";
  g.frames(10);
  EXPECT_EQ(fielddiff(g.grab(), frozen), "") << "frozen";
  // h again, and this time the replay runs to its end and comes back by itself: the wait is
  // counted in the game's frames, and the 511 ticks of the stored game take 16.4 s of them
  g.key(ksh);
  ASSERT_FALSE(waitband(g, frozen, bottomy, true, 3000).empty());
  EXPECT_FALSE(waitgrab(g, [&](const std::vector<uint8_t>& rgb) {
                 return !tallyshown(rgb) && fielddiff(rgb, frozen).empty() &&
                        !bandchanged(rgb, frozen, bottomy);
               }, 25000).empty())
      << "the end of the replay did not return";
  g.frames(10);
  EXPECT_EQ(fielddiff(g.grab(), frozen), "");
  EXPECT_EQ(g.quit(), 0);
  EXPECT_EQ(readfile(g.home + "/.groxer/levels.gxl"), before) << "something was stored";
}

}  // namespace
