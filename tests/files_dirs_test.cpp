// Directories, the rc file and picture sets: first start, failures at start-up, the rc
// reader's state machine, and loading a set.
#include "files/files.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Own temporary directories: the start-up children end through exit(), which would run the
// support's clean-up of its directories in the child and remove them under the parent.
struct tmpdir {
  std::string path;
  tmpdir() {
    char t[] = "/tmp/groxdirXXXXXX";
    path = mkdtemp(t);
  }
  ~tmpdir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string at(const std::string& name) const { return path + "/" + name; }
};

void putfile(const std::string& p, const std::string& s) { ASSERT_TRUE(writefile(p, s)) << p; }
std::string getfile(const std::string& p) { return fileexists(p) ? readfile(p) : "<missing>"; }

const std::string defaultrc =
    "background=redbrick.lbm\nhero=regularguy.lbm\nenemy=badguy.lbm\nhidden=spiralthing.lbm\n"
    "upkey=ff97\ndownkey=ff9d\nleftkey=ff96\nrightkey=ff98\ndigleftkey=ff95\ndigrightkey=ff9a\n";

const std::string grox = std::string("GROX\0\0\0\0", 8);   // a resource file of no entries

using outcome = childresult;

// Runs finddata in a child process with HOME and GROXER_LIB as given (null: unset).
outcome start(const tmpdir&, const char* home, const char* lib,
              const std::function<void()>& before = {}) {
  // standard output goes into a pipe, which a file size limit does not touch
  return inchild([&] {
    if (home) setenv("HOME", home, 1); else unsetenv("HOME");
    if (lib) setenv("GROXER_LIB", lib, 1); else unsetenv("GROXER_LIB");
    if (before) before();
    filesreset();
    finddata();
  });
}

// The settings of a first start, before anything reads or resets them (each case runs in a
// process of its own), and again after a reset.
TEST(settings, startatthedefaultsandresettothem) {
  const std::array<int, 6> keys = {0xff97, 0xff9d, 0xff96, 0xff98, 0xff95, 0xff9a};
  const std::array<std::string, 4> names = {"redbrick.lbm", "regularguy.lbm", "badguy.lbm", "spiralthing.lbm"};
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(movekeys, keys) << pass;
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(gfxnames[i], names[i]) << pass;
    movekeys.fill(1);
    for (char* n : gfxnames) snprintf(n, 256, "changed");
    filesreset();
  }
}

class dirs : public ::testing::Test {
 protected:
  tmpdir t;
  std::string home, lib;
  void SetUp() override {
    filesreset();
    home = t.at("home");
    lib = t.at("lib");
    mkdir(home.c_str(), 0755);
    mkdir(lib.c_str(), 0755);
    putfile(lib + "/levels.gxl", grox + "default levels");
  }
};

TEST_F(dirs, firststart) {
  const outcome o = start(t, home.c_str(), lib.c_str());
  EXPECT_EQ(o.status, 0);
  const std::string local = home + "/.groxer";
  EXPECT_EQ(o.out, "No " + local + "/!!! Setting one up...\n"
                   "No " + local + "/levels.gxl, setting one up...\n"
                   "Trying to copy " + lib + "/levels.gxl......copied.\n"
                   "No " + local + "/groxrc, setting one up...\n");
  EXPECT_EQ(filemode(local), 040700 & 07777);
  EXPECT_EQ(filemode(local + "/levels.gxl"), 0600);
  EXPECT_EQ(getfile(local + "/levels.gxl"), grox + "default levels");
  EXPECT_EQ(getfile(local + "/groxrc"), defaultrc);
  EXPECT_EQ(listdir(local).size(), 2u);   // the pictures stay in the library

  // a later start finds everything and says nothing; HOME's trailing slashes change nothing
  putfile(local + "/groxrc", "upkey=1\n");
  const outcome again = start(t, (home + "///").c_str(), (lib + "/").c_str());
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(getfile(local + "/groxrc"), "upkey=1\n");
}

