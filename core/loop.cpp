// The frame loop, the timer thread that paces it, and the core globals they share.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "anim/anim.h"
#include "core/grox.h"
#include "core/groxlocal.h"
#include "edit/edit.h"
#include "x/x.h"

int ilevel = 1;
int clevel = 0;
std::array<char, 20> playername;
std::atomic<uint32_t> itimerflag{0};
std::atomic<int> killme{0};
void (*mode)() = nullptr;
uint8_t randcount2 = 0;
int mbuttons = 0, mbuttons2 = 0;
int xpos = 0, ypos = 0, curx = 0, cury = 0;
std::array<char, 1024> temp;

namespace {

using tickclock = std::chrono::steady_clock;
constexpr int normalrate = 32;   // ticks per second
constexpr int maxtestspeed = 16;

// the tick rate the frame loop asks of the timer thread, which reads it at every tick
std::atomic<int> pace{normalrate};

// GROXER_TESTSPEED=N (2 to 16) runs the clock N times as fast: tests that count the game's own
// ticks then wait fewer seconds for them; the rules see the same ticks either way
int testspeedfromenv() {
  const char* s = getenv("GROXER_TESTSPEED");
  const int n = s ? atoi(s) : 1;
  return n > 1 && n <= maxtestspeed ? n : 1;
}

// for the statistics line: ticks given, frames run, times of the first and the latest tick
std::atomic<long> tickcount{0};
std::atomic<long> framecount{0};
std::atomic<int64_t> firsttickns{0}, lasttickns{0};

int64_t nowns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             tickclock::now().time_since_epoch())
      .count();
}

// The kernel sleeps on the flag's own word: one call to wait and one to wake, with no
// spinning or yielding before the sleep (as a library wait would do)
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
              std::atomic<uint32_t>::is_always_lock_free);
uint32_t* flagword() { return reinterpret_cast<uint32_t*>(&itimerflag); }
void flagwake(int n) {
  syscall(SYS_futex, flagword(), FUTEX_WAKE_PRIVATE, n, nullptr, nullptr, 0);
}

// Alt-X with editor work unsaved asks once: a second Alt-X while the question stands quits
constexpr const char* quitwarntext = "UNSAVED WORK - ALT-X AGAIN QUITS";
constexpr const char* quitwarnedit = "unsaved work - alt-x again quits";   // the editor's style
int quitwarning = 0;   // frames the question still stands

// a best game still waiting for the library's lock is work a quit would lose too
bool unsavedwork() { return eunsaved || unsavedsets() || storepending(); }

// the question on the line of the activity on screen; it stands as long as that line's message
int warnquit() {
  if (mode == mode4) {
    centermsg(quitwarnedit);
    return emsgframes;
  }
  if (mode == mode2) {
    animquitwarn();
    return saytime;
  }
  notebottom(quitwarntext, askframes);
  return askframes;
}

// the status band copies reach past the right edge on purpose; copies clip them
constexpr int textbandx = 32, textbandw = 864, textbandh = 12;
constexpr int toptexty = 24, bottomtexty = 444;

}  // namespace

void corereset() {
  ilevel = 1;
  clevel = 0;
  playername.fill(0);
  itimerflag.store(0);
  killme.store(0);
  mode = nullptr;
  randcount2 = 0;
  mbuttons = mbuttons2 = 0;
  xpos = ypos = curx = cury = 0;
  temp.fill(0);
  pace.store(normalrate);
  tickcount.store(0);
  framecount.store(0);
  firsttickns.store(0);
  lasttickns.store(0);
  quitwarning = 0;
  statusreset();
  flowreset();
  menureset();
  libraryreset();
  chooserreset();
  leavereset();
  rewindreset();
}

void setpace(int rate) { pace.store(rate > 0 ? rate : normalrate, std::memory_order_relaxed); }

int pacerate() { return pace.load(std::memory_order_relaxed); }

void itimerthread() {
  const int faster = testspeedfromenv();
  // absolute deadlines: the period does not drift with the time each wake-up takes
  auto deadline = tickclock::now();
  while (!killme.load()) {
    // a change of pace takes effect from the next tick on
    const auto period = std::chrono::nanoseconds(1000000000 / (pacerate() * faster));
    deadline += period;
    std::this_thread::sleep_until(deadline);
    // after a stall (suspend, overload) start afresh: lost ticks are not made up
    const auto now = tickclock::now();
    if (now - deadline > period) deadline = now;
    itimerflag.store(1);
    flagwake(1);
    const int64_t t = nowns();
    if (tickcount.fetch_add(1, std::memory_order_relaxed) == 0) firsttickns.store(t);
    lasttickns.store(t);
  }
}

