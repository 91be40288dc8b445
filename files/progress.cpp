// The player's progress: the file "progress" beside the resource file, a line a won level.
#include "files/files.h"
#include "files/fileslocal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::array<wonlevel, progresslevels> wonlevels;

namespace {

constexpr const char* progressfile = "progress";
constexpr const char* damagedfile = "progress.damaged";
constexpr char headline[] = "groxer progress 1";
constexpr int linemax = 200;            // far longer than any line the game writes
constexpr int filemax = 1 << 20;        // the whole file as it is rewritten
constexpr int namemax = 16;

std::array<char, namemax + 1> player{};   // whose records progress holds

// One line of the file.
struct progressline {
  std::array<char, namemax + 1> name{};
  int level = 0;
  wonlevel w;
};

int hexdigit(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

bool plainbyte(unsigned char c) { return c > ' ' && c < 0x7F && c != '%'; }

// The name as the file writes it; dst holds at least 3 * namemax + 1 bytes.
void escapename(const char* name, char* dst) {
  for (int i = 0; i < namemax && name[i]; i++) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (plainbyte(c)) *dst++ = static_cast<char>(c);
    else dst += std::snprintf(dst, 4, "%%%02X", c);
  }
  *dst = 0;
}

// A decimal number of 1 to 10 digits up to 2^31 - 1; -1 when it is none.
long decimal(const char* s, int len) {
  if (len < 1 || len > 10) return -1;
  long v = 0;
  for (int i = 0; i < len; i++) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = 10 * v + (s[i] - '0');
  }
  return v > 0x7FFFFFFFL ? -1 : v;
}

// One line of the file: true when it is one.
bool parseprogress(const char* line, int len, progressline& out) {
  // exactly six fields split by tabs
  const char* end = line + len;
  const char* f[6];
  int n[6];
  int count = 0;
  for (const char *p = line, *start = line;; p++) {
    if (p < end && *p != '\t') continue;
    if (count == 6) return false;
    f[count] = start;
    n[count++] = static_cast<int>(p - start);
    if (p == end) break;
    start = p + 1;
  }
  if (count != 6) return false;
  // the name, unescaped
  int k = 0;
  for (int i = 0; i < n[0]; i++) {
    if (k >= namemax) return false;
    const unsigned char c = static_cast<unsigned char>(f[0][i]);
    if (c == '%') {
      if (i + 2 >= n[0]) return false;
      const int hi = hexdigit(f[0][i + 1]), lo = hexdigit(f[0][i + 2]);
      if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
      out.name[static_cast<size_t>(k++)] = static_cast<char>(16 * hi + lo);
      i += 2;
    } else if (plainbyte(c)) {
      out.name[static_cast<size_t>(k++)] = static_cast<char>(c);
    } else {
      return false;
    }
  }
  out.name[static_cast<size_t>(k)] = 0;
  const long level = decimal(f[1], n[1]), score = decimal(f[3], n[3]), ticks = decimal(f[4], n[4]);
  if (level < 0 || level >= progresslevels || score < 0 || ticks < 0 || n[2] != 8 || n[5] != 10) return false;
  uint32_t sum = 0;
  for (int i = 0; i < 8; i++) {
    const int v = hexdigit(f[2][i]);
    if (v < 0) return false;
    sum = sum << 4 | static_cast<uint32_t>(v);
  }
  for (int i = 0; i < 10; i++) {
    const bool dash = i == 4 || i == 7;
    if (dash ? f[5][i] != '-' : f[5][i] < '0' || f[5][i] > '9') return false;
  }
  out.level = static_cast<int>(level);
  out.w.won = 1;
  out.w.sum = sum;
  out.w.score = static_cast<int32_t>(score);
  out.w.ticks = static_cast<int32_t>(ticks);
  std::memcpy(out.w.date.data(), f[5], 10);
  out.w.date[10] = 0;
  return true;
}

int formatprogress(const progressline& l, char* dst, int size) {
  char name[3 * namemax + 1];
  escapename(l.name.data(), name);
  const int n = std::snprintf(dst, static_cast<size_t>(size), "%s\t%d\t%08x\t%d\t%d\t%s\n", name, l.level,
                              static_cast<unsigned>(l.w.sum), static_cast<int>(l.w.score),
                              static_cast<int>(l.w.ticks), l.w.date.data());
  return n < 0 || n >= size ? -1 : n;
}

// At most namemax bytes of src into dst, zero-filled.
void copyname(std::array<char, namemax + 1>& dst, const char* src) {
  dst.fill(0);
  std::memcpy(dst.data(), src, strnlen(src, namemax));
}

bool sameplayer(const char* a, const char* b) { return std::strncmp(a, b, namemax) == 0; }

// Reads the open file from its start: take(line, len, parsed) for each line after the head.
// 0 when every line is one of the file; else the number of the first line that is not (1: the
// head, so not a progress file). An empty file has no line and is as none.
template <typename F>
int scanprogress(int fd, F take) {
  int number = 0, bad = 0;
  lseek(fd, 0, SEEK_SET);
  eachline<linemax>(fd, [&](const char* line, int len) {
    number++;
    if (number == 1) {
      if (len != static_cast<int>(sizeof headline - 1) || std::memcmp(line, headline, sizeof headline - 1) != 0)
        bad = 1;
      return !bad;
    }
    progressline l;
    if (!parseprogress(line, len, l)) {
      bad = number;
      return false;
    }
    take(line, len, l);
    return true;
  });
  return bad;
}

bool pathof(pathname& p, const char* name) { return resourcename[0] && filebeside(p.data(), resourcename.data(), name); }

