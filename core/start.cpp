// Start-up in its fixed order, the main loop, and shutdown.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "anim/anim.h"
#include "core/grox.h"
#include "core/groxlocal.h"
#include "edit/edit.h"
#include "sound/sound.h"
#include "x/x.h"

namespace {

constexpr int namelen = 16;

}  // namespace

// The default from USER, or "anonymous", goes in first and the file's bytes are read over it, so
// each early return leaves the default standing.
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
  // snprintf returns the length it wanted, so a path that would have been cut short is never
  // opened.
  if (len < 0 || len >= static_cast<int>(path.size())) return;
  const int fd = openregular(path.data());
  if (fd < 0) {
    // A missing file is the ordinary case and stays silent; other failures are printed.
    if (fd != openmissing) printf("Cannot read %s: %s\n", path.data(), openproblem(fd));
    return;
  }
  int got = 0;
  // One read may deliver fewer bytes than asked for, so it repeats until 16 are in, the file ends
  // or an error comes.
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

// Gives -1 for a bad value, so zoomauto must not be negative. strtol stops at the first character
// it cannot use: "3x" leaves end on the x and is refused. An empty value leaves end on the closing
// zero, hence its own test.
int readzoom(const char* value) {
  if (!strcmp(value, "auto")) return zoomauto;
  char* end = nullptr;
  const long n = strtol(value, &end, 10);
  return !*value || *end || n < 1 || n > maxzoom ? -1 : static_cast<int>(n);
}

// Returns null when all is well, else the message to print, with o filled only up to the bad word.
// "--zoom 3 12" gives zoom 3 and level "12"; a repeated zoom overrides the earlier one.
const char* readoptions(int argc, char** argv, startoptions& o) {
  o = startoptions{};
  for (int i = 1; i < argc && argv[i]; i++) {
    const char* a = argv[i];
    if (!strcmp(a, "--fullscreen")) {
      o.fullscreen = 1;
      continue;
    }
    const char* value = nullptr;
    if (!strcmp(a, "--zoom")) {
      if (i + 1 >= argc || !argv[i + 1]) return "--zoom wants a number from 1 to 8, or auto";
      // Stepping i past the value keeps the loop from taking it for the level.
      value = argv[++i];
    } else if (!strncmp(a, "--zoom=", 7)) {
      value = a + 7;
    } else if (a[0] == '-' && !(a[1] >= '0' && a[1] <= '9')) {
      // a dash and a digit is a level number (the negative ones are built-in levels)
      static char unknown[80];
      // The buffer is static because the caller reads it after the return. With the option cut to
      // 40 characters the message needs at most 76 of its 80 bytes.
      snprintf(unknown, sizeof unknown, "unknown option %.40s (see groxer --help)", a);
      return unknown;
    } else {
      if (!o.level) o.level = a;  // the first word that is no option; a later one is ignored
      // Goes round the zoom step below, where value would still be null.
      continue;
    }
    o.zoom = readzoom(value);
    if (o.zoom < 0) return "--zoom wants a number from 1 to 8, or auto";
  }
  return nullptr;
}

// The command line wins over the rc file, and the rc file over auto. A bad rc value is reported
// but does not stop the start, unlike a bad option.
int startzoom(const startoptions& o) {
  if (o.zoom != zoomunset) return o.zoom;
  if (!zoomname[0]) return zoomauto;
  const int n = readzoom(zoomname.data());
  if (n >= 0) return n;
  pathname rc;
  makercname(rc.data());
  printf("%s: zoom=%s: a zoom is a number from 1 to 8, or auto; the largest that fits is used\n",
         rc.data(), zoomname.data());
  fflush(stdout);
  return zoomauto;
}

// Parses the arguments again and drops the message, since groxmain has already stopped on a bad
// option. atoi turns "-3" into -3 and a word without a number into level 0.
int startlevel(int argc, char** argv) {
  startoptions o;
  readoptions(argc, argv, o);
  return o.level ? atoi(o.level) : 1;
}

// Looks at the first argument only; a later --help reaches readoptions and is refused as unknown.
int askedforhelp(int argc, char** argv) {
  if (argc < 2 || !argv[1]) return 0;
  if (!strcmp(argv[1], "--version")) {
    printf("X Groxer %s\n", GROXER_VERSION);
    return 1;
  }
  if (strcmp(argv[1], "--help") && strcmp(argv[1], "-h")) return 0;
  printf(
      "usage: groxer [--zoom N|auto] [--fullscreen] [LEVEL]\n"
      "  X Groxer, an arcade game of ladders, ropes and digging. LEVEL is the level\n"
      "  that F4 starts (default 1; 0 is the built-in level).\n"
      "  --zoom N      shows the game N times as large (1 to 8); auto, the default,\n"
      "                takes the largest that fits the screen (zoom= in groxrc sets it)\n"
      "  --fullscreen  starts in full screen; F11 switches between it and the window\n"
      "environment:\n"
      "  DISPLAY       the X display to open\n"
      "  HOME          holds the player's files in ~/.groxer\n"
      "  USER          the default player name\n"
      "  GROXER_LIB    the library directory of default levels, pictures and sound server\n"
      "  GROXER_SOUND  sound device for the sound server: an ALSA name (unset: default),\n"
      "                or wav:PATH; off or empty plays no sound\n"
      "see groxer(6) for the keys.\n");
  return 1;
}

int groxmain(int argc, char** argv) {
  if (askedforhelp(argc, argv)) return 0;
  startoptions opts;
  if (const char* msg = readoptions(argc, argv, opts)) {
    fprintf(stderr, "groxer: %s\n", msg);
    return 2;
  }
  finddata();
  // the rc file comes before the window: its zoom= line sizes it
  getconfig();
  setzoom(startzoom(opts));
  setfullscreen(opts.fullscreen);
  openx(argc, argv);
  init_sound();
  for (auto& g : gfxsets) g.pixels = nullptr;
  cleanpicturetemps();
  ilevel = startlevel(argc, argv);
  animinit();
  editinit();
  fontinit();
  readplayername();
  loadprogress();
  maketables();  // seed, shadow casters, look variants, pixel-to-cell tables
  for (auto& s : spritelist) s.flags = 0;
  markpoint = 0;

  // A failed picture set ends the program here, before the timer thread exists, so there is
  // nothing to join.
  for (int n = 0; n < 4; n++) {
    if (const char* msg = getgfx(n)) {
      printf("%s\n", msg);
      fflush(stdout);
      return 1;
    }
  }
  makefigures();
  seticon();

  changesprites();
  clevel = 0;
  initdemo();

  atexit(killithread);
  std::thread timer(itimerthread);

  while (!iterate()) {
  }

  // The flag goes up before the join, which waits for the thread to end. The join cannot be left
  // out: destroying a std::thread that is still joinable terminates the program.
  killme.store(1);
  timer.join();
  closex();
  printstatsifasked();
  return 0;
}
