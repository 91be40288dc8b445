// Start-up in its fixed order, the main loop, and shutdown.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "anim/anim.h"
#include "core/grox.h"
#include "edit/edit.h"
#include "sound/sound.h"
#include "x/x.h"

namespace {

constexpr int namelen = 16;

}  // namespace

void readplayername() {
  playername.fill(0);
  const char* user = getenv("USER");
  if (user)
    strncpy(playername.data(), user, namelen);  // 16 bytes or more: no zero inside them
  else
    strcpy(playername.data(), "anonymous");
  std::array<char, 1024> path;
  const int len = snprintf(path.data(), path.size(), "%s/%s/player.nam", localname.data(),
                           localdirname.data());
  if (len < 0 || len >= static_cast<int>(path.size())) return;
  const int fd = open(path.data(), O_RDONLY);
  if (fd < 0) return;
  int got = 0;
  while (got < namelen) {
    const ssize_t n = read(fd, playername.data() + got, static_cast<size_t>(namelen - got));
    if (n <= 0) break;
    got += static_cast<int>(n);
  }
  close(fd);
}

namespace {

void printstatsifasked() {
  const char* s = getenv("GROXER_STATS");
  if (s && *s && strcmp(s, "0") != 0) corestats();
}

}  // namespace

int startlevel(int argc, char** argv) { return argc > 1 && argv[1] ? atoi(argv[1]) : 1; }

int groxmain(int argc, char** argv) {
  finddata();
  openx(argc, argv);
  init_sound();
  for (auto& g : gfxsets) g.pixels = nullptr;
  getconfig();
  ilevel = startlevel(argc, argv);
  animinit();
  editinit();
  fontinit();
  readplayername();
  maketables();  // seed, shadow casters, look variants, pixel-to-cell tables
  for (auto& s : spritelist) s.flags = 0;
  markpoint = 0;

  dumpgfx();
  for (int n = 0; n < 4; n++) {
    if (const char* msg = getgfx(n)) {
      printf("%s\n", msg);
      fflush(stdout);
      return 1;
    }
    createinout(n);
  }
  getcolors();
  getfigures();

  changesprites();
  clevel = 0;
  initdemo();

  atexit(killithread);
  std::thread timer(itimerthread);

  while (!iterate()) {
  }

  killme.store(1);
  timer.join();
  closex();
  printstatsifasked();
  return 0;
}
