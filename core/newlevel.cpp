// New levels in the game: the chooser's NEW LEVEL row has one made by the generator in a child
// process, read back through a pipe without ever stopping the frame, played from memory, and
// kept among the player's own levels (with its name, hint and a winning game) once won.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/grox.h"
#include "core/groxlocal.h"
#include "tools/groxgen/groxgen.h"
#include "tools/groxtool/levtext.h"
#include "sound/sound.h"
#include "x/x.h"

namespace {

// what the child writes: ok byte, level record, movie length (2 bytes, low first), movie,
// name length, name, hint length, hint; or 0 and the reason as text
constexpr int answermax = 1 + levelrecsize + 2 + moviemax + 1 + 48 + 1 + 160;
std::array<uint8_t, answermax> answer{};
int answerlen = 0;
pid_t maker = -1;             // the child making the level; -1 none
int pipefd = -1;
uint32_t madecount = 0;        // levels asked for so far: with randcount2, the seed

// the level made and not yet won
uint8_t havelevel = 0;
int levelat = 0;                // the number it plays under and is kept at when won
std::array<uint8_t, levelrecsize> levelrec{};
std::array<uint8_t, moviemax> levelmovie{};
int levelmovielen = 0;
levelname levelnames;

// The child: the generation, its answer through fd, and nothing else of the game.
[[noreturn]] void childwork(int fd, int d, uint32_t seed) {
  // its own group, so that a cancel ends the searches' children too; and they are waited for
  setpgid(0, 0);
  signal(SIGCHLD, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
  xdetach();         // the searches play the rules, which would draw on the parent's window
  soundmuted = 1;    // and would be heard
  std::vector<grid> like;
  for (int n = 0; n <= maxlevel; n++) {
    if (!library[static_cast<size_t>(n)].there) continue;
    loadlevel(n);
    like.push_back(levelbuff);
  }
  generated out;
  std::string why;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> rec(levelrecsize);
  std::vector<uint8_t> mv;
  if (generatelevel(d, seed, like, machinecores(), out, why)) {
    movietext m;
    m.score = out.movie.total;
    m.holder = "groxer generator";
    m.start = out.start;
    m.runs = out.movie.runs;
    mv = movierecord(m);
  }
  if (!mv.empty() && static_cast<int>(mv.size()) <= moviemax) {
    packlevel(out.g, rec.data());
    const std::string name = out.name.substr(0, 48), hint = out.hint.substr(0, 160);
    bytes.push_back(1);
    bytes.insert(bytes.end(), rec.begin(), rec.end());
    bytes.push_back(static_cast<uint8_t>(mv.size() & 0xFF));
    bytes.push_back(static_cast<uint8_t>(mv.size() >> 8));
    bytes.insert(bytes.end(), mv.begin(), mv.end());
    bytes.push_back(static_cast<uint8_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(static_cast<uint8_t>(hint.size()));
    bytes.insert(bytes.end(), hint.begin(), hint.end());
  } else {
    if (why.empty()) why = "its winning game is too long";
    bytes.push_back(0);
    bytes.insert(bytes.end(), why.begin(), why.end());
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  _exit(0);
}

void endchild() {
  if (pipefd >= 0) close(pipefd);
  pipefd = -1;
  if (maker > 0) {
    kill(-maker, SIGKILL);
    kill(maker, SIGKILL);
    while (waitpid(maker, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  maker = -1;
}

// The answer read whole: the level kept in memory, or why not in why.
bool takeanswer(char* why, int size) {
  std::snprintf(why, static_cast<size_t>(size), "THE GENERATOR STOPPED");
  if (answerlen < 1) return false;
  if (answer[0] != 1) {
    std::snprintf(why, static_cast<size_t>(size), "NO LEVEL: %.*s", answerlen - 1,
                  reinterpret_cast<const char*>(answer.data() + 1));
    for (char* p = why; *p; p++)
      if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    return false;
  }
  int at = 1;
  auto need = [&](int n) { return at + n <= answerlen; };
  if (!need(levelrecsize + 2)) return false;
  std::memcpy(levelrec.data(), answer.data() + at, levelrecsize);
  at += levelrecsize;
  const int mlen = answer[static_cast<size_t>(at)] | answer[static_cast<size_t>(at + 1)] << 8;
  at += 2;
  if (mlen > moviemax || !need(mlen + 1)) return false;
  std::memcpy(levelmovie.data(), answer.data() + at, static_cast<size_t>(mlen));
  levelmovielen = mlen;
  at += mlen;
  levelnames = levelname{};
  const int nlen = answer[static_cast<size_t>(at++)];
  if (nlen > 48 || !need(nlen + 1)) return false;
  std::memcpy(levelnames.name.data(), answer.data() + at, static_cast<size_t>(nlen));
  at += nlen;
  const int hlen = answer[static_cast<size_t>(at++)];
  if (hlen > 160 || !need(hlen)) return false;
  std::memcpy(levelnames.hint.data(), answer.data() + at, static_cast<size_t>(hlen));
  return true;
}

// The first number from first that holds no level record.
int freefrom(int first) {
  std::array<uint8_t, levelrecsize> rec{};
  for (int n = first < 1 ? 1 : first; n <= maxlevel; n++)
    if (getresource(2 * n - 2, rec.data(), levelrecsize) != levelrecsize) return n;
  return 0;
}

}  // namespace

int newlevelnumber() {
  int last = 0;   // the library ends with its last set
  for (int s = 0; s < setcount; s++) last = std::max(last, levelsets[static_cast<size_t>(s)].last);
  return freefrom(last + 1);
}

bool newlevelstart(int d, char* why, int size) {
  newlevelcancel();
  const int at = newlevelnumber();
  if (!at) {
    std::snprintf(why, static_cast<size_t>(size), "NO FREE LEVEL NUMBER LEFT");
    return false;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    std::snprintf(why, static_cast<size_t>(size), "CANNOT START THE GENERATOR: %s", std::strerror(errno));
    return false;
  }
  const uint32_t seed = (static_cast<uint32_t>(randcount2) << 16 ^ madecount * 2654435761u) | 1u;
  madecount++;
  const pid_t p = fork();
  if (p < 0) {
    close(fds[0]);
    close(fds[1]);
    std::snprintf(why, static_cast<size_t>(size), "CANNOT START THE GENERATOR: %s", std::strerror(errno));
    return false;
  }
  if (p == 0) {
    close(fds[0]);
    childwork(fds[1], d, seed);
  }
  setpgid(p, p);
  close(fds[1]);
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  maker = p;
  pipefd = fds[0];
  answerlen = 0;
  levelat = at;
  return true;
}

int newlevelpoll(char* why, int size) {
  if (pipefd < 0) return -1;
  for (;;) {
    uint8_t scrap[256];
    uint8_t* to = answerlen < answermax ? answer.data() + answerlen : scrap;
    const size_t room = answerlen < answermax ? static_cast<size_t>(answermax - answerlen) : sizeof scrap;
    const ssize_t r = read(pipefd, to, room);
    if (r > 0) {
      if (to != scrap) answerlen += static_cast<int>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    break;   // the end: the child has written all it will
  }
  close(pipefd);
  pipefd = -1;
  while (waitpid(maker, nullptr, 0) < 0 && errno == EINTR) {
  }
  maker = -1;
  havelevel = takeanswer(why, size);
  return havelevel ? 1 : -1;
}

void newlevelcancel() { endchild(); }

const uint8_t* newlevelgame(int& len) {
  len = havelevel ? levelmovielen : 0;
  return levelmovie.data();
}

bool newlevelrunning() { return pipefd >= 0; }

void newlevelplay() {
  levelbuff.fill(cborder);
  unpacklevel(levelrec.data(), levelbuff);
  clevel = levelat;
}

bool newlevelplaying() {
  if (!havelevel || clevel != levelat) return false;
  std::array<uint8_t, levelrecsize> rec{};
  packlevel(levelback, rec.data());
  return rec == levelrec;
}

bool levelthere(int n) {
  std::array<uint8_t, levelrecsize> rec{};
  return n >= 1 && getresource(2 * n - 2, rec.data(), levelrecsize) == levelrecsize;
}

int keepnewlevel(bool withmovie) {
  if (!newlevelplaying()) return 0;
  filelock l;
  if (lockopen(l, resourcename.data()) != 0) return -1;
  // decided under the lock: another program may have taken the number meanwhile
  int at = levelthere(levelat) ? freefrom(levelat) : levelat;
  if (!at) {
    lockclose(l);
    return -1;
  }
  const resedit edits[] = {{2 * at - 2, levelrec.data(), levelrecsize}, {2 * at - 1, levelmovie.data(), levelmovielen}};
  const int r = putresourcesheld(l, edits, withmovie ? 2 : 1);
  lockclose(l);
  if (r != 0) return -1;
  levelnames.level = at;
  levelnames.sum = levelsum(levelrec.data());
  putlevelname(levelnames);   // a name that cannot be written leaves the level nameless
  havelevel = 0;
  clevel = at;
  return at;
}

void newlevelreset() {
  endchild();
  answer.fill(0);
  answerlen = 0;
  madecount = 0;
  havelevel = 0;
  levelat = 0;
  levelrec.fill(0);
  levelmovie.fill(0);
  levelmovielen = 0;
  levelnames = levelname{};
}
