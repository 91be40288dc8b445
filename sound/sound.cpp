// Sound client: starts the sound server, watches that it lives, and sends it one-byte requests.
#include "sound/sound.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/files.h"

std::array<char, 256> unixSoundDev{};
int audioOK = 1;
int soundfd = -1;
int child = 0;
std::array<uint8_t, 19> sound_flags{};
int soundmuted = 0;

namespace {

constexpr const char* servername = "vidideviri";
#ifndef GROXER_INSTALL_HELPER
#define GROXER_INSTALL_HELPER "/usr/local/lib/games/groxer"
#endif
constexpr const char* installedserver = GROXER_INSTALL_HELPER "/vidideviri";
constexpr int stopall = 255;
constexpr int stopbase = 64;
constexpr const char* defaultdevice = "default";

// Sound is off for good: the server is gone or cannot be reached.
void soundoff() {
  audioOK = 0;
  if (soundfd >= 0) close(soundfd);
  soundfd = -1;
}

// Writes one request without ever blocking the game. A full pipe (a server that has stopped
// reading) drops the request; any other failure means the server is gone.
void sendbyte(int request) {
  const uint8_t b = static_cast<uint8_t>(request);
  for (;;) {
    if (write(soundfd, &b, 1) == 1) return;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) soundoff();
    return;
  }
}

void tellfailed(const char* path) {
  char msg[300];
  const int n = std::snprintf(msg, sizeof msg, "Couldn't Execute Sound Server %s!\n", path);
  if (n > 0) {
    const ssize_t r = write(2, msg, std::strlen(msg));
    (void)r;  // nothing more to do if even standard error is gone
  }
}

// The forked child: becomes the server, tried from the library directory, then the local one.
[[noreturn]] void runserver(int readfd, char* path, const char* second, char** argv) {
  signal(SIGPIPE, SIG_DFL);
  signal(SIGCHLD, SIG_DFL);
  if (readfd != 0) {
    dup2(readfd, 0);
    close(readfd);
  }
  execvp(path, argv);
  tellfailed(path);
  // argv[0] is this same buffer, so the program name follows the new path
  std::snprintf(path, 256, "%s", second);
  execvp(path, argv);
  tellfailed(path);
  _exit(0);
}

}  // namespace

void findserver(char* dst, const char* installed, bool frombuild) {
  if (std::snprintf(dst, 256, "%s/%s", libname.data(), servername) >= 256) dst[0] = 0;
  // an installed game keeps its server with the other programs, not with the data; a game
  // run from its build tree has its own beside the build's data and never takes that one
  if (!frombuild && access(dst, X_OK) != 0 && access(installed, X_OK) == 0)
    std::snprintf(dst, 256, "%s", installed);
}

void init_sound() {
  // the server leaves no zombie, so the liveness probe sees it gone as soon as it ends
  signal(SIGCHLD, SIG_IGN);
  // sound is on unless asked off: unset plays on the default ALSA device
  const char* dev = getenv("GROXER_SOUND");
  std::snprintf(unixSoundDev.data(), unixSoundDev.size(), "%s", dev ? dev : defaultdevice);
  if (unixSoundDev[0] == 0 || std::strcmp(unixSoundDev.data(), "off") == 0) {
    unixSoundDev[0] = 0;
    audioOK = 0;
    return;
  }
  // a dead server must turn sound off, not end the game through SIGPIPE
  signal(SIGPIPE, SIG_IGN);

  // everything the child needs is built before the fork
  static char path[256];
  static char second[256];
  static char dirs[800];
  findserver(path, installedserver, inbuildtree());
  if (std::snprintf(second, sizeof second, "%s/%s/%s", localname.data(), localdirname.data(),
                    servername) >= 256)
    second[0] = 0;  // a path cut short could name another program: try none instead
  if (std::snprintf(dirs, sizeof dirs, "%s/%s,%s", localname.data(), localdirname.data(),
                    libname.data()) < 0)
    dirs[0] = 0;
  char* argv[] = {path, dirs, unixSoundDev.data(), nullptr};

  int fds[2];
  if (pipe(fds) != 0) {
    audioOK = 0;
    return;
  }
  // keep the write end out of the server and of any other program the game might start
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    audioOK = 0;
    return;
  }
  if (pid == 0) {
    close(fds[1]);
    runserver(fds[0], path, second, argv);
  }
  close(fds[0]);
  soundfd = fds[1];
  child = pid;
  // never block on a slow server
  fcntl(soundfd, F_SETFL, fcntl(soundfd, F_GETFL) | O_NONBLOCK);
  audioOK = 1;
  sound_flags.fill(0);
}

int test_sound() {
  if (audioOK && (child <= 0 || kill(child, 0) != 0)) soundoff();
  return audioOK;
}

int play_sound(int request) {
  if (!soundmuted && test_sound()) sendbyte(request);
  return 0;
}

void maybe_play_sound(int n) {
  if (n < 0 || n >= static_cast<int>(sound_flags.size())) return;
  if (sound_flags[n] & 1) return;
  sound_flags[n] |= 1;
  play_sound(n);
}

void sound_completed(int n) {
  if (n < 0 || n >= static_cast<int>(sound_flags.size())) return;
  sound_flags[n] &= ~1;
}

void kill_sound() { play_sound(stopall); }

void mutesound(int on) {
  if (on && !soundmuted) kill_sound();
  soundmuted = on ? 1 : 0;
}

int makesound(int n) {
  play_sound(n);
  return n;
}

void stopsound(int n) { play_sound(n + stopbase); }

// The sounds that last as long as the hero's motion stop; the short ones play out, so the
// level-done sound survives the end of play that follows it.
void quiet() {
  stopsound(sfall);
  stopsound(sdig);
}

// The game never waits for a sound: the server plays it out on its own while the game goes on.
void waitsound() {}

void soundreset() {
  if (soundfd >= 0) close(soundfd);
  soundfd = -1;
  child = 0;
  audioOK = 1;
  unixSoundDev.fill(0);
  sound_flags.fill(0);
  soundmuted = 0;
}