void killithread() {
  killme.store(1);
  // wake a main thread that might be waiting for a tick that will never come
  itimerflag.store(1);
  flagwake(INT32_MAX);
}

void waittick() {
  xidle();
  // blocks in the kernel until the timer has set the flag (the call returns at once when it
  // is set already); many ticks merge into one
  while (itimerflag.load() == 0)
    syscall(SYS_futex, flagword(), FUTEX_WAIT_PRIVATE, 0u, nullptr, nullptr, 0);
  itimerflag.store(0);
}

void corestats() {
  const long ticks = tickcount.load(), frames = framecount.load();
  const double span = static_cast<double>(lasttickns.load() - firsttickns.load()) / 1e9;
  const double rate = ticks > 1 && span > 0 ? static_cast<double>(ticks - 1) / span : 0.0;
  fprintf(stderr, "groxer: %ld ticks, %ld frames, %.3f s, %.3f ticks/s\n", ticks, frames, span,
          rate);
}

bool altxdown() { return checkpressed(ksaltl) && checkdown(ksx); }

void aftermovement() {
  dodiggings();
  dectime();
  if (mtflag) maketext();
}

void playtick() {
  movement();
  aftermovement();
  fixtext();
}

void copyframe() {
  if (needwhole) {
    dropmarks();
    needwhole = 0;
    copyup();
  } else {
    domarks();
    if (needtoptext) {
      needtoptext = 0;
      copyupxysize(textbandx, toptexty, textbandw, textbandh);
    }
    if (needbottomtext) {
      needbottomtext = 0;
      copyupxysize(textbandx, bottomtexty, textbandw, textbandh);
    }
  }
  // sent, not waited for: the next frame's tick wait paces the server, and a full socket
  // holds the program back should the server fall behind
  xflush();
}

int iterate() {
  waittick();
  randcount2++;
  framecount.fetch_add(1, std::memory_order_relaxed);

  int paused = 0;
  int askedpaused = 0;   // the question stands over the pause line
  for (;;) {
    itimerflag.store(0);
    scaninput();
    // the question lapses only while it is on screen, not while the pause line covers it
    if (quitwarning > 0 && (!paused || askedpaused)) {
      if (paused) stepbottom();   // its message counts down with it
      if (--quitwarning == 0) {
        if (notestands(quitwarntext)) notebottom("", 0);
        if (paused) {
          askedpaused = 0;
          pauseline(1);
          copyframe();
        }
      }
    }
    // the window manager's close button asks as Alt-X does
    if (altxdown() || closeasked()) {
      if (quitwarning > 0 || !unsavedwork()) return 1;
      quitwarning = warnquit();
      // the question ends the frame: nothing else of it happens (no mirror, no dig)
      if (!paused) return 0;
      askedpaused = 1;
      drawbottom();
      copyframe();
    }
    if (checkdown(ksf11)) togglefullscreen();  // in every mode, paused too
    if (pausedown() && playing) {
      paused = !paused;
      askedpaused = 0;
      // the line below the playfield says so at once, and reads as before when play goes on
      pauseline(paused);
      if (paused) copyframe();
    }
    if (!paused) break;
    waittick();
  }

  mbuttons2 = (checkbuttondown(1) ? 1 : 0) | (checkbuttondown(3) ? 2 : 0);
  // a click whose press and release fall in one frame counts as held for that frame, so the
  // editors paint a quick tap as they paint a slow one
  mbuttons = (checkbutton(1) ? 1 : 0) | (checkbutton(3) ? 2 : 0) | mbuttons2;
  const int mx = getmousex(), my = getmousey();
  xpos = mx < 0 ? 0 : mx > winw - 1 ? winw - 1 : mx;
  ypos = my < 0 ? 0 : my > winh - 1 ? winh - 1 : my;
  curx = xpos;
  cury = ypos;

  restoresprites();
  animprocess();
  editprocess();
  if (playing) playtick();

  changesprites();
  storesprites();
  drawsprites();

  copyframe();
  rewindframe();

  if (mode) mode();
  speedframe();

  // Print is what the key marked Print/SysRq gives without Alt; Sys_Req only with it
  if (checkdown(kssysreq) || checkdown(ksprint)) capturescreen();
  return 0;
}
