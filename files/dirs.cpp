// Library and local directories, the rc file, and loading picture sets.
//
// Where the library directory is (for the README): the environment variable GROXER_LIB,
// when set and not empty, names it. Otherwise, when the running program lies inside the
// build tree (the directory that holds the build's "share/groxer"), the build's own data
// directory is used, so a freshly built game runs without installing. Otherwise it is the
// installed data directory, fixed at configure time (<prefix>/share/groxer).
#include "files/files.h"
#include "files/fileslocal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#ifndef GROXER_INSTALL_LIB
#define GROXER_INSTALL_LIB "/usr/local/share/games/groxer"
#endif
#ifndef GROXER_BUILD_LIB
#define GROXER_BUILD_LIB ""
#endif

std::array<gfxset, 4> gfxsets{};
namespace {
std::array<uint32_t, 4> gfxsaved{};   // each set's sum when it was last loaded or saved

uint32_t gfxsum(const gfxset& g) {
  return g.pixels ? crc32of(g.pixels, picsize, crc32of(g.pal.data(), g.pal.size())) : 0;
}
}  // namespace

void markgfxsaved(int set) {
  if (set >= 0 && set < int(gfxsets.size())) gfxsaved[size_t(set)] = gfxsum(gfxsets[size_t(set)]);
}

int unsavedsets() {
  int bits = 0;
  for (size_t i = 0; i < gfxsets.size(); i++)
    if (gfxsum(gfxsets[i]) != gfxsaved[i]) bits |= 1 << i;
  return bits;
}

pathname libname{}, localname{}, localdirname{}, rcname{}, resourcename{};
pathname gfxname0{}, gfxname1{}, gfxname2{}, gfxname3{};
std::array<char*, 4> gfxnames = {gfxname0.data(), gfxname1.data(), gfxname2.data(),
                                 gfxname3.data()};
std::array<int, 6> movekeys{};
pathname zoomname{};
pathname gamespeed{};

namespace {

struct configentry {
  const char* name;
  void* dst;
  void (*set)(const char* value, void* dst);   // setint or setstring
  const char* def;                             // the default of a first start, as written
};

// the rc settings, in the order the rc file is written
const std::array<configentry, 12> configtab = {{
    {"background", gfxname0.data(), setstring, "redbrick.lbm"},
    {"hero", gfxname1.data(), setstring, "regularguy.lbm"},
    {"enemy", gfxname2.data(), setstring, "badguy.lbm"},
    {"hidden", gfxname3.data(), setstring, "spiralthing.lbm"},
    {"upkey", &movekeys[0], setint, "ff97"},        // KP_Up
    {"downkey", &movekeys[1], setint, "ff9d"},      // KP_Begin, the keypad's middle key
    {"leftkey", &movekeys[2], setint, "ff96"},      // KP_Left
    {"rightkey", &movekeys[3], setint, "ff98"},     // KP_Right
    {"digleftkey", &movekeys[4], setint, "ff95"},   // KP_Home
    {"digrightkey", &movekeys[5], setint, "ff9a"},  // KP_Prior
    {"zoom", zoomname.data(), setstring, ""},       // none: the largest that fits the screen
    {"speed", gamespeed.data(), setstring, ""},     // none: normal; else the step's name
}};

void setdefaults() {
  for (const configentry& e : configtab) e.set(e.def, e.dst);
}

// the settings start at the defaults, so an rc file without a line keeps that default
[[maybe_unused]] const bool defaulted = (setdefaults(), true);

constexpr int maxkey = 15;      // letters of an rc key
constexpr int maxvalue = 255;   // characters kept of an rc value
constexpr int rcmax = 1023;     // bytes read of the rc file

[[noreturn]] void toolong(const char* a, const char* b) {
  printf("Path too long: %s/%s\n", a, b);
  exit(1);
}

void copyname(pathname& dst, const char* src) {
  snprintf(dst.data(), dst.size(), "%s", src);
}

}  // namespace

bool inbuildtree() {
  constexpr char tail[] = "/share/groxer";
  const char* lib = GROXER_BUILD_LIB;
  const size_t n = strlen(lib), t = sizeof tail - 1;
  if (n <= t || strcmp(lib + n - t, tail) != 0) return false;
  std::array<char, PATH_MAX> build{}, real{}, exe{};
  snprintf(build.data(), build.size(), "%.*s", int(n - t), lib);
  if (!realpath(build.data(), real.data())) return false;
  const ssize_t len = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
  if (len <= 0) return false;
  exe[size_t(len)] = 0;
  const size_t rl = strlen(real.data());
  return strncmp(exe.data(), real.data(), rl) == 0 && exe[rl] == '/';
}

