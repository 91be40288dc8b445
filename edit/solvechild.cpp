// Level editor: the solver in a child process, so the frame loop never waits for it. The child
// sends a progress record after each depth and the game it found at the end down a pipe; the
// editor reads what has come once a frame, and Escape ends the child.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/grox.h"
#include "edit/edit.h"
#include "edit/editlocal.h"
#include "x/x.h"

namespace {

constexpr uint8_t recstep = 'P', recgame = 'G', recnone = 'N';
constexpr int steplen = 1 + 1 + 2 + 4 + 1;                 // kind, attempt, depth, states, gold
constexpr int gamehead = 1 + 4 + 1 + 4 + 2;                // kind, score, start, ticks, run bytes
constexpr const char* holder = "solver";
constexpr int beam = 400;

pid_t child = -1;
int fd = -1;
std::array<uint8_t, gamehead + moviemax + steplen> inbuf;  // bytes read and not yet taken
int inlen = 0;
grid searched;                 // the grid the child searches
grid foundgrid;                // the grid the found game wins
uint8_t found = 0;             // a game was found for foundgrid
solvegame game;
std::array<char, 80> line;

void put16(uint8_t* p, int v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
void put32(uint8_t* p, int32_t v) {
  for (int k = 0; k < 4; k++) p[k] = uint8_t(uint32_t(v) >> (24 - 8 * k));
}
int get16(const uint8_t* p) { return p[0] << 8 | p[1]; }
int32_t get32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}

// the child's writes: every byte, or the child ends (the editor went away)
void sendall(const uint8_t* p, int n) {
  while (n > 0) {
    const ssize_t put = write(fd, p, size_t(n));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) _exit(3);
    p += put;
    n -= int(put);
  }
}

void sendstep(const solvestep& s, void*) {
  std::array<uint8_t, steplen> r;
  r[0] = recstep;
  r[1] = uint8_t(s.attempt);
  put16(&r[2], s.depth);
  put32(&r[4], s.states);
  r[8] = uint8_t(s.gold > 255 ? 255 : s.gold);
  sendall(r.data(), steplen);
}

[[noreturn]] void runchild(int parent) {
  // the child ends with the game: a search left running would take a core for nothing
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(2);
  for (int k = 3; k < 1024; k++)
    if (k != fd) close(k);   // the window's and the sound server's connections are not its own
  solvewatch w;
  w.each = sendstep;
  solvegame g;
  if (!solvelevel(searched, -1, beam, g, w)) {
    const uint8_t none = recnone;
    sendall(&none, 1);
    _exit(1);
  }
  std::array<uint8_t, gamehead> h;
  h[0] = recgame;
  put32(&h[1], g.score);
  h[5] = uint8_t(g.start);
  put32(&h[6], g.ticks);
  put16(&h[10], g.runlen);
  sendall(h.data(), gamehead);
  sendall(g.runs.data(), g.runlen);
  _exit(0);
}

