// The sound server vidideviri: what it writes to a WAV device for timed request sequences, and
// that it keeps reading and ends at end of input whatever the device.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/support.h"

namespace {

const std::string server = GROXER_BUILD_LIB "/vidideviri";
constexpr int rate = 44100;
constexpr int eofbyte = -1;

using clk = std::chrono::steady_clock;

struct running {
  pid_t pid = -1;
  int fd = -1;       // write end of its standard input
  std::string errpath;
};

// Starts the server with the given device, its standard input a pipe, standard error a file.
running spawn(const std::string& device) {
  running r;
  r.errpath = maketempdir() + "/stderr";
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return r;  // no other server inherits this one's input
  const std::string dirs = "/nonexistent/.groxer,/nonexistent";
  r.pid = fork();
  if (r.pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(fds[0], 0);
    close(fds[0]);
    close(fds[1]);
    const int err = open(r.errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    execl(server.c_str(), server.c_str(), dirs.c_str(), device.c_str(), nullptr);
    _exit(127);
  }
  close(fds[0]);
  r.fd = fds[1];
  return r;
}

// Waits up to ms for the process to end; its exit status, or -1 when it is still running.
int waitexit(pid_t pid, int ms) {
  const auto end = clk::now() + std::chrono::milliseconds(ms);
  int st = 0;
  for (;;) {
    if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    if (clk::now() > end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A server that did not end by itself (the test has failed already).
void endserver(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

uint32_t le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}
uint32_t le16(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8);
}

// The samples of a WAV file the server wrote, after checking its header against the file.
std::vector<int16_t> readwav(const std::string& path) {
  const std::string s = readfile(path);
  std::vector<int16_t> v;
  EXPECT_GE(s.size(), 44u) << path;
  if (s.size() < 44) return v;
  EXPECT_EQ(s.substr(0, 4), "RIFF");
  EXPECT_EQ(s.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(s.substr(36, 4), "data");
  EXPECT_EQ(le32(s, 4), s.size() - 8);
  EXPECT_EQ(le32(s, 16), 16u);
  EXPECT_EQ(le16(s, 20), 1u);             // PCM
  EXPECT_EQ(le16(s, 22), 1u);             // mono
  EXPECT_EQ(le32(s, 24), uint32_t{rate});
  EXPECT_EQ(le32(s, 28), uint32_t{rate * 2});
  EXPECT_EQ(le16(s, 32), 2u);
  EXPECT_EQ(le16(s, 34), 16u);
  EXPECT_EQ(le32(s, 40), s.size() - 44);
  for (size_t i = 44; i + 1 < s.size(); i += 2) v.push_back(static_cast<int16_t>(le16(s, i)));
  return v;
}

// RMS (full scale 1) of the samples from ms a to ms b.
double rms(const std::vector<int16_t>& w, int a, int b) {
  const size_t from = static_cast<size_t>(a) * rate / 1000;
  const size_t to = std::min(w.size(), static_cast<size_t>(b) * rate / 1000);
  if (to <= from) return 0;
  double sum = 0;
  for (size_t i = from; i < to; i++) sum += static_cast<double>(w[i]) * w[i];
  return std::sqrt(sum / static_cast<double>(to - from)) / 32768.0;
}

// The loudest 10 ms window between ms a and b.
double peakwindow(const std::vector<int16_t>& w, int a, int b) {
  double m = 0;
  for (int t = a; t + 10 <= b; t += 10) m = std::max(m, rms(w, t, t + 10));
  return m;
}

constexpr double loud = 0.02;    // an effect playing
constexpr double silent = 0.001;  // nothing playing (a stop leaves true zeros)

struct step {
  int ms;
  int byte;                       // eofbyte closes the input
};
struct stretch {
  int from, to;
  bool isloud;                    // loud: RMS over the stretch; silent: every 10 ms window
};
struct row {
  const char* name;
  std::vector<step> steps;
  std::vector<stretch> expect;
};

// Effect lengths, about: fall 3 s, dig 0.4 s, pick-up 0.22 s, level done 0.85 s, death 1.35 s.
const std::vector<row> rows = {
    {"fall plays long and ends by itself", {{200, 0}, {3600, eofbyte}},
     {{0, 170, false}, {230, 1500, true}, {1500, 2700, true}, {3300, 3600, false}}},
    {"dig", {{200, 1}, {1000, eofbyte}}, {{0, 170, false}, {230, 420, true}, {700, 1000, false}}},
    {"pick-up", {{200, 2}, {800, eofbyte}}, {{0, 170, false}, {230, 330, true}, {500, 800, false}}},
    {"level done", {{200, 3}, {1400, eofbyte}},
     {{0, 170, false}, {230, 700, true}, {1150, 1400, false}}},
    {"death", {{200, 4}, {1900, eofbyte}},
     {{0, 170, false}, {230, 1000, true}, {1650, 1900, false}}},
    {"stopping the fall ends it", {{100, 0}, {600, 64}, {1500, eofbyte}},
     {{130, 570, true}, {660, 1500, false}}},
    {"stopping a dig at once", {{100, 1}, {150, 65}, {800, eofbyte}},
     {{0, 90, false}, {210, 800, false}}},
    {"255 silences everything", {{100, 0}, {100, 3}, {100, 4}, {400, 255}, {1200, eofbyte}},
     {{130, 370, true}, {460, 1200, false}}},
    {"a stop leaves the other sounds playing", {{100, 0}, {100, 4}, {300, 64}, {1800, eofbyte}},
     {{130, 270, true}, {360, 900, true}, {1600, 1800, false}}},
    {"a pick-up mixes into the fall", {{100, 0}, {500, 2}, {1300, eofbyte}},
     {{130, 470, true}, {800, 1300, true}}},
    {"a repeated start restarts the sound", {{100, 2}, {250, 2}, {800, eofbyte}},
     {{360, 420, true}, {560, 800, false}}},
    {"unknown numbers and idle stops make no sound",
     {{100, 5}, {100, 18}, {100, 63}, {100, 64}, {100, 69}, {100, 200}, {100, 254}, {700, eofbyte}},
     {{0, 700, false}}},
    {"no requests at all", {{500, eofbyte}}, {{0, 500, false}}},
};

// Each row's server runs at the same time as the others, so the table takes as long as its
// longest row.
TEST(soundserver, wavfollowstherequests) {
  ASSERT_TRUE(fileexists(server)) << server;
  struct live {
    running r;
    std::string wav;
    clk::time_point t0;
    size_t next = 0;
    int eofms = 0;
    int status = -2;
  };
  std::vector<live> all(rows.size());
  const std::string dir = maketempdir();
  for (size_t i = 0; i < rows.size(); i++) {
    all[i].wav = dir + "/" + std::to_string(i) + ".wav";
    all[i].r = spawn("wav:" + all[i].wav);
    ASSERT_GT(all[i].r.pid, 0);
  }
  // each row's clock starts when its server has created the file, as the server's own does
  for (auto& l : all) {
    const auto end = clk::now() + std::chrono::seconds(10);
    while (!fileexists(l.wav) && clk::now() < end)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_TRUE(fileexists(l.wav)) << readfile(l.r.errpath);
    l.t0 = clk::now();
  }
  for (bool busy = true; busy;) {
    busy = false;
    for (size_t i = 0; i < rows.size(); i++) {
      live& l = all[i];
      const auto& steps = rows[i].steps;
      while (l.next < steps.size() && clk::now() >= l.t0 + std::chrono::milliseconds(steps[l.next].ms)) {
        const step& s = steps[l.next++];
        if (s.byte == eofbyte) {
          close(l.r.fd);
          l.eofms = s.ms;
        } else {
          const uint8_t b = static_cast<uint8_t>(s.byte);
          ASSERT_EQ(write(l.r.fd, &b, 1), 1);
        }
      }
      busy = busy || l.next < steps.size();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  for (auto& l : all) l.status = waitexit(l.r.pid, 3000);

  for (size_t i = 0; i < rows.size(); i++) {
    SCOPED_TRACE(rows[i].name);
    live& l = all[i];
    EXPECT_EQ(l.status, 0) << "the server did not end at end of input";
    if (l.status == -1) endserver(l.r.pid);
    const auto w = readwav(l.wav);
    const double lenms = 1000.0 * static_cast<double>(w.size()) / rate;
    EXPECT_NEAR(lenms, l.eofms, 80) << "the WAV's timeline follows the clock up to the end";
    for (const auto& e : rows[i].expect) {
      if (e.isloud)
        EXPECT_GT(rms(w, e.from, e.to), loud) << "loud from " << e.from << " to " << e.to;
      else
        EXPECT_LT(peakwindow(w, e.from, e.to), silent) << "silent from " << e.from << " to " << e.to;
    }
  }
}

// Two sounds at once are mixed: neither replaces the other, their powers add.
TEST(soundserver, soundsaremixed) {
  const std::string dir = maketempdir();
  const std::vector<std::vector<int>> sets = {{0}, {4}, {0, 4}};
  std::vector<running> rs;
  for (size_t i = 0; i < sets.size(); i++) rs.push_back(spawn("wav:" + dir + "/" + std::to_string(i)));
  for (size_t i = 0; i < sets.size(); i++) {
    const std::string wav = dir + "/" + std::to_string(i);
    while (!fileexists(wav)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    for (int b : sets[i]) {
      const uint8_t c = static_cast<uint8_t>(b);
      ASSERT_EQ(write(rs[i].fd, &c, 1), 1);
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::vector<double> level;
  for (size_t i = 0; i < sets.size(); i++) {
    close(rs[i].fd);
    EXPECT_EQ(waitexit(rs[i].pid, 3000), 0);
    level.push_back(rms(readwav(dir + "/" + std::to_string(i)), 50, 450));
  }
  EXPECT_GT(level[0], loud);
  EXPECT_GT(level[1], loud);
  // different pitches add up in power: the sum of the squares, give or take a little
  const double power = level[0] * level[0] + level[1] * level[1];
  EXPECT_NEAR(level[2] * level[2], power, 0.2 * power);
}

// Whatever the device, the server reads every request (the pipe never fills up and holds up
// the game) and ends at end of input with status 0.
TEST(soundserver, anydevicekeepsreadingandendsateof) {
  const std::vector<std::string> devices = {"", "nosuchalsadevice", "wav:/nonexistent/dir/x.wav",
                                            "null"};
  for (const auto& dev : devices) {
    SCOPED_TRACE("device \"" + dev + "\"");
    running r = spawn(dev);
    ASSERT_GT(r.pid, 0);
    // four times a pipe's buffer: only a reading server lets all of it through
    std::string reqs;
    for (int i = 0; i < 256 * 1024; i++) reqs.push_back(static_cast<char>(i % 5 == 4 ? 255 : i % 5));
    size_t done = 0;
    const auto end = clk::now() + std::chrono::seconds(20);
    fcntl(r.fd, F_SETFL, O_NONBLOCK);
    while (done < reqs.size() && clk::now() < end) {
      const ssize_t n = write(r.fd, reqs.data() + done, reqs.size() - done);
      if (n > 0)
        done += static_cast<size_t>(n);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(done, reqs.size()) << "the server stopped reading its requests";
    close(r.fd);
    const int st = waitexit(r.pid, 3000);
    EXPECT_EQ(st, 0);
    if (st == -1) endserver(r.pid);
    if (dev == "nosuchalsadevice" || dev.rfind("wav:", 0) == 0) {
      EXPECT_NE(readfile(r.errpath).find("vidideviri: cannot"), std::string::npos)
          << readfile(r.errpath);
    }
  }
}

// A server told to end by a signal still leaves a complete WAV file behind.
TEST(soundserver, terminatedserverfinishesthewav) {
  const std::string wav = maketempdir() + "/t.wav";
  running r = spawn("wav:" + wav);
  while (!fileexists(wav)) std::this_thread::sleep_for(std::chrono::microseconds(200));
  const uint8_t b = 3;
  ASSERT_EQ(write(r.fd, &b, 1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(r.pid, SIGTERM);
  EXPECT_EQ(waitexit(r.pid, 3000), 0);
  close(r.fd);
  const auto w = readwav(wav);
  EXPECT_NEAR(1000.0 * static_cast<double>(w.size()) / rate, 300, 80);
  EXPECT_GT(rms(w, 20, 280), loud);
}

}  // namespace
