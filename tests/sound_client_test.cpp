// The sound client against fake servers (small shell scripts): the bytes sent for game events,
// where the server is looked for, no process without a device name, and sound turning off for
// good when the server goes away.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "files/files.h"
#include "sound/sound.h"
#include "support/support.h"

namespace {

using clk = std::chrono::steady_clock;

// Records its arguments, then every byte it is sent, until end of input.
const char* recorder =
    "#!/bin/sh\n"
    "d=$(dirname \"$0\")\n"
    "printf '%s\\n' \"$0\" \"$1\" \"$2\" > \"$d/args\"\n"
    "exec cat > \"$d/bytes\"\n";

bool alive(int pid) { return pid > 0 && kill(pid, 0) == 0; }

// Waits up to 5 s for the process to be gone (children are reaped at once: SIGCHLD is ignored).
bool waitgone(int pid) {
  const auto end = clk::now() + std::chrono::seconds(5);
  while (alive(pid) && clk::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return !alive(pid);
}

int openfds() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) n++;
    closedir(d);
  }
  return n;
}

// Sends this process's standard error (and so the forked child's) to a file while it lives.
struct errcapture {
  std::string path = maketempdir() + "/stderr";
  int saved = -1;
  errcapture() {
    fflush(stderr);
    saved = dup(2);
    FILE* f = fopen(path.c_str(), "w");
    dup2(fileno(f), 2);
    fclose(f);
  }
  std::string end() {
    if (saved >= 0) {
      dup2(saved, 2);
      close(saved);
      saved = -1;
    }
    return readfile(path);
  }
  ~errcapture() { end(); }
};

class soundclient : public ::testing::Test {
 protected:
  std::string lib, home, local;

