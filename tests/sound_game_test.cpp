// The real game with a sound server: the requests its events send, and the real server's
// WAV output of a game session.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/support.h"
#include "x/x.h"

namespace {

using clk = std::chrono::steady_clock;

// A library directory like the build's, but with a recording fake server.
std::string recordinglib() {
  const std::string lib = maketempdir();
  for (const char* f : {"levels.gxl", "redbrick.lbm", "regularguy.lbm", "badguy.lbm",
                        "spiralthing.lbm"})
    EXPECT_EQ(symlink((std::string(GROXER_BUILD_LIB) + "/" + f).c_str(), (lib + "/" + f).c_str()),
              0);
  EXPECT_TRUE(writefile(lib + "/vidideviri",
                        "#!/bin/sh\n"
                        "d=$(dirname \"$0\")\n"
                        "printf '%s\\n' \"$2\" > \"$d/device\"\n"
                        "exec cat > \"$d/bytes\"\n",
                        0755));
  return lib;
}

bool endswith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// What the recorder got since the last call (cat writes each request as it comes).
struct recording {
  std::string path;
  size_t seen = 0;
  std::string fresh() {
    const std::string all = readfile(path);
    std::string s = all.substr(std::min(seen, all.size()));
    seen = all.size();
    return s;
  }
};

// Starts g on lib with the recording server as its sound device and waits until the server is
// up and its file is there.
bool startrecorded(gamerun& g, const std::string& lib) {
  g.env = {"GROXER_LIB=" + lib, "GROXER_SOUND=rec"};
  return g.start() && waitfile(lib + "/bytes");
}

// Runs g 8 frames at a time, at most tries times, until the recorder has got something.
std::string awaitrequests(gamerun& g, recording& r, int tries) {
  std::string s;
  for (int i = 0; i < tries && s.empty(); i++) {
    g.frames(8);
    s += r.fresh();
  }
  return s;
}

TEST(soundgame, eventssendtheirrequests) {
  startxvfb();
  const std::string lib = recordinglib();
  gamerun g;
  ASSERT_TRUE(startrecorded(g, lib)) << g.out() << g.err();
  EXPECT_EQ(readfile(lib + "/device"), "rec\n");
  recording r{lib + "/bytes"};

  // the demo's hero digs, falls and takes gold: only the hero's requests come from it, and
  // every fall that starts is stopped before the next one starts
  std::string demo;
  const auto end = clk::now() + std::chrono::seconds(40);
  auto has = [&](int b) { return demo.find(static_cast<char>(b)) != std::string::npos; };
  while (!(has(1) && has(64) && has(2)) && clk::now() < end) {
    g.frames(8);
    demo += r.fresh();
  }
  EXPECT_TRUE(has(1) && has(0) && has(64) && has(2)) << "the demo made no dig, fall or pick-up";
  std::string falls;
  for (char c : demo) {
    EXPECT_NE(std::string(bytestring({0, 64, 1, 65, 2})).find(c), std::string::npos)
        << "unexpected request " << int(static_cast<uint8_t>(c)) << " in the demo";
    if (c == 0 || c == 64) falls.push_back(c);
  }
  for (size_t i = 0; i < falls.size(); i++) EXPECT_EQ(falls[i], i % 2 ? 64 : 0) << "fall " << i;

  // F8 in the demo: the level-done sound between the stops of quiet and of the end of play
  g.key(ksf8);
  g.frames(10);
  EXPECT_NE(r.fresh().find(bytestring({64, 65, 3, 64, 65})), std::string::npos);

  // F4 leaves the demo for a game, which waits frozen: the demo's sounds stop, nothing follows
  g.key(ksf4);
  g.frames(20);
  EXPECT_TRUE(endswith(r.fresh(), bytestring({64, 65})));
  g.frames(10);
  EXPECT_EQ(r.fresh(), "");

  // K: death; F8: level done, and the next level waits frozen again
  g.key(ksk);
  g.frames(20);
  EXPECT_EQ(r.fresh(), bytestring({64, 65, 4}));
  g.key(ksf8);
  g.frames(20);
  EXPECT_EQ(r.fresh(), bytestring({64, 65, 3}));

  // Escape asks (nothing sounds or stops), Escape again ends play (sounds stop) and goes
  // back to the demo
  g.key(ksescape);
  g.frames(10);
  EXPECT_EQ(r.fresh(), "");
  g.key(ksescape);
  g.frames(10);
  EXPECT_EQ(r.fresh().substr(0, 2), bytestring({64, 65}));

  EXPECT_EQ(g.quit(), 0);
  r.fresh();
  // at exit the pipe closes and the server ends; nothing else was sent
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(r.fresh(), "");
}

uint32_t le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}

