// Progress through the shipped library, headless: a win through the end-of-level path makes F1
// continue at the next level, for this player and this version of the level, after a restart too.
#include "core/groxlocal.h"
#include "flow_helpers.h"

using namespace flowtest;

namespace {

// The game's files pointed at a home and the shipped library beside it.
void usehome(const std::string& home) {
  setresourcefile(home + "/.groxer/levels.gxl");
  std::snprintf(libname.data(), libname.size(), "%s", GROXER_BUILD_LIB);
}

// A home holding a copy of the shipped library and its names, in use.
std::string shippedhome() {
  const std::string home = maketempdir();
  const std::string local = home + "/.groxer";
  mkdir(local.c_str(), 0700);
  for (const char* f : {"levels.gxl", "levels.names"})
    EXPECT_TRUE(writefile(local + "/" + f, readfile(std::string(GROXER_BUILD_LIB) + "/" + f), 0600)) << f;
  usehome(home);
  return home;
}

void nameplayer(const char* name) {
  playername.fill(0);
  std::memcpy(playername.data(), name, std::strlen(name));
  loadprogress();   // as at a start, or after F5
}

// Level n played and won, as play leaves it, then the end-of-level path as the game takes it.
void win(int n) {
  clevel = n;
  ASSERT_EQ(loadlevel(n), 1);
  playing = 1;
  recording = 1;
  mode = mode1;
  initplay(clevel, randcount2);
  movie[21] = 40;   // the run being recorded: 40 ticks to the right
  movie[22] = aright;
  score = 1200;
  time1 = 90;
  playflags = 0x01;
  wonflag = 1;
  nextlevel(1);
  EXPECT_EQ(mode, mode8) << "the tally waits";
  mode = mode3;
  playing = 0;
}

int continued() {
  findlevel();
  return clevel;
}

TEST(CoreProgress, AWinOfLevelOneMakesF1StartLevelTwoAlsoAfterARestart) {
  resetrules();
  const std::string home = shippedhome();
  const std::string library = readfile(home + "/.groxer/levels.gxl");
  nameplayer("tester");
  EXPECT_EQ(continued(), 1) << "every shipped level has a stored game, but this player won none";
  win(1);
  EXPECT_EQ(continued(), 2);
  // the tally's score with its bonuses, and the ticks recorded
  EXPECT_EQ(wonlevels[1].score, 1200 + 9000 + 10000);
  EXPECT_EQ(wonlevels[1].ticks, 40);
  // a restart reads the file afresh
  resetrules();
  usehome(home);
  nameplayer("tester");
  EXPECT_EQ(continued(), 2);
  // below the stored best of level 1: the library is exactly as shipped
  EXPECT_TRUE(readfile(home + "/.groxer/levels.gxl") == library);
}

TEST(CoreProgress, TwoPlayersKeepTwoRecordsAndAChangedLevelCountsAsNotWon) {
  resetrules();
  shippedhome();
  nameplayer("first");
  win(1);
  win(2);
  EXPECT_EQ(continued(), 3);
  nameplayer("second");
  EXPECT_EQ(continued(), 1);
  win(1);
  EXPECT_EQ(continued(), 2);
  nameplayer("first");
  EXPECT_EQ(continued(), 3);
  // level 2 changed in the editor: one more piece of gold where the first cell is empty
  ASSERT_EQ(loadlevel(2), 1);
  grid g = levelbuff;
  for (int i = gridw + 2; i < gridsize; i++)
    if (g[i] == cempty) {
      g[i] = cgold;
      break;
    }
  std::array<uint8_t, levelrecsize> rec{};
  packlevel(g, rec.data());
  ASSERT_EQ(putresource(2, rec.data(), levelrecsize), 0);
  EXPECT_EQ(continued(), 2);
  // and the menu's line counts the wins: level 2 is no longer one of them
  scanlibrary();
  int won = 0, total = 0;
  for (const levelentry& e : library) won += e.won, total += e.hero;
  EXPECT_EQ(won, 1);
  EXPECT_EQ(total, 153) << "levels 1 to 152 and the built-in one";
}

TEST(CoreProgress, EveryLevelWonStartsLevelOneAndSaysSo) {
  resetrules();
  shippedhome();
  nameplayer("tester");
  scanlibrary();
  for (int n = 1; n <= 152; n++) notewin(n, library[static_cast<size_t>(n)].sum, 1, 1);
  notebottom("", 0);
  EXPECT_EQ(continued(), 1);
  stepbottom();
  EXPECT_NE(std::string(bottomwant.data(), 72).find("EVERY LEVEL WON"), std::string::npos);
}

TEST(CoreProgress, TheFirstLevelOfASetShowsItsTitleWithTheName) {
  resetrules();
  shippedhome();
  scanlibrary();
  struct row {
    int level;
    const char* line;
  };
  const row rows[] = {{1, "TUTORIAL - LEVEL 1: X"}, {2, "LEVEL 2: X"}, {11, "DIG PUZZLES - LEVEL 11: X"},
                      {138, "MASTERS - LEVEL 138: X"}, {153, "LEVEL 153: X"}};
  for (const row& r : rows) {
    char line[128];
    levelline(line, sizeof line, r.level, r.level <= 152 ? library[static_cast<size_t>(r.level)].sum : 0, "X");
    std::string shown = line;
    for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(shown, r.line);
  }
  EXPECT_STREQ(settitle(110), "Pyramids");
  EXPECT_STREQ(settitle(0), builtinlevel);
  EXPECT_STREQ(settitle(200), ownlevels);
}

}  // namespace