// A library with a level-name file: the first start copies it beside the levels, silently;
// a later start leaves the home's own one alone.
TEST_F(dirs, firststartcopiesthelevelnames) {
  putfile(lib + "/levels.names", "1\t0000abcd\tOne\tA hint\n");
  const outcome o = start(t, home.c_str(), lib.c_str());
  EXPECT_EQ(o.status, 0);
  const std::string local = home + "/.groxer";
  EXPECT_EQ(o.out.find("names"), std::string::npos) << o.out;
  EXPECT_EQ(getfile(local + "/levels.names"), "1\t0000abcd\tOne\tA hint\n");
  EXPECT_EQ(filemode(local + "/levels.names"), 0600);
  EXPECT_EQ(listdir(local).size(), 3u);
  putfile(local + "/levels.names", "2\t00000000\tMine\t\n");
  EXPECT_EQ(start(t, home.c_str(), lib.c_str()).out, "");
  EXPECT_EQ(getfile(local + "/levels.names"), "2\t00000000\tMine\t\n");
}

// A first start whose copy of the level names fails (a file size limit that the levels fit
// and the name file does not): it says so and why, leaves no part of a copy, and goes on.
TEST_F(dirs, firststartsayswhenthenamescannotbecopied) {
  const std::string levels = grox + "default levels";
  putfile(lib + "/levels.names", "1\t0000abcd\t" + std::string(40, 'n') + "\tA hint\n");
  const std::string local = home + "/.groxer";
  ASSERT_EQ(mkdir(local.c_str(), 0700), 0);
  putfile(local + "/groxrc", defaultrc);
  const outcome o = start(t, home.c_str(), lib.c_str(), [&levels] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit rl = {levels.size(), levels.size()};
    setrlimit(RLIMIT_FSIZE, &rl);
  });
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "No " + local + "/levels.gxl, setting one up...\n"
                   "Trying to copy " + lib + "/levels.gxl......copied.\n"
                   "Failed to copy " + lib + "/levels.names to " + local + "/levels.names: " +
                   strerror(EFBIG) + " (the library's names are shown instead)\n");
  EXPECT_EQ(getfile(local + "/levels.gxl"), levels);
  std::vector<std::string> left = listdir(local);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"groxrc", "levels.gxl"}));
}

TEST_F(dirs, pathsinprocess) {
  setenv("HOME", (home + "//").c_str(), 1);
  setenv("GROXER_LIB", (lib + "/").c_str(), 1);
  testing::internal::CaptureStdout();
  finddata();
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(libname.data(), lib.c_str());
  EXPECT_STREQ(localname.data(), home.c_str());
  EXPECT_STREQ(localdirname.data(), ".groxer");
  EXPECT_STREQ(rcname.data(), "groxrc");
  EXPECT_EQ(std::string(resourcename.data()), home + "/.groxer/levels.gxl");
  pathname rc;
  makercname(rc.data());
  EXPECT_EQ(std::string(rc.data()), home + "/.groxer/groxrc");

  // without GROXER_LIB a program inside the build tree uses the build's data
  unsetenv("GROXER_LIB");
  testing::internal::CaptureStdout();
  finddata();
  testing::internal::GetCapturedStdout();
  std::string built = GROXER_BUILD_LIB;
  while (!built.empty() && built.back() == '/') built.pop_back();
  EXPECT_EQ(std::string(libname.data()), built);
}

TEST_F(dirs, startfailures) {
  const std::string local = home + "/.groxer";
  const std::string longname(300, 'h');
  struct row {
    const char* what;
    std::string home;
    std::string lib;
    bool unsethome;
    std::string out;   // exact text, or its start when it ends in "*"
  };
  const std::vector<row> rows = {
      {"no HOME", "", lib, true, "Cannot find HOME environment variable!\n"},
      {"empty HOME", "", lib, false, "Cannot find HOME environment variable!\n"},
      {"no directory", t.at("none/deeper"), lib, false,
       "No " + t.at("none/deeper") + "/.groxer/!!! Setting one up...\nFailed to create directory " +
           t.at("none/deeper") + "/.groxer, exiting\n"},
      {"no default levels", home, t.at("nolib"), false,
       "No " + local + "/!!! Setting one up...\nNo " + local + "/levels.gxl, setting one up...\n"
       "Trying to copy " + t.at("nolib") + "/levels.gxl...failed to copy\n"},
      {"long HOME", "/" + longname, lib, false, "Path too long: /" + longname + "/.groxer\n"},
      {"long library", home, "/" + longname, false, "Library directory name too long: /" + longname + "\n"},
  };
  for (const row& r : rows) {
    const outcome o = start(t, r.unsethome ? nullptr : r.home.c_str(), r.lib.c_str());
    EXPECT_EQ(o.status, 1) << r.what;
    EXPECT_EQ(o.out, r.out) << r.what;
    EXPECT_NE(getfile(local + "/levels.gxl").substr(0, 4), "GROX") << r.what;
    EXPECT_TRUE(listdir(local).empty()) << r.what;   // no half copy left behind
  }

  // a home where ".groxer" fits but the files in it would not: refused before anything is made
  const std::string deep = t.at(std::string(255 - t.path.size() - 1 - 10, 'd'));
  ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  const outcome d = start(t, deep.c_str(), lib.c_str());
  EXPECT_EQ(d.status, 1);
  EXPECT_EQ(d.out, "Path too long: " + deep + "/.groxer/levels.gxl\n");
  EXPECT_TRUE(listdir(deep).empty());

  // the rc file cannot be written: a file size limit of 0 bytes, the levels already there
  mkdir(local.c_str(), 0700);
  putfile(local + "/levels.gxl", grox);
  const outcome o = start(t, home.c_str(), lib.c_str(), [] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit rl = {0, 0};
    setrlimit(RLIMIT_FSIZE, &rl);
  });
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "No " + local + "/groxrc, setting one up...\nCouldn't create " + local + "/groxrc\n");
  EXPECT_EQ(listdir(local), std::vector<std::string>{"levels.gxl"});
}

