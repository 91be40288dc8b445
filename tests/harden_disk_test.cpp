// Full disks: every file the game writes, with writes to regular files made to stop part way
// by the failwrite shim (LD_PRELOAD). A write that fails must leave every file as it was and
// no stray file behind; the same steps with no limit show that the write really happens.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "flow_helpers.h"
#include "support.h"
#include "x/x.h"

namespace {

constexpr unsigned kpup = 0xFF97, kpright = 0xFF98;   // default movement keys
constexpr unsigned kright = 0xFF53, kl = 0x6C, kw = 0x77, ksa = 0x61, kss = 0x73, ksz = 0x7A;
constexpr long nolimit = -1;

using snapshot = std::map<std::string, std::string>;

void addfiles(snapshot& s, const std::string& dir, const std::string& tag) {
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") s[tag + n] = readfile(dir + "/" + n);
    }
    closedir(d);
  }
}

struct writer {
  const char* name;
  std::vector<std::string> targets;  // the files it writes, as named in a snapshot
  std::vector<long> budgets;       // bytes let through before the disk is full
  void (*act)(gamerun& g);         // the user's steps that make the game write it
};

void tap(gamerun& g, unsigned k) {
  g.key(k);
  g.frames(4);
}

void shifted(gamerun& g, unsigned k) {
  g.keydown(ksshiftl);
  g.frames(2);
  g.key(k);
  g.frames(2);
  g.keyup(ksshiftl);
  g.frames(2);
}

// A picture saved earlier into the local directory: the library's set with a note chunk at
// its end, which the reader skips, so a new save writes other bytes for the same picture.
std::string oldpicture() {
  std::string p = readfile(GROXER_BUILD_LIB "/redbrick.lbm");
  if (p.size() < 12) return p;
  p += std::string("ANNO\0\0\0\4note", 12);
  const uint32_t len = static_cast<uint32_t>(p.size() - 8);
  for (int i = 0; i < 4; ++i) p[4 + i] = static_cast<char>(len >> (24 - 8 * i));
  return p;
}

// The environment of a game under a disk that fills after budget bytes (nolimit: never).
std::vector<std::string> shimenv(long budget) {
  const char* asan = getenv("ASAN_OPTIONS");
  std::vector<std::string> env = {"LD_PRELOAD=" FAILWRITE_SO,
      // the shim comes before a sanitizer runtime that the game may load
      std::string("ASAN_OPTIONS=verify_asan_link_order=0") + (asan ? ":" : "") + (asan ? asan : "")};
  if (budget != nolimit) env.push_back("GROXER_FAILWRITE=" + std::to_string(budget));
  return env;
}

class disk : public ::testing::TestWithParam<writer> {
 protected:
  static void SetUpTestSuite() {
    startxvfb();
  }

  gamerun g;
  std::string local;

  void prepare() {
    g.home = flowtest::makehome({flowtest::walklevel()});
    local = g.home + "/.groxer";
    const std::string rc =
        "background=redbrick.lbm\nhero=regularguy.lbm\nenemy=badguy.lbm\nhidden=spiralthing.lbm\n"
        "upkey=ff97\ndownkey=ff9d\nleftkey=ff96\nrightkey=ff98\ndigleftkey=ff95\ndigrightkey=ff9a\n";
    ASSERT_TRUE(writefile(local + "/groxrc", rc, 0600));
    ASSERT_TRUE(writefile(local + "/player.nam", std::string("oldname\0\0\0\0\0\0\0\0\0", 16), 0600));
    ASSERT_TRUE(writefile(local + "/redbrick.lbm", oldpicture(), 0600));
    g.cwd = maketempdir();
  }

  snapshot files() {
    snapshot s;
    addfiles(s, local, ".groxer/");
    addfiles(s, g.cwd, "cwd/");
    return s;
  }

  // One run of the game: the steps of w under a disk that fills after budget bytes.
  void run(const writer& w, long budget) {
    SCOPED_TRACE(std::string(w.name) + " with " + std::to_string(budget) + " bytes");
    prepare();
    const snapshot before = files();
    g.env = shimenv(budget);
    ASSERT_TRUE(g.start()) << g.out() << g.err();
    g.frames(8);
    w.act(g);
    g.frames(10);
    EXPECT_EQ(g.quit(), 0) << g.out() << g.err();
    const snapshot after = files();
    if (budget == nolimit) {
      // the steps did write: the targets changed, nothing else did
      snapshot rest = after, old = before;
      for (const std::string& t : w.targets) {
        ASSERT_TRUE(after.count(t)) << t << " not written";
        EXPECT_TRUE(!before.count(t) || before.at(t) != after.at(t)) << t;
        rest.erase(t);
        old.erase(t);
      }
      EXPECT_EQ(rest, old);
    } else {
      EXPECT_EQ(after.size(), before.size()) << "stray or lost file";
      for (const auto& [name, data] : after) {
        ASSERT_TRUE(before.count(name)) << "stray file " << name;
        EXPECT_TRUE(before.at(name) == data) << name << " changed";
      }
    }
  }
};