void findlib() {
  const char* env = getenv("GROXER_LIB");
  const char* lib = env && *env ? env : inbuildtree() ? GROXER_BUILD_LIB : GROXER_INSTALL_LIB;
  if (strlen(lib) >= libname.size()) {
    printf("Library directory name too long: %s\n", lib);
    exit(1);
  }
  copyname(libname, lib);
  remslash(libname.data());
}

namespace {

// A crash of an older writer can leave the levels only under the backup name.
void recoverbackup() {
  std::array<char, 300> bak{};
  snprintf(bak.data(), bak.size(), "%s.bak", resourcename.data());
  struct stat st;
  if (lstat(resourcename.data(), &st) == 0 || errno != ENOENT) return;
  if (lstat(bak.data(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (rename(bak.data(), resourcename.data()) == 0)
    printf("Restored %s from %s\n", resourcename.data(), bak.data());
}

bool rcblank(char c) { return c == ' ' || c == '\t'; }

void parserc(const char* text) {
  enum { linestart, comment, inkey, invalue } st = linestart;
  std::array<char, maxkey + 1> key{};
  std::array<char, maxvalue + 1> value{};
  int kl = 0, vl = 0;
  const configentry* found = nullptr;
  for (const char* s = text; *s; ++s) {
    char c = *s;
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c == '\r') continue;
    const bool letter = c >= 'a' && c <= 'z';
    switch (st) {
      case linestart:
        if (c == '\n') break;
        if (letter) {
          key[0] = c;
          kl = 1;
          st = inkey;
        } else {
          st = comment;
        }
        break;
      case comment:
        if (c == '\n') st = linestart;
        break;
      case inkey:
        if (letter) {
          if (kl < maxkey) key[size_t(kl++)] = c;
          else st = linestart;   // a 16th letter: the rest reads as a new line
        } else if (c == '=') {
          key[size_t(kl)] = 0;
          found = nullptr;
          for (const configentry& e : configtab)
            if (strcmp(e.name, key.data()) == 0) found = &e;
          vl = 0;
          st = invalue;
        } else {
          st = linestart;
        }
        break;
      case invalue:
        if (c == '\n') {
          // blanks a hand edit left around a value are no part of it; an empty value
          // changes nothing, so a picture name never becomes ""
          while (vl > 0 && rcblank(value[size_t(vl - 1)])) --vl;
          value[size_t(vl)] = 0;
          int from = 0;
          while (from < vl && rcblank(value[size_t(from)])) ++from;
          if (found && from < vl) found->set(value.data() + from, found->dst);
          st = linestart;
        } else if (vl < maxvalue) {
          value[size_t(vl++)] = c;
        }
        break;
    }
  }
}

}  // namespace

int joinpath(char* dst, const char* a, const char* b, const char* c) {
  const int n = c ? snprintf(dst, sizeof(pathname), "%s/%s/%s", a, b, c)
                  : snprintf(dst, sizeof(pathname), "%s/%s", a, b);
  if (n < 0 || size_t(n) >= sizeof(pathname)) {
    dst[0] = 0;
    return 0;
  }
  return 1;
}

void remslash(char* path) {
  size_t n = strlen(path);
  while (n > 0 && path[n - 1] == '/') path[--n] = 0;
}

void setint(const char* value, void* dst) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = strtoull(value, &end, 16);
  if (end == value || errno == ERANGE || v > 0xFFFFFFFFull) return;
  *static_cast<int*>(dst) = int(uint32_t(v));
}

void setstring(const char* value, void* dst) {
  snprintf(static_cast<char*>(dst), sizeof(pathname), "%s", value);
}

void makercname(char* dst) {
  joinpath(dst, localname.data(), localdirname.data(), rcname.data());
}

int makercfile(const char* path) {
  std::array<char, 2048> text{};
  size_t n = 0;
  for (const configentry& e : configtab) {
    // a setting left empty has no line, so the default stays the program's own
    if (e.set == setstring && !*static_cast<const char*>(e.dst)) continue;
    char* at = text.data() + n;
    const size_t room = text.size() - n;
    const int line = e.set == setint
                         ? snprintf(at, room, "%s=%x\n", e.name, unsigned(*static_cast<const int*>(e.dst)))
                         : snprintf(at, room, "%s=%s\n", e.name, static_cast<const char*>(e.dst));
    if (line < 0 || size_t(line) >= room) return 0;
    n += size_t(line);
  }
  if (!path || !*path) return 0;
  tempout t;
  if (tempopen(t, path, 0644) != 0) return 0;   // never group-writable: a start refuses that
  if (writeall(t.fd, text.data(), n) != 0) {
    tempdrop(t);
    return 0;
  }
  return tempcommit(t) == 0 ? 1 : 0;
}

int dupfile(const char* src, const char* dst) {
  const int in = openregular(src);
  if (in < 0) return -1;
  tempout t;
  if (tempopen(t, dst, 0600) != 0) {
    close(in);
    return -2;
  }
  std::array<uint8_t, 1024> buf;
  int result = 0;
  for (;;) {
    const ssize_t got = readall(in, buf.data(), buf.size());
    if (got < 0 || (got > 0 && writeall(t.fd, buf.data(), size_t(got)) != 0)) {
      result = -3;
      break;
    }
    if (got < ssize_t(buf.size())) break;
  }
  close(in);
  if (result != 0) {
    tempdrop(t);
    return result;
  }
  return tempcommit(t) == 0 ? 0 : -3;
}

namespace {

// removes the temporaries that ended writers left beside the local file name
void cleanlocal(const char* name) {
  pathname p;
  if (joinpath(p.data(), localname.data(), localdirname.data(), name)) cleantemps(p.data());
}

}  // namespace

void finddata() {
  findlib();
  copyname(localdirname, ".groxer");
  copyname(rcname, "groxrc");

  const char* home = getenv("HOME");
  if (!home || !*home) {   // an empty HOME names no home at all
    printf("Cannot find %s environment variable!\n", "HOME");
    exit(1);
  }
  if (strlen(home) >= localname.size()) toolong(home, localdirname.data());
  copyname(localname, home);
  remslash(localname.data());

  pathname dir;
  if (!joinpath(dir.data(), localname.data(), localdirname.data()))
    toolong(localname.data(), localdirname.data());
  // every file kept there must have a name that fits before anything is made
  const auto fits = [&dir](const char* f) {
    pathname p;
    if (!joinpath(p.data(), dir.data(), f)) toolong(dir.data(), f);
  };
  for (const char* f : localfiles) fits(f);
  // picture saves take the set's name
  for (const configentry& e : configtab)
    if (std::find(gfxnames.begin(), gfxnames.end(), e.dst) != gfxnames.end()) fits(e.def);
  struct stat st;
  if (stat(dir.data(), &st) != 0) {
    printf("No %s/!!! Setting one up...\n", dir.data());
    if (mkdir(dir.data(), 0700) != 0) {
      printf("Failed to create directory %s, exiting\n", dir.data());
      exit(1);
    }
    chmod(dir.data(), 0700);   // whatever the umask
  }
  if (const char* bad = untrusted(dir.data())) {   // another user could steer what we do there
    printf("%s\n", bad);
    exit(1);
  }

  if (!joinpath(resourcename.data(), localname.data(), localdirname.data(), "levels.gxl"))
    toolong(dir.data(), "levels.gxl");
  recoverbackup();
  int fd = openregular(resourcename.data());
  if (fd >= 0) {
    close(fd);
  } else if (fd == openmissing && errno == ENOENT) {
    // only a missing file is set up: one that exists but cannot be read is left alone
    printf("No %s, setting one up...\n", resourcename.data());
    pathname from;
    if (!joinpath(from.data(), libname.data(), "levels.gxl")) toolong(libname.data(), "levels.gxl");
    printf("Trying to copy %s...", from.data());
    fflush(stdout);
    if (dupfile(from.data(), resourcename.data()) != 0) {
      printf("failed to copy\n");
      exit(1);
    }
    printf("...copied.\n");
    // the names of the levels go with them; a library without a name file has none to copy
    pathname names, localnames;
    struct stat ns;
    if (joinpath(names.data(), libname.data(), "levels.names") &&
        namesbeside(localnames.data(), resourcename.data()) && stat(names.data(), &ns) == 0 &&
        seedlevelnames() != 0)
      printf("Failed to copy %s to %s: %s (the library's names are shown instead)\n", names.data(),
             localnames.data(), strerror(errno));
  } else {
    printf("Cannot read %s: %s\n", resourcename.data(), openproblem(fd));
  }

  pathname rc;
  makercname(rc.data());
  if (!rc[0]) toolong(dir.data(), rcname.data());
  // what a write cut short by a crash or SIGKILL left beside the files it was replacing
  for (const char* name : localfiles) cleanlocal(name);
  if (std::array<char, 1024> said{}; updatelevels(said) != 0) printf("%s\n", said.data());
  fd = openregular(rc.data());
  if (fd >= 0) {
    close(fd);
  } else if (fd == openmissing && errno == ENOENT) {
    printf("No %s, setting one up...\n", rc.data());
    setdefaults();
    if (!makercfile(rc.data())) {
      printf("Couldn't create %s\n", rc.data());
      exit(1);
    }
  } else if (fd != openmissing) {   // the settings keep their defaults
    printf("Cannot read %s: %s\n", rc.data(), openproblem(fd));
  }
  fflush(stdout);
}

namespace {

// A picture is named by a bare file name, looked up in the local directory, then the
// library: a "/" or a leading "." would read, and a save would replace, a file elsewhere.
bool barename(const char* name) { return name[0] != '.' && !std::strchr(name, '/'); }

// A picture name from the rc file that is no bare name: the default, and a message.
void keepbare(const char* rc, const configentry& e) {
  char* name = static_cast<char*>(e.dst);
  if (barename(name)) return;
  printf("%s: %s=%s: a picture is named by a bare file name (no \"/\", no leading \".\"); %s is used\n", rc,
         e.name, name, e.def);
  setstring(e.def, name);
}

}  // namespace

void getconfig() {
  pathname rc;
  makercname(rc.data());
  if (!rc[0]) return;
  const int fd = openregular(rc.data());
  if (fd < 0) return;
  std::array<char, rcmax + 1> text{};
  const ssize_t n = readall(fd, text.data(), rcmax);
  close(fd);
  text[size_t(n > 0 ? n : 0)] = 0;
  parserc(text.data());
  for (const configentry& e : configtab)
    if (std::find(gfxnames.begin(), gfxnames.end(), e.dst) != gfxnames.end()) keepbare(rc.data(), e);
  fflush(stdout);
}

void cleanpicturetemps() {
  // only names that stay in the local directory: a picture elsewhere is not ours to sweep
  for (const char* name : gfxnames)
    if (name[0] && !std::strchr(name, '/')) cleanlocal(name);
}

const char* getgfx(int set) {
  static std::array<char, 512> message;
  if (set < 0 || set >= int(gfxsets.size())) return "No such picture set.\n";
  const char* name = gfxnames[size_t(set)];
  if (!barename(name)) {
    snprintf(message.data(), message.size(), "%s:%s", name, "A picture is named by a bare file name.\n");
    return message.data();
  }
  if (const char* err = doiff(name)) {
    snprintf(message.data(), message.size(), "%s:%s", name, err);
    return message.data();
  }
  gfxset& g = gfxsets[size_t(set)];
  if (!g.pixels) g.pixels = new (std::nothrow) uint8_t[picsize];
  if (!g.pixels) return "Could not allocate memory for gfx set.\n";
  std::memcpy(g.pixels, picloc, picsize);
  std::memcpy(g.pal.data(), colormap.data(), g.pal.size());
  markgfxsaved(set);
  return nullptr;
}

const std::array<const char*, 4> backgroundsets = {"redbrick.lbm", "temple.lbm", "icecave.lbm",
                                                   "contrast.lbm"};

namespace {

// The enemy set that goes with the background now in gfxname0; a set that cannot be loaded
// leaves the enemy as it was.
void followenemy() {
  const bool contrast = strcmp(gfxname0.data(), backgroundsets.back()) == 0;
  const char* want = contrast ? contrastenemy : configtab[2].def;   // the enemy row's default
  if (!contrast && strcmp(gfxname2.data(), contrastenemy) != 0) return;
  if (strcmp(gfxname2.data(), want) == 0) return;
  const pathname keep = gfxname2;
  setstring(want, gfxname2.data());
  if (getgfx(2)) gfxname2 = keep;
}

}  // namespace

int nextbackground() {
  const size_t n = backgroundsets.size();
  size_t at = n - 1;   // a set of the user's own steps to the first
  for (size_t i = 0; i < n; ++i)
    if (strcmp(gfxname0.data(), backgroundsets[i]) == 0) at = i;
  const pathname keep = gfxname0;
  for (size_t k = 1; k <= n; ++k) {
    const char* name = backgroundsets[(at + k) % n];
    if (strcmp(name, keep.data()) == 0) continue;
    setstring(name, gfxname0.data());
    if (!getgfx(0)) {
      followenemy();
      return 1;
    }
  }
  gfxname0 = keep;
  return 0;
}

void filesreset() {
  setdefaults();
  for (pathname* p : {&libname, &localname, &localdirname, &rcname, &resourcename}) p->fill(0);
  colormap.fill(0);
  bmw = bmh = depth = 0;
  for (gfxset& g : gfxsets) {   // the pixel buffers stay: they are allocated once
    g.pal.fill(0);
    g.slots.fill(0);
  }
  for (int i = 0; i < int(gfxsets.size()); i++) markgfxsaved(i);
  progressreset();
}