  void SetUp() override {
    filesreset();
    soundreset();
    lib = maketempdir();
    home = maketempdir();
    local = home + "/.groxer";
    ASSERT_EQ(mkdir(local.c_str(), 0700), 0);
    std::snprintf(libname.data(), libname.size(), "%s", lib.c_str());
    std::snprintf(localname.data(), localname.size(), "%s", home.c_str());
    std::snprintf(localdirname.data(), localdirname.size(), "%s", ".groxer");
    setenv("GROXER_SOUND", "wav:/dev/null", 1);
  }
  void TearDown() override {
    const int pid = child;
    if (alive(pid)) kill(pid, SIGKILL);
    soundreset();
    waitgone(pid);
    unsetenv("GROXER_SOUND");
    signal(SIGCHLD, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
  }
  // Starts the client with a server script in dir; waits until the script runs.
  void start(const std::string& dir, const char* script) {
    ASSERT_TRUE(writefile(dir + "/vidideviri", script, 0755));
    init_sound();
    ASSERT_EQ(audioOK, 1);
    ASSERT_GE(soundfd, 0);
    ASSERT_GT(child, 0);
  }
  // Closes the pipe as the game does at exit, and returns what the recorder received.
  std::string finish(const std::string& dir) {
    const int pid = child;
    EXPECT_TRUE(waitfile(dir + "/bytes"));
    soundreset();
    EXPECT_TRUE(waitgone(pid));
    return readfile(dir + "/bytes");
  }
};

struct eventcase {
  const char* name;
  std::function<void()> events;
  std::string sent;
};

// One row per scripted sequence of game events, with the exact bytes the server receives.
TEST_F(soundclient, gameeventssendtheirbytes) {
  const std::vector<eventcase> cases = {
      {"hero falls and lands",
       [] { const int s = makesound(sfall); stopsound(s); }, bytestring({0, 64})},
      {"dig abandoned, then a dig that completes",
       [] { stopsound(makesound(sdig)); makesound(sdig); }, bytestring({1, 65, 1})},
      {"two pick-ups are both sent", [] { makesound(spickup); makesound(spickup); },
       bytestring({2, 2})},
      {"level done: fall and dig stop, then the sound",
       [] { quiet(); makesound(sleveldone); waitsound(); }, bytestring({64, 65, 3})},
      {"death: fall and dig stop, then the sound", [] { quiet(); makesound(sdeath); waitsound(); },
       bytestring({64, 65, 4})},
      {"maybe_play_sound suppresses repeats until completed",
       [] {
         maybe_play_sound(2);
         maybe_play_sound(2);
         maybe_play_sound(3);
         sound_completed(2);
         maybe_play_sound(2);
         maybe_play_sound(18);
       },
       bytestring({2, 3, 2, 18})},
      {"kill_sound and raw requests", [] { kill_sound(); play_sound(200); play_sound(82); },
       bytestring({255, 200, 82})},
      {"muting stops everything once and drops the requests until unmuted",
       [] {
         makesound(sdig);
         mutesound(1);
         makesound(spickup);
         stopsound(sdig);
         quiet();
         kill_sound();
         mutesound(1);
         mutesound(0);
         makesound(sdeath);
       },
       bytestring({1, 255, 4})},
      {"unmuting when not muted sends nothing", [] { mutesound(0); makesound(sfall); },
       bytestring({0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    soundreset();
    const std::string dir = maketempdir();
    std::snprintf(libname.data(), libname.size(), "%s", dir.c_str());
    start(dir, recorder);
    c.events();
    EXPECT_EQ(audioOK, 1);
    EXPECT_EQ(finish(dir), c.sent);
  }
}

TEST_F(soundclient, answersandarguments) {
  start(lib, recorder);
  EXPECT_EQ(makesound(sdeath), sdeath);
  EXPECT_EQ(makesound(sfall), sfall);
  EXPECT_EQ(play_sound(sdig), 0);
  EXPECT_EQ(test_sound(), 1);
  EXPECT_EQ(std::string(unixSoundDev.data()), "wav:/dev/null");
  EXPECT_EQ(finish(lib), bytestring({4, 0, 1}));
  // program path, the local and library directories, the device name
  EXPECT_EQ(readfile(lib + "/args"),
            lib + "/vidideviri\n" + local + "," + lib + "\nwav:/dev/null\n");
}

// Which server is started: the library's own first; the installed one only for a game that
// does not run from its build tree, so a test program never meets what may be installed.
TEST_F(soundclient, findsthelibrarysserverbeforetheinstalledone) {
  const std::string installed = maketempdir() + "/vidideviri";
  const std::string own = lib + "/vidideviri";
  struct servercase {
    const char* what;
    bool inlib, isinstalled, frombuild;
    std::string want;
  };
  const std::vector<servercase> cases = {
      {"the library's, from the build tree", true, true, true, own},
      {"the library's, installed", true, true, false, own},
      {"none in the library, from the build tree: never the installed one", false, true, true, own},
      {"none in the library, installed: the installed one", false, true, false, installed},
      {"nowhere, installed: the library's is named", false, false, false, own},
  };
  for (const servercase& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(own.c_str());
    unlink(installed.c_str());
    ASSERT_TRUE(!c.inlib || writefile(own, recorder, 0755));
    ASSERT_TRUE(!c.isinstalled || writefile(installed, recorder, 0755));
    std::array<char, 256> path{};
    findserver(path.data(), installed.c_str(), c.frombuild);
    EXPECT_EQ(std::string(path.data()), c.want);
  }
  // a library file that cannot run counts as none
  ASSERT_TRUE(writefile(own, recorder, 0644));
  ASSERT_TRUE(writefile(installed, recorder, 0755));
  std::array<char, 256> path{};
  findserver(path.data(), installed.c_str(), false);
  EXPECT_EQ(std::string(path.data()), installed);
}

// Not in the library directory: the server is taken from the local directory, with a message.
TEST_F(soundclient, fallsbacktothelocaldirectory) {
  errcapture err;
  start(local, recorder);
  ASSERT_TRUE(waitfile(local + "/args"));
  const std::string said = err.end();
  makesound(sdig);
  EXPECT_EQ(finish(local), bytestring({1}));
  EXPECT_EQ(said, "Couldn't Execute Sound Server " + lib + "/vidideviri!\n");
  EXPECT_EQ(readfile(local + "/args"),
            local + "/vidideviri\n" + local + "," + lib + "\nwav:/dev/null\n");
}

// Found nowhere: the child ends at once with both messages, and the first request turns
// sound off.
TEST_F(soundclient, serverfoundnowhere) {
  errcapture err;
  init_sound();
  const int pid = child;
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(waitgone(pid));
  const std::string said = err.end();
  makesound(sfall);
  EXPECT_EQ(audioOK, 0);
  EXPECT_EQ(soundfd, -1);
  EXPECT_EQ(said, "Couldn't Execute Sound Server " + lib + "/vidideviri!\n" +
                                "Couldn't Execute Sound Server " + local + "/vidideviri!\n");
}

// Unset, the server is started on the default device.
TEST_F(soundclient, unsetplaysonthedefaultdevice) {
  unsetenv("GROXER_SOUND");
  start(lib, recorder);
  EXPECT_EQ(std::string(unixSoundDev.data()), "default");
  makesound(spickup);
  EXPECT_EQ(finish(lib), bytestring({2}));
  EXPECT_EQ(readfile(lib + "/args"), lib + "/vidideviri\n" + local + "," + lib + "\ndefault\n");
}

// Off (or empty) nothing starts: no process, no pipe, and requests do nothing.
TEST_F(soundclient, offnoprocessnopipe) {
  for (const char* value : {"off", ""}) {
    SCOPED_TRACE(*value ? value : "empty");
    soundreset();
    setenv("GROXER_SOUND", value, 1);
    ASSERT_TRUE(writefile(lib + "/vidideviri", recorder, 0755));
    const int fds = openfds();
    init_sound();
    EXPECT_EQ(audioOK, 0);
    EXPECT_EQ(soundfd, -1);
    EXPECT_EQ(child, 0);
    EXPECT_EQ(openfds(), fds);
    stopsound(makesound(sfall));
    kill_sound();
    quiet();
    mutesound(1);
    mutesound(0);
    EXPECT_EQ(test_sound(), 0);
    EXPECT_EQ(openfds(), fds);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fileexists(lib + "/args")) << "a server was started";
  }
}

// The server ends after its first byte: the next request turns sound off and closes the pipe,
// and nothing more is written.
TEST_F(soundclient, servergonesoundturnsoff) {
  start(lib, "#!/bin/sh\nexec head -c 1 > \"$(dirname \"$0\")/bytes\"\n");
  const int pid = child;
  makesound(sdig);
  ASSERT_TRUE(waitgone(pid));
  const int fds = openfds();
  makesound(spickup);
  EXPECT_EQ(audioOK, 0);
  EXPECT_EQ(soundfd, -1);
  EXPECT_EQ(openfds(), fds - 1);
  makesound(sdeath);
  stopsound(sdig);
  kill_sound();
  EXPECT_EQ(test_sound(), 0);
  EXPECT_EQ(readfile(lib + "/bytes"), bytestring({1}));
}

// A server still running but no longer reading: the write fails (no SIGPIPE ends us), and
// sound turns off.
TEST_F(soundclient, closedinputturnssoundoffwithoutsigpipe) {
  start(lib, "#!/bin/sh\nexec 0<&-\necho closed > \"$(dirname \"$0\")/closed\"\nexec sleep 30\n");
  ASSERT_TRUE(waitfile(lib + "/closed"));
  makesound(sfall);
  EXPECT_EQ(audioOK, 0);
  EXPECT_EQ(soundfd, -1);
  EXPECT_TRUE(alive(child));
}

// A server that has stopped reading never holds up the game: requests beyond what the pipe
// holds are dropped, and sound stays on.
TEST_F(soundclient, stuckserverneverblocks) {
  start(lib, "#!/bin/sh\necho up > \"$(dirname \"$0\")/up\"\nexec sleep 30\n");
  ASSERT_TRUE(waitfile(lib + "/up"));
  alarm(20);  // a blocking write would hang here; the alarm ends the test program instead
  for (int i = 0; i < 200000; i++) makesound(sdig);
  alarm(0);
  EXPECT_EQ(audioOK, 1);
  EXPECT_GE(soundfd, 0);
}

}  // namespace
