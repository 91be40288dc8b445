// The level-name file on real temporary directories: the checksum of a level record, finding
// a level's name only while the checksum matches (the home's file, else the library's), and
// replacing one line with the safe replace.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "files/files.h"
#include "support/support.h"

namespace {

// Checks level-name lookup and replacement against plain text files written by the tests
// themselves. The fixture points resourcename and libname at two fresh directories, and no
// levels.gxl is ever created there, since only its path is used to place levels.names beside it.
// Tests build the expected lines by hand, call getlevelname or putlevelname, and compare the whole
// file, so order, spacing and dropped lines count as well. Checksums come from levelsum over
// made-up 180-byte records. The last tests need no directories and check the checksum, the line
// format and the path building directly.
std::array<uint8_t, 180> record(uint8_t seed) {
  std::array<uint8_t, 180> r{};
  for (int i = 0; i < 180; i++) r[i] = static_cast<uint8_t>(seed * 31 + i * 7);
  return r;
}

// Nine bytes hold the eight digits and the closing null. Zero padding and lower case match what
// putlevelname writes, so the result can stand in expected file text: 0xbeef gives 0000beef.
std::string hex8(uint32_t v) {
  char s[9];
  std::snprintf(s, sizeof s, "%08x", static_cast<unsigned>(v));
  return s;
}

TEST(levelsum, everyByteCounts) {
  const std::array<uint8_t, 180> a = record(3);
  const uint32_t sum = levelsum(a.data());
  EXPECT_EQ(levelsum(record(3).data()), sum);
  // The two bytes at each end and one in the middle, so that a sum starting late or stopping short
  // of 180 shows up.
  for (int i : {0, 1, 89, 178, 179}) {
    for (int bit : {0, 3, 7}) {
      std::array<uint8_t, 180> b = a;
      b[i] ^= static_cast<uint8_t>(1 << bit);
      EXPECT_NE(levelsum(b.data()), sum) << "byte " << i << " bit " << bit;
    }
  }
  // two bytes swapped is another level too
  std::array<uint8_t, 180> c = a;
  // With seed 3 these neighbours are 163 and 170. They must differ, or the swap would change
  // nothing; a plain sum of bytes would miss it.
  std::swap(c[10], c[11]);
  EXPECT_NE(levelsum(c.data()), sum);
}

class names : public ::testing::Test {
 protected:
  std::string home, lib;
  uint32_t sum1 = levelsum(record(1).data()), sum2 = levelsum(record(2).data());
  void SetUp() override {
    filesreset();
    home = maketempdir();
    lib = maketempdir();
    std::snprintf(resourcename.data(), resourcename.size(), "%s/levels.gxl", home.c_str());
    std::snprintf(libname.data(), libname.size(), "%s", lib.c_str());
  }
  // Nothing is cleaned or cut here, so a test can put overlong names and control bytes into a file
  // as they are.
  std::string line(int n, uint32_t sum, const std::string& name, const std::string& hint) {
    return std::to_string(n) + "\t" + hex8(sum) + "\t" + name + "\t" + hint + "\n";
  }
};

TEST_F(names, aNameOnlyWhileItsChecksumMatches) {
  struct row {
    const char* what;
    std::string file;
    int level;
    uint32_t sum;
    const char* name;   // null: not found
    const char* hint;
  };
  // A name keeps at most 48 characters, so the 60 of longname come back as these 48. The rows hold
  // a pointer into this string, which therefore has to outlive them.
  const std::string cut(48, 'n');
  const std::string longname(60, 'n');
  // A level's first well-formed line decides alone: in the "Old" and "New" row the search doesn't
  // go on to the later line whose checksum would match. The last literal of the control-byte row
  // is split because \x01b would be read as the single byte 0x1b.
  const std::vector<row> rows = {
      {"found", line(1, sum1, "First", "Go right") + line(2, sum2, "Second", "Dig"), 2, sum2,
       "Second", "Dig"},
      {"another level's record", line(1, sum1, "First", "Go right"), 1, sum2, nullptr, ""},
      {"no line for the level", line(1, sum1, "First", "x"), 3, sum1, nullptr, ""},
      {"the first line of a level counts", line(1, sum2, "Old", "") + line(1, sum1, "New", ""), 1,
       sum1, nullptr, ""},
      {"CR LF and an upper-case checksum",
       "1\t" + [&] { std::string h = hex8(sum1); for (char& c : h) c = char(toupper(c)); return h; }() +
           "\tFirst\tGo\r\n",
       1, sum1, "First", "Go"},
      {"no hint field", "1\t" + hex8(sum1) + "\tBare\n", 1, sum1, "Bare", ""},
      {"broken lines are passed over",
       "x\t" + hex8(sum1) + "\tA\tB\n1\tzz\tC\tD\n1 " + hex8(sum1) + " E F\n" + line(1, sum1, "Good", "h"),
       1, sum1, "Good", "h"},
      {"a long name is cut, control bytes are spaces", line(1, sum1, longname, "a\x01" "b"), 1, sum1,
       cut.c_str(), "a b"},
      {"no last newline", line(1, sum1, "End", "h").substr(0, line(1, sum1, "End", "h").size() - 1), 1,
       sum1, "End", "h"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row overwrites the same file, so a lookup that kept the previous row's text would fail
    // here.
    ASSERT_TRUE(writefile(home + "/levels.names", r.file, 0600));
    levelname e;
    const int found = getlevelname(r.level, r.sum, e);
    EXPECT_EQ(found, r.name ? 1 : 0);
    if (r.name) {
      EXPECT_STREQ(e.name.data(), r.name);
      EXPECT_STREQ(e.hint.data(), r.hint);
      EXPECT_EQ(e.level, r.level);
      EXPECT_EQ(e.sum, r.sum);
    }
  }
}

TEST_F(names, aHomeWithoutTheFileReadsTheLibrarys) {
  ASSERT_TRUE(writefile(lib + "/levels.names", line(1, sum1, "Shared", "From the library"), 0644));
  levelname e;
  ASSERT_EQ(getlevelname(1, sum1, e), 1);
  EXPECT_STREQ(e.name.data(), "Shared");
  // once the home has its own, only that one counts
  ASSERT_TRUE(writefile(home + "/levels.names", line(2, sum2, "Mine", ""), 0600));
  // The choice is made by file, not by line: level 1 is still in the library's file, but the
  // home's file exists and lacks it.
  EXPECT_EQ(getlevelname(1, sum1, e), 0);
  EXPECT_EQ(getlevelname(2, sum2, e), 1);
  // no file anywhere: no name
  std::snprintf(libname.data(), libname.size(), "%s/none", lib.c_str());
  // Both paths now lead to missing directories. Level 2 was found just before, so a remembered
  // answer would show.
  std::snprintf(resourcename.data(), resourcename.size(), "%s/none/levels.gxl", home.c_str());
  EXPECT_EQ(getlevelname(2, sum2, e), 0);
}

TEST_F(names, oneLineReplacedInLevelOrder) {
  struct row {
    const char* what;
    std::string before;   // the home's file; "-": none (the library's is the start)
    int level;
    std::string after;
  };
  const std::string l1 = line(1, sum1, "One", "h1"), l3 = line(3, sum2, "Three", "h3"),
                    l5 = line(5, sum1, "Five", "h5");
  const std::string mine = line(3, 0xabcdef01, "New", "New hint");
  const std::string mine1 = line(1, 0xabcdef01, "New", "New hint");
  const std::string mine9 = line(9, 0xabcdef01, "New", "New hint");
  const std::vector<row> rows = {
      {"replaced in its place", l1 + l3 + l5, 3, l1 + mine + l5},
      {"put between", l1 + l5, 3, l1 + mine + l5},
      {"put first", l3 + l5, 1, mine1 + l3 + l5},
      {"put last", l1 + l3, 9, l1 + l3 + mine9},
      {"an empty file", "", 3, mine},
      {"broken lines are dropped, a second line of the level too", l1 + "junk\n" + l3 + l3, 3, l1 + mine},
      {"no file yet: the library's lines with it", "-", 3, l1 + mine + l5},
  };
  ASSERT_TRUE(writefile(lib + "/levels.names", l1 + l3 + l5, 0644));
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string path = home + "/levels.names";
    // Every row starts without a home file, so that "-" really means none. An empty file is a
    // different case: it counts as the home's own and takes in no library lines.
    unlink(path.c_str());
    if (r.before != "-") {
      ASSERT_TRUE(writefile(path, r.before, 0600));
    }
    levelname e;
    setlevelname(e, r.level, 0xabcdef01, "New", "New\thint");
    ASSERT_EQ(putlevelname(e), 0);
    EXPECT_EQ(readfile(path), r.after);
    // The mode holds for a newly made file too, though the library's copy it starts from is 0644.
    EXPECT_EQ(filemode(path), 0600);
    EXPECT_EQ(readfile(lib + "/levels.names"), l1 + l3 + l5) << "the library's file changed";
    EXPECT_EQ(listdir(home), std::vector<std::string>{"levels.names"}) << "a temporary stayed";
  }
}

// Another writer holds the file's lock past the wait: nothing is written, the old file stays.
TEST_F(names, aWriterThatCannotHaveTheLockChangesNothing) {
  const std::string path = home + "/levels.names";
  const std::string old = line(1, sum1, "One", "h1");
  ASSERT_TRUE(writefile(path, old, 0600));
  filelock held;
  ASSERT_EQ(lockopen(held, path.c_str()), 0);
  // lockwait is shared by the whole process, so it is put back below. No ASSERT stands between the
  // change and the restore, as one that failed would return early and leave the short wait to
  // later tests.
  const int keep = lockwait;
  lockwait = 100;
  levelname e;
  setlevelname(e, 2, sum2, "Two", "");
  EXPECT_EQ(putlevelname(e), -1);
  lockwait = keep;
  // Must come before the second putlevelname, which would otherwise meet this same lock and fail
  // again.
  lockclose(held);
  EXPECT_EQ(readfile(path), old);
  EXPECT_EQ(listdir(home), std::vector<std::string>{"levels.names"});
  // with the lock free again the line goes in
  EXPECT_EQ(putlevelname(e), 0);
  EXPECT_EQ(readfile(path), old + line(2, sum2, "Two", ""));
}

// Several processes name levels of their own at once in a home that has no name file yet:
// the first write makes the file, under its lock, from the library's, so every name is there
// afterwards beside the library's, and no temporary stays.
TEST_F(names, firstWritersAtOnceLoseNoName) {
  const std::string shared = line(1, sum1, "Shared", "From the library");
  ASSERT_TRUE(writefile(lib + "/levels.names", shared, 0644));
  const std::string path = home + "/levels.names";
  constexpr int procs = 6, rounds = 12;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Without this only the first round would race to create the file.
    unlink(path.c_str());
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> kids;
    for (int c = 0; c < procs; ++c) {
      const pid_t pid = fork();
      if (pid == 0) {
        // A child's own copy of the write end would keep the pipe open, and its read below would
        // never see the end.
        close(go[1]);
        char b;
        if (read(go[0], &b, 1) != 0) _exit(2);   // all start when the pipe closes
        levelname e;
        setlevelname(e, 10 + c, sum2, ("Name " + std::to_string(c)).c_str(), "");
        // _exit leaves at once, so the child neither runs on into the parent's tests nor flushes
        // output buffers copied by the fork.
        _exit(putlevelname(e) == 0 ? 0 : 1);
      }
      kids.push_back(pid);
    }
    close(go[0]);
    // The starting signal: with the last write end closed, read returns 0 in every waiting child.
    close(go[1]);
    for (const pid_t k : kids) {
      int st = -1;
      ASSERT_EQ(waitpid(k, &st, 0), k);
      EXPECT_EQ(st, 0) << "a writer failed";
    }
    std::string want = shared;
    // Levels 10 to 15 are expected in level order, whichever child got the lock first.
    for (int c = 0; c < procs; ++c) want += line(10 + c, sum2, "Name " + std::to_string(c), "");
    EXPECT_EQ(readfile(path), want);
    EXPECT_EQ(listdir(home), std::vector<std::string>{"levels.names"}) << "a temporary stayed";
  }
}

