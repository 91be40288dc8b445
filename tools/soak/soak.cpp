// groxsoak: play every level of a resource file headless with random input, many ticks
// each, checking that nothing crashes and that memory does not grow; reports ticks per second.
//   groxsoak [--ticks N] [levels.gxl]     (default: a million ticks, the build's library)
// Won or lost attempts start the level again, as play does. Exit status 1 on a fault.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/grox.h"
#include "playframe.h"

#ifndef GROXER_BUILD_LIB
#define GROXER_BUILD_LIB "."
#endif

namespace {

// the soak's own input generator (the rules' chance stays with randcount)
uint64_t xs = 0x9E3779B97F4A7C15ull;
uint32_t next() {
  xs ^= xs << 13;
  xs ^= xs >> 7;
  xs ^= xs << 17;
  return uint32_t(xs >> 32);
}

// resident size, read without allocating (a sanitizer's quarantine would show every buffer)
long rsskb() {
  std::array<char, 128> text{};
  const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t n = read(fd, text.data(), text.size() - 1);
  close(fd);
  long pages = 0, rss = 0;
  if (n <= 0 || sscanf(text.data(), "%ld %ld", &pages, &rss) != 2) return 0;
  return rss * (sysconf(_SC_PAGESIZE) / 1024);
}

size_t heapbytes() { return mallinfo2().uordblks; }

void attempt() {
  levelbuff = levelback;
  spritesoff();
  initplay(clevel, randcount2);
  paintfield();
}

struct result {
  long ticks = 0, wins = 0, losses = 0, full = 0;
};

result soak(int level, long ticks) {
  result r;
  worldreset();
  clevel = level;
  playing = 1;
  recording = 1;
  loadlevel(level);
  initplay(clevel, randcount2);
  paintfield();
  int action = anone, hold = 0;
  for (long t = 0; t < ticks; ++t) {
    if (hold-- <= 0) {
      action = int(next() % 7);   // anone .. adigright, each held a while as a player would
      hold = int(next() % 40);
    }
    playframe(action);
    if (wonflag || lostflag) {
      (wonflag ? r.wins : r.losses)++;
      attempt();
    } else if (mpoint >= mend - 2) {
      ++r.full;
      attempt();   // the recording is full: a long attempt starts over
    }
  }
  r.ticks = ticks;
  playing = 0;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  long ticks = 1000000;
  const char* file = GROXER_BUILD_LIB "/levels.gxl";
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--ticks") == 0 && i + 1 < argc) ticks = atol(argv[++i]);
    else file = argv[i];
  }
  if (ticks < 1 || snprintf(resourcename.data(), resourcename.size(), "%s", file) >=
                       int(resourcename.size())) {
    fprintf(stderr, "usage: groxsoak [--ticks N] [levels.gxl]\n");
    return 2;
  }
  corereset();
  worldreset();
  snprintf(playername.data(), 17, "soak");
  printf("soaking %s, %ld ticks a level\n", file, ticks);   // stdout's buffer before the baseline

  int levels = 0;
  long total = 0;
  long rss0 = 0;
  size_t heap0 = 0;
  bool grew = false;
  const auto t0 = std::chrono::steady_clock::now();
  for (int n = 1; n <= maxresources / 2; ++n) {
    if (!loadlevel(n)) continue;
    if (levels == 0) {   // warm up on the first level, then take the memory baseline
      soak(n, 2000);
      rss0 = rsskb();
      heap0 = heapbytes();
    }
    const result r = soak(n, ticks);
    ++levels;
    total += r.ticks;
    const long rss = rsskb();
    const size_t heap = heapbytes();
    printf("level %3d: %ld ticks, %ld won, %ld lost, %ld recordings filled, rss %ld kB, heap %zu bytes\n",
           n, r.ticks, r.wins, r.losses, r.full, rss, heap);
    if (heap > heap0 || rss > rss0 + 256) grew = true;
  }
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (levels == 0) {
    printf("no levels in %s\n", file);
    return 1;
  }
  printf("%d levels, %ld ticks in %.2f s: %.0f ticks/s; memory %s (rss %ld kB at start)\n", levels,
         total, secs, double(total) / secs, grew ? "GREW" : "steady", rss0);
  return grew ? 1 : 0;
}