// The local directory and the files the game follows there must be the user's own: a directory
// or file another user owns or may write is refused, named, with how to mend it, before anything
// there is read or written. A link of our own is judged by the file it leads to.
TEST_F(dirs, localdirectorymustbeours) {
  const std::string local = home + "/.groxer", other = t.at("elsewhere");
  const std::string me = std::to_string(geteuid());
  struct row {
    const char* what;
    std::function<bool()> make;   // false: this machine cannot make the case
    std::string out;              // "": the start goes on, silently
  };
  auto give = [](const std::string& p) { return lchown(p.c_str(), 65534, 65534) == 0; };
  const std::vector<row> rows = {
      {"a good one", [] { return true; }, ""},
      {"directory writable by its group", [&] { return chmod(local.c_str(), 0770) == 0; },
       local + " is writable by its group; run chmod go-w " + local},
      {"directory writable by others", [&] { return chmod(local.c_str(), 0777) == 0; },
       local + " is writable by others; run chmod go-w " + local},
      {"directory of another user", [&] { return give(local); },
       local + " belongs to user 65534, not to you (user " + me + "): move it away, and the game sets up its own"},
      {"groxrc writable by its group", [&] { return chmod((local + "/groxrc").c_str(), 0660) == 0; },
       local + "/groxrc is writable by its group; run chmod go-w " + local + "/groxrc"},
      {"levels of another user", [&] { return give(local + "/levels.gxl"); },
       local + "/levels.gxl belongs to user 65534, not to you (user " + me +
           "): move it away, and the game sets up its own"},
      {"player name writable by others", [&] { return writefile(local + "/player.nam", "x", 0600) &&
                                                      chmod((local + "/player.nam").c_str(), 0606) == 0; },
       local + "/player.nam is writable by others; run chmod go-w " + local + "/player.nam"},
      {"our link to a good file",
       [&] { return writefile(other, grox, 0600) && unlink((local + "/levels.gxl").c_str()) == 0 &&
                    symlink(other.c_str(), (local + "/levels.gxl").c_str()) == 0; },
       ""},
      {"our link to a file others may write",
       [&] { return writefile(other, grox, 0600) && chmod(other.c_str(), 0666) == 0 &&
                    symlink(other.c_str(), (local + "/levels.names").c_str()) == 0; },
       other + " is writable by others; run chmod go-w " + other},
      {"another user's link",
       [&] { return writefile(other, grox, 0600) && symlink(other.c_str(), (local + "/levels.names").c_str()) == 0 &&
                    give(local + "/levels.names"); },
       local + "/levels.names is a link that belongs to user 65534, not to you; remove it"},
  };
  std::string skipped;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::system(("rm -rf '" + local + "' '" + other + "'").c_str());
    ASSERT_EQ(mkdir(local.c_str(), 0700), 0);
    putfile(local + "/levels.gxl", grox);
    putfile(local + "/groxrc", "hero=" + std::string(r.what).substr(0, 1) + ".lbm\n");
    chmod(local.c_str(), 0700);
    if (!r.make()) {
      skipped += std::string(" ") + r.what + ";";
      continue;
    }
    const std::string rcbefore = getfile(local + "/groxrc");
    const outcome o = start(t, home.c_str(), lib.c_str());
    EXPECT_EQ(o.status, r.out.empty() ? 0 : 1);
    EXPECT_EQ(o.out, r.out.empty() ? "" : r.out + "\n");
    EXPECT_EQ(getfile(local + "/levels.gxl"), grox) << "the levels were touched";
    EXPECT_EQ(getfile(local + "/groxrc"), rcbefore);
  }
  if (!skipped.empty()) GTEST_SKIP() << "only root can give files to another user:" << skipped;
}