// The checksums in levels.names are the CRC-32 of zip and PNG: the standard check value, and
// the same sum when the bytes come in two parts.
TEST(levelnameline, checksumIsTheCrc32OfZip) {
  const auto* digits = reinterpret_cast<const uint8_t*>("123456789");
  EXPECT_EQ(crc32of(digits, 9), 0xCBF43926u);
  // The sum of "1234" goes in as the start value for "56789".
  EXPECT_EQ(crc32of(digits + 4, 5, crc32of(digits, 4)), 0xCBF43926u);
  EXPECT_EQ(crc32of(digits, 0), 0u);
}

TEST(levelnameline, formatAndPlace) {
  levelname e;
  setlevelname(e, 12, 0x0000beef, "Name\twith tab", "Hint\nover lines");
  std::array<char, 256> out{};
  // The tab and the line break have become spaces, as either would split the line wrongly when
  // read back. The returned length, 42 here, leaves out the closing null.
  const int n = formatlevelname(e, out.data(), static_cast<int>(out.size()));
  EXPECT_EQ(std::string(out.data()), "12\t0000beef\tName with tab\tHint over lines\n");
  EXPECT_EQ(n, static_cast<int>(std::string(out.data()).size()));
  std::array<char, 10> small{};
  // A line that doesn't fit is refused with -1 instead of being cut short.
  EXPECT_EQ(formatlevelname(e, small.data(), static_cast<int>(small.size())), -1);
  std::array<char, 256> beside{};
  ASSERT_EQ(namesbeside(beside.data(), "/a/b/levels.gxl"), 1);
  EXPECT_STREQ(beside.data(), "/a/b/levels.names");
  ASSERT_EQ(namesbeside(beside.data(), "levels.gxl"), 1);
  EXPECT_STREQ(beside.data(), "levels.names");
  // The result would need 313 characters, so 0 is returned in place of a shortened path.
  EXPECT_EQ(namesbeside(beside.data(), (std::string(300, 'd') + "/x.gxl").c_str()), 0);
}

}  // namespace
