// A new level made for the chooser, in this process: it is played from memory, won by the
// generator's own game played as the player's input, kept at the first free number after the
// library with that game and its name, and h in the chooser then watches it.
#include <atomic>
#include <chrono>
#include <thread>

#include "core/groxlocal.h"
#include "flow_helpers.h"

using namespace flowtest;

namespace {

class NewLevelWin : public windowsuite {};

// A home with levels 1 and 2 in a set of levels 1 to 4: the library ends at 4, so a new level
// goes to 5 though 3 and 4 are free.
std::string setuphome() {
  const std::string home = makehome({walklevel(), chaselevel()});
  writefile(home + "/.groxer/levels.names", "set\t1\t4\tTEST SET\tTwo levels of the test.\n", 0600);
  return home;
}

// The level ready, as newlevelpoll brings it; false when none came within a minute.
bool waitnewlevel(int d) {
  char why[128] = "";
  if (!newlevelstart(d, why, sizeof why)) {
    ADD_FAILURE() << why;
    return false;
  }
  for (int i = 0; i < 6000; i++) {
    const int r = newlevelpoll(why, sizeof why);
    if (r > 0) return true;
    if (r < 0) {
      ADD_FAILURE() << why;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  newlevelcancel();
  ADD_FAILURE() << "no level within a minute";
  return false;
}

TEST_F(NewLevelWin, AWonNewLevelIsKeptAfterTheLibraryAndWatched) {
  const std::string home = setuphome();
  corereset();
  worldreset();
  useresources(home);
  playername.fill(0);
  std::memcpy(playername.data(), "newplayer", 9);
  scanlibrary();
  ASSERT_EQ(newlevelnumber(), 5);
  ASSERT_TRUE(waitnewlevel(30));
  int len = 0;
  const uint8_t* game = newlevelgame(len);
  ASSERT_GT(len, moviehead);
  const std::vector<uint8_t> generator(game, game + len);
  moviehdr h;
  ASSERT_TRUE(readmoviehdr(generator.data(), len, h));

  // played from memory under the number it is to get; nothing is stored yet
  newlevelplay();
  EXPECT_EQ(clevel, 5);
  EXPECT_TRUE(herogrid());
  EXPECT_FALSE(levelthere(5));
  playing = 1;
  recording = 1;
  mode = mode1;
  initplay(clevel, h.start);
  EXPECT_TRUE(newlevelplaying());
  // the generator's actions as the player's, tick by tick as the frame loop plays them
  for (int at = moviehead; at + 1 < len && !wonflag; at += 2)
    for (int k = 0; k < generator[static_cast<size_t>(at)] && !wonflag; k++) {
      playtick(generator[static_cast<size_t>(at) + 1]);
      dodiggings();
      dectime();
    }
  ASSERT_NE(wonflag, 0) << "the generator's game does not win its level";
  EXPECT_FALSE(levelthere(5)) << "kept before the win";

  // the tally keeps it: space leaves it
  std::atomic<bool> done{false};
  std::thread presser([&] { pressspace(done); });
  nextlevel(1);
  for (int i = 0; i < 2000 && mode == mode8; i++) iterate();
  done.store(true);
  presser.join();
  spritesoff();
  endplay();

  EXPECT_FALSE(levelthere(3)) << "a free number inside the library was taken";
  ASSERT_TRUE(levelthere(5));
  std::array<uint8_t, levelrecsize> rec{};
  ASSERT_EQ(getresource(2 * 5 - 2, rec.data(), levelrecsize), levelrecsize);
  const std::vector<uint8_t> kept = readmovie(home, 5);
  ASSERT_GT(kept.size(), static_cast<size_t>(moviehead));
  moviehdr k;
  readmoviehdr(kept.data(), static_cast<int>(kept.size()), k);
  EXPECT_STREQ(k.name.data(), "newplayer") << "the winner's game is the one kept";
  EXPECT_EQ(k.start, h.start);
  EXPECT_EQ(std::vector<uint8_t>(kept.begin() + moviehead, kept.end()),
            std::vector<uint8_t>(generator.begin() + moviehead, generator.end()))
      << "the game kept is not the one played";
  levelname e;
  ASSERT_EQ(getlevelname(5, levelsum(rec.data()), e), 1) << "no name kept";
  EXPECT_NE(e.name[0], 0);
  EXPECT_FALSE(newlevelplaying()) << "kept twice";

  // in the chooser: 5 chooses it, h watches its game
  openchooser();
  ASSERT_EQ(mode, mode12);
  std::atomic<bool> watching{false};
  std::thread keys([&] {
    for (int round = 0; round < 5 && !watching.load(); round++) {
      xtap(0x35);
      xsettle();
      std::this_thread::sleep_for(std::chrono::milliseconds(6 * framems));
      xtap(0x68);
      xsettle();
      std::this_thread::sleep_for(std::chrono::milliseconds(60 * framems));
    }
  });
  for (int i = 0; i < 2000 && mode != mode6; i++) iterate();
  watching.store(true);
  keys.join();
  ASSERT_EQ(mode, mode6) << "h does not watch the kept level";
  EXPECT_EQ(clevel, 5);
  // its stored game plays on to the win
  for (int i = 0; i < 20000 && mode == mode6 && !wonflag; i++) {
    movement();
    dodiggings();
    dectime();
  }
  EXPECT_NE(wonflag, 0) << "the kept game does not win the kept level";
  spritesoff();
  endplay();
}

}  // namespace