// The real server, started by the game from the build's library directory, records the
// session in real time: the death sound lies where K was pressed, in silence around it, and
// the file is complete after Alt-X.
TEST(soundgame, realserverwritesthesession) {
  startxvfb();
  const std::string wav = maketempdir() + "/game.wav";
  gamerun g;
  g.env = {"GROXER_SOUND=wav:" + wav};
  ASSERT_TRUE(g.start()) << g.out() << g.err();
  ASSERT_TRUE(waitfile(wav)) << g.err();
  const auto t0 = clk::now();
  auto since = [&] { return std::chrono::duration<double>(clk::now() - t0).count(); };
  g.key(ksf4);  // a frozen game: the demo's sounds stop, and nothing plays until K
  const double frozen = since();
  g.frames(40);
  const double death = since();
  g.key(ksk);
  g.frames(80);
  EXPECT_EQ(g.quit(), 0);

  // the server ends at end of input and finishes the file
  std::string s;
  const auto end = clk::now() + std::chrono::seconds(5);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s = readfile(wav);
  } while ((s.size() < 44 || le32(s, 40) != s.size() - 44) && clk::now() < end);
  ASSERT_GE(s.size(), 44u);
  ASSERT_EQ(le32(s, 40), s.size() - 44) << "the WAV header was not finished";
  ASSERT_EQ(le32(s, 24), 44100u);
  const size_t n = (s.size() - 44) / 2;
  auto level = [&](double from, double to) {
    const size_t a = static_cast<size_t>(std::max(0.0, from) * 44100);
    const size_t b = std::min(n, static_cast<size_t>(std::max(0.0, to) * 44100));
    double sum = 0;
    for (size_t i = a; i < b; i++) {
      const auto v = static_cast<int16_t>(static_cast<uint8_t>(s[44 + 2 * i]) |
                                          (static_cast<uint8_t>(s[45 + 2 * i]) << 8));
      sum += static_cast<double>(v) * v;
    }
    return b > a ? std::sqrt(sum / static_cast<double>(b - a)) / 32768 : 0.0;
  };
  EXPECT_LT(level(frozen + 0.4, death - 0.05), 0.001) << "sound while the game stood frozen";
  EXPECT_GT(level(death + 0.15, death + 0.9), 0.02) << "no death sound after K";
  EXPECT_LT(level(death + 1.6, static_cast<double>(n) / 44100), 0.001) << "sound after the death";
}

// m in the demo: the stop-everything request, then nothing while muted though the demo's hero
// digs and falls on; m again, and his requests come again.
TEST(soundgame, mmutesandunmutes) {
  startxvfb();
  const std::string lib = recordinglib();
  gamerun g;
  ASSERT_TRUE(startrecorded(g, lib)) << g.out() << g.err();
  recording r{lib + "/bytes"};
  // wait for the demo's first request, so that the server reads
  const std::string before = awaitrequests(g, r, 200);
  ASSERT_FALSE(before.empty()) << "the demo sent nothing";
  g.key(0x6D);
  g.frames(10);
  EXPECT_TRUE(endswith(r.fresh(), bytestring({255}))) << "no stop-everything request";
  // the whole built-in demo makes its sounds within about 4400 ticks; a good stretch of it
  g.frames(600);
  EXPECT_EQ(r.fresh(), "") << "requests while muted";
  g.key(0x6D);
  const std::string after = awaitrequests(g, r, 400);
  EXPECT_FALSE(after.empty()) << "nothing after unmuting";
  EXPECT_EQ(after.find(static_cast<char>(255)), std::string::npos);
  EXPECT_EQ(g.quit(), 0);
}

// GROXER_SOUND=off: the game starts no server at all.
TEST(soundgame, offstartsnoserver) {
  startxvfb();
  const std::string lib = recordinglib();
  gamerun g;
  g.env = {"GROXER_LIB=" + lib, "GROXER_SOUND=off"};
  ASSERT_TRUE(g.start()) << g.out() << g.err();
  g.frames(100);
  EXPECT_EQ(g.quit(), 0);
  EXPECT_FALSE(fileexists(lib + "/device")) << "a server was started";
  EXPECT_FALSE(fileexists(lib + "/bytes"));
}

// Unset, the game starts the real server on the default device; where that device is missing
// the player gets at most one line about it, and the game runs on at its own pace.
TEST(soundgame, unsetplaysonthedefaultdeviceatmostoneline) {
  startxvfb();
  gamerun g;
  g.env = {"GROXER_SOUND"};
  ASSERT_TRUE(g.start()) << g.out() << g.err();
  g.frames(60);
  EXPECT_TRUE(g.running());
  EXPECT_EQ(g.quit(), 0);
  const std::string err = g.err();
  EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
