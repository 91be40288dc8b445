// The progress file beside the resource file: wins kept per player and per version of a level,
// the best result merged, and a damaged or foreign file moved aside for a fresh start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "files/files.h"
#include "support.h"

namespace {

constexpr const char* head = "groxer progress 1\n";

struct progressdir {
  std::string dir = maketempdir();
  std::string file = dir + "/progress";
  std::string library = dir + "/levels.gxl";
  progressdir() {
    progressreset();
    setresourcefile(library);
    // a library of some bytes, to see that nothing here ever touches it
    EXPECT_TRUE(writefile(library, std::string("GROX\0\0\0\0", 8) + "levels", 0600));
  }
};

// The records' lines of the file, without the head and the date.
std::vector<std::string> recordlines(const std::string& path) {
  std::vector<std::string> out;
  const std::vector<std::string> lines = textlines(readfile(path));
  for (size_t i = 1; i < lines.size(); i++) out.push_back(lines[i].substr(0, lines[i].rfind('\t')));
  return out;
}

TEST(Progress, AWinIsKeptForItsPlayerAndItsVersionOfTheLevel) {
  progressdir d;
  EXPECT_EQ(readprogress("tester"), 0);   // no file yet
  EXPECT_FALSE(haswon(1, 0x1234));
  ASSERT_EQ(notewin(1, 0x1234, 5000, 300), 0);
  EXPECT_TRUE(haswon(1, 0x1234));
  EXPECT_FALSE(haswon(1, 0x1235)) << "a changed level counts as not won";
  EXPECT_FALSE(haswon(2, 0x1234));
  EXPECT_EQ(filemode(d.file), 0600);
  const std::string text = readfile(d.file);
  ASSERT_EQ(text.substr(0, std::strlen(head)), head);
  EXPECT_EQ(recordlines(d.file), std::vector<std::string>{"tester\t1\t00001234\t5000\t300"});
  // the date of the win, as YYYY-MM-DD
  const std::string date = text.substr(text.rfind('\t') + 1);
  ASSERT_EQ(date.size(), 11u);
  EXPECT_EQ(date[4], '-');
  EXPECT_EQ(date[7], '-');
  EXPECT_EQ(date[10], '\n');

  // another name starts a record of its own; both stay in the file, read afresh as at a start
  EXPECT_EQ(readprogress("other"), 0);
  EXPECT_FALSE(haswon(1, 0x1234));
  ASSERT_EQ(notewin(2, 0xABCD, 700, 50), 0);
  EXPECT_EQ(readprogress("tester"), 0);
  EXPECT_TRUE(haswon(1, 0x1234));
  EXPECT_FALSE(haswon(2, 0xABCD));
  EXPECT_EQ(readprogress("other"), 0);
  EXPECT_TRUE(haswon(2, 0xABCD));
  EXPECT_FALSE(haswon(1, 0x1234));
  EXPECT_EQ(recordlines(d.file),
            (std::vector<std::string>{"tester\t1\t00001234\t5000\t300", "other\t2\t0000abcd\t700\t50"}));
}

TEST(Progress, TheBestScoreAndTheFewestTicksAreKeptAndAChangedLevelStartsAfresh) {
  progressdir d;
  readprogress("tester");
  struct win {
    uint32_t sum;
    int32_t score, ticks;
    const char* kept;   // the player's line afterwards
    int32_t best;       // and his best score read back
  };
  const win wins[] = {
      {0x10, 5000, 300, "tester\t7\t00000010\t5000\t300", 5000},
      {0x10, 4000, 200, "tester\t7\t00000010\t5000\t200", 5000},   // fewer ticks, a lower score
      {0x10, 6000, 900, "tester\t7\t00000010\t6000\t200", 6000},   // a higher score, more ticks
      {0x20, 100, 999, "tester\t7\t00000020\t100\t999", 100},      // the level changed
  };
  for (const win& w : wins) {
    ASSERT_EQ(notewin(7, w.sum, w.score, w.ticks), 0);
    EXPECT_EQ(recordlines(d.file), std::vector<std::string>{w.kept}) << w.kept;
    EXPECT_EQ(readprogress("tester"), 0);
    EXPECT_EQ(wonlevels[7].score, w.best) << w.kept;
  }
  EXPECT_FALSE(haswon(7, 0x10));
  EXPECT_TRUE(haswon(7, 0x20));
}

TEST(Progress, NamesOfAnyBytesAreWrittenEscapedAndReadBack) {
  progressdir d;
  const char* name = "a b\t%c\xE9";
  readprogress(name);
  ASSERT_EQ(notewin(3, 0x3, 1, 1), 0);
  EXPECT_EQ(recordlines(d.file), std::vector<std::string>{"a%20b%09%25c%E9\t3\t00000003\t1\t1"});
  readprogress("a b");
  EXPECT_FALSE(haswon(3, 0x3));
  readprogress(name);
  EXPECT_TRUE(haswon(3, 0x3));
}

TEST(Progress, ADamagedOrForeignFileIsMovedAsideForAFreshStart) {
  const std::string good = std::string(head) + "tester\t1\t00000001\t10\t10\t2024-01-01\n";
  struct damage {
    const char* what;
    std::string text;
  };
  const damage cases[] = {
      {"another program's file", "some other file\ntester\t1\t00000001\t10\t10\t2024-01-01\n"},
      {"a later version", "groxer progress 2\n"},
      {"a line cut short", good + "tester\t2\t0000"},
      {"a checksum not hexadecimal", good + "tester\t2\t0000000g\t10\t10\t2024-01-01\n"},
      {"a level past the last", good + "tester\t257\t00000001\t10\t10\t2024-01-01\n"},
      {"a seventh field", good + "tester\t2\t00000001\t10\t10\t2024-01-01\tx\n"},
      {"a score past 31 bits", good + "tester\t2\t00000001\t2147483648\t10\t2024-01-01\n"},
      {"a bad date", good + "tester\t2\t00000001\t10\t10\t2024-1-01\n"},
      {"a bad escape", good + "te%2\t2\t00000001\t10\t10\t2024-01-01\n"},
      {"binary bytes", good + std::string("\0\xFF\x01\n", 4)},
  };
  for (const damage& c : cases) {
    progressdir d;
    const std::string library = readfile(d.library);
    ASSERT_TRUE(writefile(d.file, c.text, 0600));
    EXPECT_EQ(readprogress("tester"), 1) << c.what;
    EXPECT_FALSE(haswon(1, 1)) << c.what << ": a fresh start";
    EXPECT_FALSE(fileexists(d.file)) << c.what;
    EXPECT_EQ(readfile(d.dir + "/progress.damaged"), c.text) << c.what << ": kept for the player";
    // the next win starts a new file
    ASSERT_EQ(notewin(4, 4, 40, 4), 0) << c.what;
    EXPECT_EQ(recordlines(d.file), std::vector<std::string>{"tester\t4\t00000004\t40\t4"}) << c.what;
    EXPECT_EQ(readfile(d.library), library) << c.what << ": the library was touched";
    EXPECT_EQ(listdir(d.dir).size(), 3u) << c.what << ": a stray file";
  }
  // an empty file is as none, and a good one reads without a word
  progressdir d;
  ASSERT_TRUE(writefile(d.file, "", 0600));
  EXPECT_EQ(readprogress("tester"), 0);
  ASSERT_TRUE(writefile(d.file, good, 0600));
  EXPECT_EQ(readprogress("tester"), 0);
  EXPECT_TRUE(haswon(1, 1));
  EXPECT_FALSE(fileexists(d.dir + "/progress.damaged"));
}

TEST(Progress, AFileDamagedSinceTheStartIsMovedAsideByTheNextWin) {
  progressdir d;
  readprogress("tester");
  ASSERT_EQ(notewin(1, 1, 10, 10), 0);
  ASSERT_TRUE(writefile(d.file, "garbage\n", 0600));
  ASSERT_EQ(notewin(2, 2, 20, 20), 0);
  EXPECT_EQ(readfile(d.dir + "/progress.damaged"), "garbage\n");
  EXPECT_EQ(recordlines(d.file), std::vector<std::string>{"tester\t2\t00000002\t20\t20"});
}

}  // namespace