TEST_F(dirs, backuprestored) {
  const std::string local = home + "/.groxer";
  mkdir(local.c_str(), 0700);
  putfile(local + "/levels.gxl.bak", grox + "mine");
  putfile(local + "/groxrc", defaultrc);
  const outcome o = start(t, home.c_str(), lib.c_str());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "Restored " + local + "/levels.gxl from " + local + "/levels.gxl.bak\n");
  EXPECT_EQ(getfile(local + "/levels.gxl"), grox + "mine");
  EXPECT_EQ(getfile(local + "/levels.gxl.bak"), "<missing>");
  // with both present neither is touched
  putfile(local + "/levels.gxl.bak", grox + "older");
  EXPECT_EQ(start(t, home.c_str(), lib.c_str()).out, "");
  EXPECT_EQ(getfile(local + "/levels.gxl"), grox + "mine");
  EXPECT_EQ(getfile(local + "/levels.gxl.bak"), grox + "older");
}

// Points the local paths at home/.groxer, which it creates.
void uselocal(const tmpdir& t) {
  snprintf(localname.data(), localname.size(), "%s", t.path.c_str());
  snprintf(localdirname.data(), localdirname.size(), ".groxer");
  snprintf(rcname.data(), rcname.size(), "groxrc");
  mkdir(t.at(".groxer").c_str(), 0700);
}

class rc : public ::testing::Test {
 protected:
  tmpdir t;
  void SetUp() override {
    filesreset();
    uselocal(t);
  }
  void read(const std::string& text) {
    movekeys.fill(0);
    for (char* n : gfxnames) snprintf(n, 256, "before");
    putfile(t.at(".groxer/groxrc"), text);
    getconfig();
  }
};

TEST_F(rc, lines) {
  struct row {
    const char* what;
    std::string text;
    int up, left;
    std::string hero;
  };
  const std::string x300(300, 'x');
  const std::vector<row> rows = {
      {"plain", "upkey=ff97\nleftkey=ff96\n", 0xff97, 0xff96, "before"},
      {"upper-case value", "upkey=FF97\n", 0xff97, 0, "before"},
      {"upper-case key", "UPKEY=ff97\n", 0xff97, 0, "before"},
      {"name lowered", "hero=RegularGuy.LBM\n", 0, 0, "regularguy.lbm"},
      {"CR LF", "upkey=ff97\r\nhero=A.lbm\r\nleftkey=12\r\n", 0xff97, 0x12, "a.lbm"},
      {"spaces around =", "upkey = ff97\nleftkey =1\nhero= b\n", 0, 0, "b"},
      {"blanks around a value", "upkey= ff97 \t\nhero=\ta.lbm  \n", 0xff97, 0, "a.lbm"},
      {"digit inside a key", "up1key=ff97\nx2leftkey=ab\n", 0, 0xab, "before"},
      {"digit then other", "up1=leftkey=5\n", 0, 0, "before"},
      {"16-letter key", "abcdefghijklmnopupkey=ff97\n", 0xff97, 0, "before"},
      {"15-letter key", "abcdefghijklmno=1\nupkey=2\n", 2, 0, "before"},
      {"missing last newline", "upkey=ff97\nleftkey=ff96", 0xff97, 0, "before"},
      {"comment", "#upkey=ff97\n# leftkey=1\nleftkey=2\n", 0, 2, "before"},
      {"line starts with a digit", "1upkey=ff97\n9=1\nleftkey=3\n", 0, 3, "before"},
      {"unknown key", "sidekey=ff97\nupkey=4\n", 4, 0, "before"},
      {"empty lines and blanks", "\n\n \nupkey=5\n", 5, 0, "before"},
      {"value without digits", "upkey=zz\nleftkey=\n", 0, 0, "before"},
      {"empty name keeps the one before", "hero=\n", 0, 0, "before"},
      {"blank name keeps the one before", "hero= \t \n", 0, 0, "before"},
      {"long name cut", "hero=" + x300 + "\n", 0, 0, std::string(255, 'x')},
      {"zero byte ends the text", std::string("upkey=6\n\0leftkey=7\n", 20), 6, 0, "before"},
      {"past 1023 bytes", "#" + std::string(1020, '-') + "\nupkey=7\n", 0, 0, "before"},
      {"last wins", "upkey=1\nupkey=2\n", 2, 0, "before"},
  };
  for (const row& r : rows) {
    read(r.text);
    EXPECT_EQ(movekeys[0], r.up) << r.what;
    EXPECT_EQ(movekeys[2], r.left) << r.what;
    EXPECT_EQ(std::string(gfxname1.data()), r.hero) << r.what;
  }
}

