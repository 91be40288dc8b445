// A home made with the shipped library, brought up to date with a newer one: the player's
// changed level and own level stay with their games and names, the library's changes and new
// levels come in, and the own level whose number the library now takes moves past it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/files.h"
#include "support/support.h"

namespace {

const std::string shipped = GROXER_BUILD_LIB;

std::string res(const std::string& file, int n) {
  setresourcefile(file);
  std::array<uint8_t, 8192> buf{};
  const int got = getresource(n, buf.data(), int(buf.size()));
  return got > 0 ? std::string(reinterpret_cast<const char*>(buf.data()), size_t(got)) : std::string();
}

void put(const std::string& file, int n, const std::string& data) {
  setresourcefile(file);
  ASSERT_EQ(putresource(n, reinterpret_cast<const uint8_t*>(data.data()), int(data.size())), 0) << n;
}

uint32_t sumof(const std::string& rec) { return levelsum(reinterpret_cast<const uint8_t*>(rec.data())); }

// another level: the record with one byte changed
std::string changed(std::string rec, int salt) {
  rec[size_t(40 + salt)] = char(rec[size_t(40 + salt)] ^ 0x21);
  return rec;
}

// a stored game as the tally writes one: a head (score, holder, start value) and some runs
std::string game(int score, const char* holder) {
  std::array<uint8_t, moviehead> h{};
  moviehdr m;
  m.score = score;
  std::snprintf(m.name.data(), m.name.size(), "%s", holder);
  writemoviehdr(m, h.data());
  return std::string(reinterpret_cast<const char*>(h.data()), h.size()) + std::string("\x05\x10\x03\x20\0\0", 6);
}

// level n's name while its line's checksum matches the level now at n
std::string nameat(const std::string& file, int n) {
  const std::string rec = res(file, 2 * n - 2);
  levelname e;
  return rec.size() == 180 && getlevelname(n, sumof(rec), e) ? e.name.data() : "";
}

// level n's hint, the same way
std::string hintat(const std::string& file, int n) {
  const std::string rec = res(file, 2 * n - 2);
  levelname e;
  return rec.size() == 180 && getlevelname(n, sumof(rec), e) ? e.hint.data() : "";
}

std::string line(int n, uint32_t sum, const char* name, const char* hint) {
  char text[256];
  std::snprintf(text, sizeof text, "%d\t%08x\t%s\t%s\n", n, unsigned(sum), name, hint);
  return text;
}

// Start-up in this process: what finddata printed.
std::string start(const std::string& home, const std::string& lib) {
  setenv("HOME", home.c_str(), 1);
  setenv("GROXER_LIB", lib.c_str(), 1);
  filesreset();
  testing::internal::CaptureStdout();
  finddata();
  return testing::internal::GetCapturedStdout();
}

class update : public ::testing::Test {
 protected:
  std::string home = maketempdir(), newlib = maketempdir();
  std::string levels = home + "/.groxer/levels.gxl", libfile = newlib + "/levels.gxl";
  std::string name10, mine5, mygame5, my7, own, owngame, new5, new10, new10game, new103, new103game;
  int past = 0;   // the first number after the shipped library