// Takes the records of player from the lines of the open file into wonlevels.
int readinto(int fd) {
  wonlevels.fill({});
  const int bad = scanprogress(fd, [](const char*, int, const progressline& l) {
    if (!sameplayer(l.name.data(), player.data())) return;
    wonlevel& w = wonlevels[static_cast<size_t>(l.level)];
    if (w.won && w.sum == l.w.sum && w.score >= l.w.score) return;   // the better of two lines
    w = l.w;
  });
  if (bad) wonlevels.fill({});
  return bad;
}

// A damaged file, found under its lock: moved aside, so nothing of it is lost and the next
// write starts afresh. 0 moved; -1 it stays (and is never written over).
int moveaside(const pathname& path, int line) {
  pathname aside;
  if (!pathof(aside, damagedfile)) return -1;
  const int moved = rename(path.data(), aside.data());
  if (line == 1)
    std::printf("%s is no progress file of this game", path.data());
  else
    std::printf("%s is damaged at line %d", path.data(), line);
  if (moved == 0)
    std::printf(": it is kept as %s, and your progress starts afresh\n", aside.data());
  else
    std::printf(" and cannot be moved to %s (%s): progress is not saved\n", aside.data(), std::strerror(errno));
  std::fflush(stdout);
  return moved == 0 ? 0 : -1;
}

// The file with its head alone, put in place only while there is none, so that every first
// writer then takes the one file's lock.
int seedprogress(const pathname& path) {
  tempout t;
  if (tempopen(t, path.data(), 0600) != 0) return -1;
  if (fchmod(t.fd, 0600) != 0 || writeall(t.fd, headline, sizeof headline - 1) != 0 || writeall(t.fd, "\n", 1) != 0) {
    tempdrop(t);
    return -1;
  }
  return tempplace(t) < 0 ? -1 : 0;
}

// Today as YYYY-MM-DD.
void today(std::array<char, 11>& date) {
  const time_t now = std::time(nullptr);
  tm t {};
  localtime_r(&now, &t);
  if (std::strftime(date.data(), date.size(), "%Y-%m-%d", &t) != 10) std::snprintf(date.data(), date.size(), "1970-01-01");
}

// The better of a kept record and a new win of the same level: a changed level starts afresh.
wonlevel better(const wonlevel& old, const wonlevel& now) {
  if (!old.won || old.sum != now.sum) return now;
  wonlevel w = old;
  if (now.score > w.score) w.score = now.score;
  if (now.ticks < w.ticks) w.ticks = now.ticks;
  if (w.score != old.score || w.ticks != old.ticks) w.date = now.date;
  return w;
}

}  // namespace

int readprogress(const char* name) {
  copyname(player, name);
  wonlevels.fill({});
  pathname path;
  if (!pathof(path, progressfile)) return 0;
  const int fd = openregular(path.data());
  if (fd < 0) return 0;
  const int bad = readinto(fd);
  close(fd);
  if (!bad) return 0;
  // read again under the lock: a damaged file is moved aside only while it is still the file
  filelock lock;
  if (lockopen(lock, path.data()) != 0) return 1;
  const int still = readinto(lock.fd);
  if (still) moveaside(path, still);
  lockclose(lock);
  return still ? 1 : 0;
}

int haswon(int level, uint32_t sum) {
  if (level < 0 || level >= progresslevels) return 0;
  const wonlevel& w = wonlevels[static_cast<size_t>(level)];
  return w.won && w.sum == sum;
}

int notewin(int level, uint32_t sum, int32_t score, int32_t ticks) {
  if (level < 0 || level >= progresslevels) return -1;
  wonlevel now;
  now.won = 1;
  now.sum = sum;
  now.score = score < 0 ? 0 : score;
  now.ticks = ticks < 0 ? 0 : ticks;
  today(now.date);
  wonlevel& kept = wonlevels[static_cast<size_t>(level)];
  kept = better(kept, now);
  pathname path;
  if (!pathof(path, progressfile)) return -1;
  static std::array<char, filemax> text;
  for (int tries = 0; tries < 3; tries++) {
    filelock lock;
    int locked = lockopen(lock, path.data());
    if (locked == -1 && errno == ENOENT) {
      if (seedprogress(path) != 0) return -1;
      locked = lockopen(lock, path.data());
    }
    if (locked == -1 && errno == ENOENT) continue;
    if (locked != 0) return -1;
    // the file as it is now: every other line kept, this level's line of this player merged
    int len = std::snprintf(text.data(), text.size(), "%s\n", headline);
    bool full = false;
    wonlevel merged = kept;
    const int bad = scanprogress(lock.fd, [&](const char* line, int linelen, const progressline& l) {
      if (sameplayer(l.name.data(), player.data()) && l.level == level) {
        merged = better(l.w, merged);
        return;
      }
      if (full || len + linelen + 1 > filemax) {
        full = true;
        return;
      }
      std::memcpy(text.data() + len, line, static_cast<size_t>(linelen));
      len += linelen;
      text[static_cast<size_t>(len++)] = '\n';
    });
    if (bad) {
      const int moved = moveaside(path, bad);
      lockclose(lock);
      if (moved != 0) return -1;
      continue;
    }
    progressline mine;
    copyname(mine.name, player.data());
    mine.level = level;
    mine.w = merged;
    const int n = full ? -1 : formatprogress(mine, text.data() + len, filemax - len);
    int result = -1;
    if (n > 0) result = writewhole(path.data(), reinterpret_cast<const uint8_t*>(text.data()), len + n, 0600);
    if (result == 0) kept = merged;
    lockclose(lock);
    return result;
  }
  return -1;
}

void progressreset() {
  player.fill(0);
  wonlevels.fill({});
}