// A picture name that is no bare file name would reach a file outside the two directories (and
// the editor's save would replace it): refused with a message naming the rc line, and the set
// gets its default; a bare name, dots inside it too, is taken.
TEST_F(rc, picturenamesarebare) {
  struct row {
    std::string line;     // the rc line
    const char* taken;    // the name the set gets
    bool refused;
  };
  const std::vector<row> rows = {
      {"background=../x.lbm", "redbrick.lbm", true},
      {"hero=/etc/x", "regularguy.lbm", true},
      {"enemy=.hidden.lbm", "badguy.lbm", true},
      {"hidden=sub/x.lbm", "spiralthing.lbm", true},
      {"background=..", "redbrick.lbm", true},
      {"background=mine.lbm", "mine.lbm", false},
      {"hero=my.own..lbm", "my.own..lbm", false},
  };
  const std::string rcpath = t.at(".groxer/groxrc");
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    testing::internal::CaptureStdout();
    read(r.line + "\n");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string key = r.line.substr(0, r.line.find('='));
    const int set = key == "background" ? 0 : key == "hero" ? 1 : key == "enemy" ? 2 : 3;
    EXPECT_STREQ(gfxnames[size_t(set)], r.taken);
    EXPECT_EQ(out, r.refused ? rcpath + ": " + r.line + ": a picture is named by a bare file name (no \"/\", no "
                                   "leading \".\"); " + r.taken + " is used\n"
                             : "");
    for (int other = 0; other < 4; ++other) {
      if (other != set) { EXPECT_STREQ(gfxnames[size_t(other)], "before"); }
    }
  }
  // getgfx itself never reads a name that is not bare
  snprintf(gfxname0.data(), 256, "../redbrick.lbm");
  EXPECT_STREQ(getgfx(0), "../redbrick.lbm:A picture is named by a bare file name.\n");
}

TEST_F(rc, missingfilechangesnothing) {
  movekeys[0] = 0x1234;
  getconfig();
  EXPECT_EQ(movekeys[0], 0x1234);
}

TEST_F(rc, writtenfilereadsback) {
  pathname p;
  makercname(p.data());
  snprintf(gfxname0.data(), 256, "tiles.lbm");
  snprintf(gfxname3.data(), 256, "ghost.lbm");
  movekeys[0] = 0x77;
  movekeys[5] = 0xffff;
  ASSERT_EQ(makercfile(p.data()), 1);
  EXPECT_EQ(getfile(p.data()),
            "background=tiles.lbm\nhero=regularguy.lbm\nenemy=badguy.lbm\nhidden=ghost.lbm\n"
            "upkey=77\ndownkey=ff9d\nleftkey=ff96\nrightkey=ff98\ndigleftkey=ff95\ndigrightkey=ffff\n");
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(filemode(p.data()), int(0644 & ~mask));
  filesreset();
  uselocal(t);
  getconfig();
  EXPECT_STREQ(gfxname0.data(), "tiles.lbm");
  EXPECT_STREQ(gfxname3.data(), "ghost.lbm");
  EXPECT_EQ(movekeys[0], 0x77);
  EXPECT_EQ(movekeys[5], 0xffff);
  // a file that cannot be written leaves the old one
  EXPECT_EQ(makercfile(t.at("nodir/groxrc").c_str()), 0);
  EXPECT_EQ(makercfile(""), 0);
  EXPECT_EQ(listdir(t.at(".groxer")), std::vector<std::string>{"groxrc"});
}

