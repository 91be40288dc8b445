// Start-up and shutdown: the start level, the player name, and the real program's start,
// window, Alt-X, Pause, capture key, statistics line and start-up failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "core/grox.h"
#include "files/files.h"
#include "support/support.h"
#include "x/x.h"

namespace {

constexpr unsigned ksaltr = 0xFFEA;

TEST(startlevel, atoicases) {
  struct row {
    std::vector<const char*> args;
    int want;
  } rows[] = {
      {{"groxer"}, 1},          {{"groxer", "0"}, 0},      {{"groxer", "7"}, 7},
      {{"groxer", "12abc"}, 12}, {{"groxer", "abc"}, 0},   {{"groxer", "-3"}, -3},
      {{"groxer", "+5"}, 5},     {{"groxer", "  42"}, 42}, {{"groxer", ""}, 0},
      {{"groxer", "9", "4"}, 9}, {{"groxer", "x12"}, 0},
  };
  for (auto& r : rows) {
    std::vector<char*> argv;
    for (const char* a : r.args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    EXPECT_EQ(startlevel(static_cast<int>(r.args.size()), argv.data()), r.want)
        << (r.args.size() > 1 ? r.args[1] : "(none)");
  }
}

TEST(startlevel, zoomandfullscreenoptions) {
  struct row {
    std::vector<const char*> args;
    bool ok;
    int zoom, full, level;
  } rows[] = {
      {{"groxer"}, true, zoomunset, 0, 1},
      {{"groxer", "--zoom", "3"}, true, 3, 0, 1},
      {{"groxer", "--zoom=8", "5"}, true, 8, 0, 5},
      {{"groxer", "7", "--zoom", "auto"}, true, zoomauto, 0, 7},
      {{"groxer", "--fullscreen", "-2"}, true, zoomunset, 1, -2},
      {{"groxer", "--zoom", "2", "--fullscreen", "4", "9"}, true, 2, 1, 4},
      {{"groxer", "--zoom", "0"}, false, 0, 0, 0},
      {{"groxer", "--zoom", "9"}, false, 0, 0, 0},
      {{"groxer", "--zoom", "2x"}, false, 0, 0, 0},
      {{"groxer", "--zoom="}, false, 0, 0, 0},
      {{"groxer", "--zoom"}, false, 0, 0, 0},
      {{"groxer", "--full"}, false, 0, 0, 0},
      {{"groxer", "-z"}, false, 0, 0, 0},
      {{"groxer", "3", "-"}, false, 0, 0, 0},
  };
  for (auto& r : rows) {
    std::vector<char*> argv;
    for (const char* a : r.args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    const int argc = static_cast<int>(r.args.size());
    std::string line;
    for (const char* a : r.args) line += std::string(a) + " ";
    startoptions o;
    const char* msg = readoptions(argc, argv.data(), o);
    EXPECT_EQ(msg == nullptr, r.ok) << line;
    if (!r.ok) continue;
    EXPECT_EQ(o.zoom, r.zoom) << line;
    EXPECT_EQ(o.fullscreen, r.full) << line;
    EXPECT_EQ(startlevel(argc, argv.data()), r.level) << line;
  }
  // an unknown option is named in the message
  for (const char* a : {"--bogus", "-z"}) {
    std::array<char*, 3> argv = {const_cast<char*>("groxer"), const_cast<char*>(a), nullptr};
    startoptions o;
    const char* msg = readoptions(2, argv.data(), o);
    ASSERT_NE(msg, nullptr) << a;
    EXPECT_EQ(std::string(msg), "unknown option " + std::string(a) + " (see groxer --help)");
  }
  // a bad option ends the program at once with status 2 and says why
  const std::string home = maketempdir();
  const shellresult bad =
      runshell("env -u DISPLAY HOME=" + home + " " GROXER_BIN " --zoom 12", home);
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--zoom"), std::string::npos) << bad.err;
  struct stat st;
  EXPECT_NE(stat((home + "/.groxer").c_str(), &st), 0);
}

TEST(startlevel, helpandversionstopbeforeanything) {
  // answered before any directory is made or display opened
  const std::string home = maketempdir();
  struct row {
    const char* arg;
    const char* says;
  } rows[] = {{"--help", "GROXER_SOUND"},
              {"-h", "usage: groxer [--zoom N|auto] [--fullscreen] [LEVEL]"},
              {"--version", "X Groxer "}};
  for (const auto& r : rows) {
    const std::string cmd = "env -u DISPLAY HOME=" + home + " " GROXER_BIN " " + r.arg;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << r.arg;
    EXPECT_NE(out.find(r.says), std::string::npos) << r.arg << ": " << out;
  }
  struct stat st;
  EXPECT_NE(stat((home + "/.groxer").c_str(), &st), 0);
  // a level number is still a level number
  char* argv[] = {const_cast<char*>("groxer"), const_cast<char*>("-2"), nullptr};
  EXPECT_EQ(askedforhelp(2, argv), 0);
}

struct playerfile : ::testing::Test {
  std::string home;
  void SetUp() override {
    home = maketempdir();
    ASSERT_EQ(mkdir((home + "/.groxer").c_str(), 0700), 0);
    strcpy(localname.data(), home.c_str());
    strcpy(localdirname.data(), ".groxer");
  }
  void TearDown() override { unsetenv("USER"); }
  std::string name() { return std::string(playername.data(), 20); }
};

TEST_F(playerfile, fromuserandfile) {
  struct row {
    const char* user;         // null: unset
    const char* file;         // null: no file
    size_t filelen;
    std::string want;         // all 20 bytes
  } rows[] = {
      {"alice", nullptr, 0, std::string("alice") + std::string(15, '\0')},
      {nullptr, nullptr, 0, std::string("anonymous") + std::string(11, '\0')},
      {"abcdefghijklmnopqrstu", nullptr, 0, "abcdefghijklmnop" + std::string(4, '\0')},
      {"exactly16bytes!!", nullptr, 0, "exactly16bytes!!" + std::string(4, '\0')},
      // a short file replaces only the leading bytes it holds
      {"alexander", "BOB", 3, "BOBxander" + std::string(11, '\0')},
      // a file written by the menu: 16 bytes, terminated within them
      {"alexander", "eve\0\0\0\0\0\0\0\0\0\0\0\0\0", 16, "eve" + std::string(17, '\0')},
      // more than 16 bytes: only 16 are read, the name still ends at byte 16
      {"x", "0123456789abcdefXYZ", 19, "0123456789abcdef" + std::string(4, '\0')},
      {"zed", "", 0, "zed" + std::string(17, '\0')},
  };
  for (const auto& r : rows) {
    if (r.user) {
      setenv("USER", r.user, 1);
    } else {
      unsetenv("USER");
    }
    const std::string path = home + "/.groxer/player.nam";
    unlink(path.c_str());
    if (r.file) {
      ASSERT_TRUE(writefile(path, std::string(r.file, r.filelen)));
    }
    playername.fill('#');
    readplayername();
    EXPECT_EQ(name(), r.want) << (r.user ? r.user : "(unset)") << " / "
                              << (r.file ? r.file : "(no file)");
  }
}

TEST_F(playerfile, unreadablefilekeepsuser) {
  setenv("USER", "carol", 1);
  const std::string path = home + "/.groxer/player.nam";
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);  // opens, but cannot be read
  readplayername();
  EXPECT_EQ(name(), "carol" + std::string(15, '\0'));
}

// ---- the real program -----------------------------------------------------------------

TEST(game, startswindowandquitswithaltx) {
  startxvfb();
  gamerun g;
  ASSERT_TRUE(g.start()) << g.out() << g.err();
  const winfacts f = xfacts(g.win);
  EXPECT_EQ(f.title.rfind("X Groxer", 0), 0u);
  EXPECT_EQ(f.resclass, "Groxer");
  EXPECT_EQ(f.w, 640);
  EXPECT_EQ(f.h, 480);
  // the first screen is drawn before the first frame runs: not all black
  const auto rgb = g.grab();
  size_t lit = 0;
  for (uint8_t b : rgb) lit += b != 0;
  EXPECT_GT(lit, rgb.size() / 20);
  // the right Alt key does not quit
  g.keydown(ksaltr);
  g.key(ksx);
  g.keyup(ksaltr);
  g.frames(4);
  EXPECT_TRUE(g.running());
  // with no editor work unsaved, one Alt-X quits
  g.keydown(ksaltl);
  g.frames(1);
  g.key(ksx);
  g.frames(1);
  g.keyup(ksaltl);
  EXPECT_EQ(g.wait(), 0) << g.out() << g.err();
}

TEST(game, pausefreezesthedemo) {
  startxvfb();
  gamerun g;
  ASSERT_TRUE(g.start()) << g.out() << g.err();
  g.frames(20);
  // the demo runs: the picture changes between two looks
  auto a = g.grab();
  g.frames(10);
  auto b = g.grab();
  ASSERT_NE(a, b) << "the attract demo should move";
  g.key(kspause);
  g.frames(3);
  a = g.grab();
  g.frames(15);
  b = g.grab();
  EXPECT_EQ(a, b);
  EXPECT_TRUE(g.running());
  // Alt-X works while paused
  EXPECT_EQ(g.quit(), 0);
}

TEST(game, statisticslineandcapturekey) {
  startxvfb();
  gamerun g;
  g.env = {"GROXER_STATS=1"};
  ASSERT_TRUE(g.start()) << g.out() << g.err();
  g.frames(8);
  g.key(ksprint);
  g.frames(8);
  EXPECT_EQ(g.quit(), 0);
  EXPECT_TRUE(fileexists(g.cwd + "/CAP000.lbm"));
  const std::string err = g.err();
  long ticks = -1, frames = -1;
  double secs = -1, rate = -1;
  ASSERT_EQ(sscanf(err.c_str(), "groxer: %ld ticks, %ld frames, %lf s, %lf ticks/s", &ticks,
                   &frames, &secs, &rate),
            4)
      << err;
  EXPECT_GT(ticks, 8);
  EXPECT_GT(frames, 8);
  EXPECT_LE(frames, ticks + 1);  // a frame needs a tick
  EXPECT_GT(rate, 0);
}

TEST(game, nodisplay) {
  startxvfb();
  gamerun g;
  g.env = {"DISPLAY=:999"};
  g.launch();
  EXPECT_EQ(g.wait(), 1);
  EXPECT_NE(g.out().find("Cannot open display"), std::string::npos) << g.out();
}

TEST(game, missingpictureofsettwo) {
  startxvfb();
  gamerun g;
  g.home = maketempdir();
  // a first start writes the defaults; then set 2 names a picture that does not exist
  ASSERT_TRUE(g.start()) << g.out() << g.err();
  ASSERT_EQ(g.quit(), 0);
  const std::string rc = g.home + "/.groxer/groxrc";
  std::string text = readfile(rc);
  const auto at = text.find("enemy=");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, text.find('\n', at) - at, "enemy=nosuchpicture.lbm");
  ASSERT_TRUE(writefile(rc, text));
  gamerun h;
  h.home = g.home;
  h.launch();
  EXPECT_EQ(h.wait(), 1);
  EXPECT_NE(h.out().find("nosuchpicture.lbm:Cannot open picture file."), std::string::npos)
      << h.out();
}

}  // namespace