  // The home as a player of the shipped library leaves it, and a newer library derived from
  // the shipped one: level 5 and 10 reworked, the level after the last added, as a release would ship them.
  void SetUp() override {
    start(home, shipped);   // the first start makes the home
    ASSERT_TRUE(fileexists(levels));
    for (past = 1; res(levels, 2 * past - 2).size() == 180;) ++past;
    const std::string five = res(levels, 8);
    mine5 = changed(five, 0);           // the player reworks level 5 in the editor and wins it
    mygame5 = game(4321, "ME");
    const std::array<resedit, 2> edit = {{{8, reinterpret_cast<const uint8_t*>(mine5.data()), 180},
                                          {9, reinterpret_cast<const uint8_t*>(mygame5.data()), int(mygame5.size())}}};
    setresourcefile(levels);
    ASSERT_EQ(putresources(edit.data(), 2), 0);
    my7 = game(99999, "ME");            // a best game on an unchanged level
    put(levels, 13, my7);
    own = changed(res(levels, 0), 1);   // a level of the player's own after the library's, with a game and a name
    owngame = game(777, "ME");
    put(levels, 2 * past - 2, own);
    put(levels, 2 * past - 1, owngame);
    levelname e;
    setlevelname(e, past, sumof(own), "My Own", "Mine");
    ASSERT_EQ(putlevelname(e), 0);

    ASSERT_TRUE(writefile(libfile, readfile(shipped + "/levels.gxl")));
    std::string names = readfile(shipped + "/levels.names");
    new5 = changed(five, 2);
    new10 = changed(res(libfile, 18), 3);
    new10game = game(5555, "LIB");
    new103 = changed(res(libfile, 2), 4);
    new103game = game(6666, "LIB");
    put(libfile, 8, new5);
    put(libfile, 18, new10);
    put(libfile, 19, new10game);
    put(libfile, 2 * past - 2, new103);
    put(libfile, 2 * past - 1, new103game);
    // a rework keeps the level's name; its hint and checksum are new
    setresourcefile(levels);
    ASSERT_EQ(getlevelname(10, sumof(res(levels, 18)), e), 1);
    name10 = e.name.data();
    const size_t at10 = names.find("\n10\t") + 1;
    names.replace(at10, names.find('\n', at10) + 1 - at10, line(10, sumof(new10), name10.c_str(), "Reworked"));
    names += line(past, sumof(new103), "Newcomer", "New");
    ASSERT_TRUE(writefile(newlib + "/levels.names", names));
  }
};

// With the record of the library the home came from, and as a home from before the record
// (its name file the only witness) would be: the same outcome.
TEST_F(update, keepsthePlayersLevelsAndTakesTheLibrarysNewOnes) {
  for (const bool record : {true, false}) {
    SCOPED_TRACE(record ? "with the record" : "from the name file");
    if (!record) {
      ASSERT_TRUE(writefile(levels, readfile(levels + ".old"), 0600));
      ASSERT_TRUE(writefile(home + "/.groxer/levels.names", readfile(home + "/.groxer/levels.names.old"), 0600));
      ASSERT_EQ(unlink((home + "/.groxer/levels.origin").c_str()), 0);
    }
    const std::string before = readfile(levels);
    EXPECT_EQ(start(home, newlib),
              "Levels brought up to date with the library: 1 new level added, 1 level replaced by its new "
              "version, 1 level of yours kept in place of a new version, 1 level of yours moved (" +
                  std::to_string(past) + " to " + std::to_string(past + 1) + "); the old levels are in " + levels +
                  ".old\n");
    EXPECT_EQ(readfile(levels + ".old"), before);

    EXPECT_EQ(res(levels, 8), mine5);        // changed by the player: never replaced
    EXPECT_EQ(res(levels, 9), mygame5);
    EXPECT_EQ(res(levels, 13), my7);         // the same level: the player's best stays
    EXPECT_EQ(res(levels, 18), new10);       // never changed by the player: the new version
    EXPECT_EQ(res(levels, 19), new10game);
    EXPECT_EQ(nameat(levels, 10), name10);
    EXPECT_EQ(hintat(levels, 10), "Reworked");
    EXPECT_EQ(res(levels, 2 * past - 2), new103);     // the library's new level
    EXPECT_EQ(res(levels, 2 * past - 1), new103game);
    EXPECT_EQ(nameat(levels, past), "Newcomer");
    EXPECT_EQ(res(levels, 2 * past), own);            // the player's, moved past the library
    EXPECT_EQ(res(levels, 2 * past + 1), owngame);
    EXPECT_EQ(nameat(levels, past + 1), "My Own");
    for (int n = 1; n < past; ++n)
      if (n != 5 && n != 7 && n != 10) {
        EXPECT_EQ(res(levels, 2 * n - 2), res(libfile, 2 * n - 2)) << n;
        EXPECT_EQ(res(levels, 2 * n - 1), res(libfile, 2 * n - 1)) << n;
        EXPECT_NE(nameat(levels, n), "") << n;
      }
    EXPECT_EQ(res(levels, 2 * past + 2), "");
    // done once: the next start finds the home up to date and says nothing
    EXPECT_EQ(start(home, newlib), "");
  }
}

// groxtool update does what the start does and says it in the same line; asked again, it
// says the levels are up to date.
TEST_F(update, groxtoolSaysWhatItDid) {
  const std::string tool = std::string(GROXER_BUILD_DIR) + "/tools/groxtool/groxtool";
  const std::string cmd = "env HOME='" + home + "' GROXER_LIB='" + newlib + "' '" + tool + "' update";
  const shellresult first = runshell(cmd, home);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out.rfind("Levels brought up to date with the library: 1 new level added,", 0), 0u) << first.out;
  const std::string moved = "(" + std::to_string(past) + " to " + std::to_string(past + 1) + ")";
  EXPECT_NE(first.out.find(moved), std::string::npos) << first.out;
  EXPECT_EQ(res(levels, 2 * past), own);
  const shellresult again = runshell(cmd, home);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, levels + " is up to date with the library " + libfile + "\n");
}

// The rules that decide nothing or refuse: a library that is the one the home came from
// changes nothing; no free number for a level that must move leaves every file as it was.
TEST_F(update, nothingChangesWhenNothingMayChange) {
  std::array<char, 1024> said{};
  setenv("GROXER_LIB", shipped.c_str(), 1);
  findlib();
  setresourcefile(levels);
  const std::string before = readfile(levels);
  EXPECT_EQ(updatelevels(said), 0);
  EXPECT_EQ(readfile(levels), before);
  EXPECT_FALSE(fileexists(levels + ".old"));

  // every number past the library taken by levels of the player's own
  for (int n = past + 1; n <= 256; ++n) put(levels, 2 * n - 2, changed(res(levels, 0), n % 100));
  const std::string full = readfile(levels);
  setenv("GROXER_LIB", newlib.c_str(), 1);
  findlib();
  setresourcefile(levels);
  EXPECT_EQ(updatelevels(said), -1);
  EXPECT_STREQ(said.data(), "Levels not brought up to date with the library: no free level number for your own levels");
  EXPECT_EQ(readfile(levels), full);
  EXPECT_FALSE(fileexists(levels + ".old"));
}

}  // namespace