TEST(paths, helpers) {
  struct row { const char* in; const char* out; };
  for (const row& r : std::vector<row>{{"a///", "a"}, {"/", ""}, {"", ""}, {"/x/y", "/x/y"}, {"a/b/", "a/b"}}) {
    pathname p{};
    snprintf(p.data(), p.size(), "%s", r.in);
    remslash(p.data());
    EXPECT_STREQ(p.data(), r.out) << r.in;
  }
  pathname p;
  EXPECT_EQ(joinpath(p.data(), "a", "b", "c"), 1);
  EXPECT_STREQ(p.data(), "a/b/c");
  EXPECT_EQ(joinpath(p.data(), std::string(250, 'a').c_str(), "bcde"), 1);   // 255 characters
  EXPECT_EQ(joinpath(p.data(), std::string(250, 'a').c_str(), "bcdef"), 0);
  EXPECT_STREQ(p.data(), "");

  int v = 5;
  setint("ff9A", &v);
  EXPECT_EQ(v, 0xff9a);
  setint("", &v);
  EXPECT_EQ(v, 0xff9a);
  setint("123456789", &v);
  EXPECT_EQ(v, 0xff9a);
  pathname s;
  setstring(std::string(400, 'q').c_str(), s.data());
  EXPECT_EQ(std::string(s.data()), std::string(255, 'q'));
}

TEST(dupfile, codes) {
  tmpdir t;
  putfile(t.at("a"), std::string(5000, 'z'));
  EXPECT_EQ(dupfile(t.at("a").c_str(), t.at("b").c_str()), 0);
  EXPECT_EQ(getfile(t.at("b")), std::string(5000, 'z'));
  EXPECT_EQ(filemode(t.at("b")), 0600);
  EXPECT_EQ(dupfile(t.at("none").c_str(), t.at("c").c_str()), -1);
  EXPECT_EQ(dupfile(t.at("a").c_str(), t.at("nodir/c").c_str()), -2);
  // a copy that falls short leaves no partial file
  fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit rl = {3000, 3000};
    setrlimit(RLIMIT_FSIZE, &rl);
    _exit(-dupfile(t.at("a").c_str(), t.at("d").c_str()));
  }
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_EQ(WEXITSTATUS(st), 3);
  EXPECT_EQ(listdir(t.path).size(), 2u);
}

class gfx : public ::testing::Test {
 protected:
  tmpdir t;
  void SetUp() override {
    filesreset();
    uselocal(t);
    snprintf(libname.data(), libname.size(), "%s", t.at("lib").c_str());
    mkdir(t.at("lib").c_str(), 0700);
  }
};

void stripes(uint8_t* dst, int y) {
  for (int x = 0; x < picw; ++x) dst[x] = uint8_t(x / 8 + y);
}

TEST_F(gfx, loadsaset) {
  std::array<uint8_t, 768> pal;
  for (size_t i = 0; i < pal.size(); ++i) pal[i] = uint8_t(255 - i);
  ASSERT_EQ(writeiff(t.at("lib/tiles.lbm").c_str(), picw, pich, stripes, pal.data()), 0);
  snprintf(gfxname2.data(), 256, "tiles.lbm");
  gfxsets[2].pixels = nullptr;
  ASSERT_EQ(getgfx(2), nullptr);
  ASSERT_NE(gfxsets[2].pixels, nullptr);
  uint8_t* const buffer = gfxsets[2].pixels;
  EXPECT_EQ(gfxsets[2].pal, pal);
  int wrong = 0;
  for (int y = 0; y < pich; ++y)
    for (int x = 0; x < picw; ++x) {
      std::array<uint8_t, picw> row;
      stripes(row.data(), y);
      wrong += gfxsets[2].pixels[y * picw + x] != row[size_t(x)];
    }
  EXPECT_EQ(wrong, 0);

  // a set that cannot be loaded stays as it was, with its buffer
  snprintf(gfxname2.data(), 256, "gone.lbm");
  EXPECT_STREQ(getgfx(2), "gone.lbm:Cannot open picture file.\n");
  EXPECT_EQ(gfxsets[2].pixels, buffer);
  EXPECT_EQ(gfxsets[2].pal, pal);
  EXPECT_EQ(gfxsets[2].pixels[picw + 9], 2);
  putfile(t.at("lib/bad.lbm"), "not a picture at all");
  snprintf(gfxname2.data(), 256, "bad.lbm");
  EXPECT_STREQ(getgfx(2), "bad.lbm:Picture file must be in IFF format.\n");
  snprintf(gfxname2.data(), 256, "%s", "");
  EXPECT_STREQ(getgfx(2), ":Cannot open picture file.\n");
  EXPECT_NE(getgfx(4), nullptr);
  EXPECT_NE(getgfx(-1), nullptr);
}

}  // namespace