void endchild() {
  if (child > 0) {
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (fd >= 0) close(fd);
  child = -1;
  fd = -1;
  inlen = 0;
}

// back to editing with a message on the top line
void finish(const char* text) {
  endchild();
  mode = mode4;
  centermsg(text);
}

void stored() {
  std::array<uint8_t, 20> head{};
  const bool has = getresource(2 * clevel - 1, head.data(), int(head.size())) > 0;
  static std::array<uint8_t, moviesize> rec;
  if (!has && clevel >= elowest && clevel <= ehighest && storedas(clevel, foundgrid)) {
    const int len = solverecord(game, holder, rec.data());
    if (putresource(2 * clevel - 1, rec.data(), len) == 0) {
      std::snprintf(line.data(), line.size(), "won in %d ticks, score %ld: stored as its game - h watches",
                    game.ticks, static_cast<long>(game.score));
      return;
    }
  }
  std::snprintf(line.data(), line.size(), "won in %d ticks, score %ld - h watches%s", game.ticks,
                static_cast<long>(game.score), has ? "" : ", w stores it");
}

// What has come down the pipe: the progress line, or the end of the search.
void takebytes() {
  int at = 0;
  while (at < inlen) {
    const uint8_t* p = inbuf.data() + at;
    const int left = inlen - at;
    if (p[0] == recstep) {
      if (left < steplen) break;
      std::snprintf(line.data(), line.size(), "solving: try %d of 6, step %d, %ld ways, gold left %d - esc stops",
                    p[1], get16(p + 2), static_cast<long>(get32(p + 4)), p[8]);
      centermsg(line.data());
      at += steplen;
    } else if (p[0] == recgame) {
      if (left < gamehead || left < gamehead + get16(p + 10)) break;
      game = solvegame{};
      game.score = get32(p + 1);
      game.start = p[5];
      game.ticks = get32(p + 6);
      game.runlen = get16(p + 10) > moviemax - moviehead ? moviemax - moviehead : get16(p + 10);
      std::memcpy(game.runs.data(), p + gamehead, size_t(game.runlen));
      foundgrid = searched;
      found = 1;
      stored();
      finish(line.data());
      return;
    } else {
      finish("the solver found no winning game");
      return;
    }
  }
  std::memmove(inbuf.data(), inbuf.data() + at, size_t(inlen - at));
  inlen -= at;
}

// The solver's screen: the editor as it was, the progress on its top line, Escape stops.
void esolvemode() {
  if (checkdown(ksescape)) {
    finish("solver stopped");
    return;
  }
  const ssize_t got = read(fd, inbuf.data() + inlen, inbuf.size() - size_t(inlen));
  if (got > 0) {
    inlen += int(got);
    takebytes();
  } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
    finish("the solver ended without an answer");
  }
  // the editor's line shows what centermsg put there while editprocess rests
  if (mode == esolvemode && emark) {
    writestring(ewant.data(), 32, 24);
    needtoptext = 1;
    emark = 0;
  }
}

void startsolve() {
  if (const char* bad = checks()) {
    centermsg(bad);
    return;
  }
  if (const char* warn = reachwarning(levelbuff)) {
    centermsg(warn);
    return;
  }
  int p[2];
  if (pipe(p) != 0) {
    centermsg("the solver cannot start");
    return;
  }
  searched = levelbuff;
  const int parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    fd = p[1];
    runchild(parent);
  }
  close(p[1]);
  if (pid < 0) {
    close(p[0]);
    centermsg("the solver cannot start");
    return;
  }
  child = pid;
  fd = p[0];
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  inlen = 0;
  mode = esolvemode;
  centermsg("solving - esc stops");
}

// h: the found game replays on its grid, until its end, its win or Escape.
void ewatchmode() {
  if (checkdown(ksescape) || wonflag || !moviemore()) {
    fadeout();
    endplay();
    eshow();
    return;
  }
  stepbottom();
}

void watch() {
  editlevel = levelbuff;
  fadeout();
  clear();
  // the attempt draws its start from the frame counter: the found game's start, so the level
  // is set up (its flashing gold chosen) as the search had it; then its input replays
  randcount2 = uint8_t(game.start);
  startgame();
  mode = ewatchmode;
  recording = 0;
  moviebytes = solverecord(game, holder, movie.data());
  mpoint = movie.data() + moviehead;
  bestscore = game.score;
  std::snprintf(bestname.data(), bestname.size(), "%s", holder);
  mtflag = 1;
  setbottom("SOLVER'S GAME - ESC RETURNS");
}

}  // namespace

void solvereset() {
  endchild();
  found = 0;
  game = solvegame{};
  line.fill(0);
}

int solvedfor(const grid& g, uint8_t* rec) {
  if (!found || g != foundgrid) return 0;
  return solverecord(game, holder, rec);
}

void solvekeys() {
  if (checkdown(ekeys)) {
    startsolve();
  } else if (checkdown(ekeyh)) {
    if (!found) centermsg("no game found yet: s asks the solver");
    else if (levelbuff != foundgrid) centermsg("the level changed since the solver's game: s again");
    else watch();
  }
}