// The level editor writes a level under a new number (the resource file).
void writelevel(gamerun& g) {
  tap(g, ksf3);
  g.frames(6);
  for (const unsigned k : {0x67u, 0x31u, ksreturn}) tap(g, k);   // g 1 Return: level 1
  tap(g, kl);       // load it
  tap(g, 0x66);     // f: the first number not stored yet
  tap(g, kw);
}

// Passing level 1 stores the game as its best (the resource file) and the win in the
// progress file, then the tally waits.
void passlevel(gamerun& g) {
  tap(g, ksf4);
  g.keydown(kpright);
  g.frames(30);
  g.keydown(kpup);
  g.frames(30);
  g.keyup(kpup);
  g.keyup(kpright);
  g.frames(10);
  tap(g, ksspace);
}

// The graphics editor saves the background set (Shift-S).
void savepicture(gamerun& g) {
  tap(g, ksf2);
  g.frames(10);
  shifted(g, kss);
}

// The menu's key remapping rewrites the rc file.
void remap(gamerun& g) {
  tap(g, ksspace);
  tap(g, ksf10);
  for (unsigned k = ksa; k < ksa + 6; ++k) tap(g, k);
}

// The menu's name prompt writes "player.nam".
void newname(gamerun& g) {
  tap(g, ksspace);
  tap(g, ksf5);
  for (int i = 0; i < 10; ++i) tap(g, ksbackspace);
  tap(g, ksz);
  tap(g, ksreturn);
}

// Print in the demo writes a capture into the working directory.
void capture(gamerun& g) { tap(g, ksprint); }

const writer writers[] = {
    {"resource file", {".groxer/levels.gxl"}, {nolimit, 0, 1, 8, 100, 380}, writelevel},
    {"best score", {".groxer/levels.gxl", ".groxer/progress"}, {nolimit, 0, 1, 30, 200}, passlevel},
    {"picture", {".groxer/redbrick.lbm"}, {nolimit, 0, 1, 817, 2000}, savepicture},
    {"rc file", {".groxer/groxrc"}, {nolimit, 0, 1, 100, 150}, remap},
    {"player name", {".groxer/player.nam"}, {nolimit, 0, 1, 15}, newname},
    {"capture", {"cwd/CAP000.lbm", "cwd/CAP000.png"}, {nolimit, 0, 1, 900, 5000}, capture},
};

TEST_P(disk, failedwriteleaveseveryfileasitwas) {
  for (const long b : GetParam().budgets) {
    run(GetParam(), b);
    if (HasFatalFailure()) return;
    g = gamerun();
  }
}

// A new best game on a full disk: the tally says it could not be stored and why, and the
// library keeps the old best for the next start.
TEST(fulldisk, thetallysaysthebestgamewasnotstored) {
  startxvfb();
  gamerun g;
  g.home = flowtest::makehome({flowtest::walklevel()});
  flowtest::putmovie(g.home, 1, flowtest::movierecord(100, "old", {{12, aright}, {1, aup}}));
  {
    gamerun first;   // a first start sets up the rc file while there is room
    first.home = g.home;
    ASSERT_TRUE(first.start()) << first.err();
    EXPECT_EQ(first.quit(), 0);
  }
  const std::string library = g.home + "/.groxer/levels.gxl";
  const std::string before = readfile(library);
  g.env = shimenv(0);
  ASSERT_TRUE(g.start()) << g.out() << g.err();
  g.frames(8);
  tap(g, ksf4);
  g.keydown(kpright);
  g.frames(30);
  g.keydown(kpup);
  const std::vector<uint8_t> rgb = flowtest::waitgrab(g, [](const std::vector<uint8_t>& s) {
    return flowtest::saysat(s, flowtest::highscorey, "COULD NOT STORE YOUR GAME");
  });
  EXPECT_FALSE(rgb.empty()) << "no word of the failed store";
  if (!rgb.empty()) {
    EXPECT_TRUE(flowtest::saysat(rgb, flowtest::highscorey + 16,
                                 "THE LIBRARY CANNOT BE WRITTEN: NO SPACE LEFT ON DEVICE"));
  }
  g.keyup(kpup);
  g.keyup(kpright);
  tap(g, ksspace);
  EXPECT_EQ(g.quit(), 0) << g.err();
  EXPECT_EQ(readfile(library), before);
  EXPECT_EQ(flowtest::moviescore(flowtest::readmovie(g.home, 1)), 100);
}

INSTANTIATE_TEST_SUITE_P(writes, disk, ::testing::ValuesIn(writers),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (c == ' ') c = '_';
                           return n;
                         });

// A picture save with no old copy: a failed one leaves no file at all.
TEST_F(disk, failedfirstpicturesaveleavesnofile) {
  prepare();
  unlink((local + "/redbrick.lbm").c_str());
  const snapshot before = files();
  g.env = {"LD_PRELOAD=" FAILWRITE_SO, "GROXER_FAILWRITE=1000",
           "ASAN_OPTIONS=verify_asan_link_order=0"};
  ASSERT_TRUE(g.start()) << g.out() << g.err();
  g.frames(8);
  savepicture(g);
  g.frames(10);
  EXPECT_EQ(g.quit(), 0);
  EXPECT_EQ(files(), before);
}

}  // namespace
