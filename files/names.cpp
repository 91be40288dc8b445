// Level names and hints: the file "levels.names" beside a resource file, one line a level.
//
// Each line holds four fields split by tabs: the level number in decimal, the checksum of its
// 180-byte record (eight hexadecimal digits), the level's name and its hint. A name belongs to
// the level only while the checksum matches, so a level changed since the line was written
// shows no stale name.
#include "files/files.h"
#include "files/fileslocal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* namesfile = "levels.names";
constexpr int linemax = 512;                 // bytes of a line looked at; the rest is skipped
constexpr int filemax = 256 * linemax;       // a whole name file when one line is replaced
constexpr int recbytes = 180;                // a packed level record

// Copies text into a field of size bytes, each tab, line end or other control byte a space.
void cleanfield(char* dst, int size, const char* src, int len) {
  int k = 0;
  for (int i = 0; i < len && src[i] && k + 1 < size; i++) {
    const unsigned char c = static_cast<unsigned char>(src[i]);
    dst[k++] = c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
  }
  dst[k] = 0;
}

// The last two fields of a line, from p to end: the one up to a tab into a, what follows the
// tab (nothing without one) into b.
template <size_t A, size_t B>
void lasttwo(const char* p, const char* end, std::array<char, A>& a, std::array<char, B>& b) {
  const char* tab = static_cast<const char*>(std::memchr(p, '\t', static_cast<size_t>(end - p)));
  cleanfield(a.data(), static_cast<int>(A), p, static_cast<int>((tab ? tab : end) - p));
  b[0] = 0;
  if (tab) cleanfield(b.data(), static_cast<int>(B), tab + 1, static_cast<int>(end - tab - 1));
}

// Splits one line (no line end) into its fields; false when it is not a line of the format.
bool parseline(const char* line, int len, levelname& out) {
  const char* end = line + len;
  const char* p = line;
  int n = 0, digits = 0;
  while (p < end && *p >= '0' && *p <= '9' && digits < 5) n = 10 * n + (*p++ - '0'), digits++;
  if (!digits || p >= end || *p++ != '\t') return false;
  uint32_t sum = 0;
  for (int i = 0; i < 8; i++, p++) {
    if (p >= end) return false;
    const char c = *p;
    const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) return false;
    sum = sum << 4 | static_cast<uint32_t>(v);
  }
  if (p >= end || *p++ != '\t') return false;
  out.level = n;
  out.sum = sum;
  lasttwo(p, end, out.name, out.hint);
  return true;
}

constexpr const char setword[] = "set\t";   // a set line's first field
constexpr int setwordlen = sizeof setword - 1;

// A decimal field of at most five digits ended by a tab at p: its value and p past the tab, or
// -1 when it is not one.
int tabbednumber(const char*& p, const char* end) {
  int n = 0, digits = 0;
  while (p < end && *p >= '0' && *p <= '9' && digits < 5) n = 10 * n + (*p++ - '0'), digits++;
  if (!digits || p >= end || *p++ != '\t') return -1;
  return n;
}

// A set line: "set", its first and its last level, its title and its introduction.
bool parseset(const char* line, int len, setrecord& out) {
  const char* end = line + len;
  if (len < setwordlen || std::memcmp(line, setword, setwordlen) != 0) return false;
  const char* p = line + setwordlen;
  const int first = tabbednumber(p, end), last = tabbednumber(p, end);
  if (first < 0 || last < first) return false;
  out.first = first;
  out.last = last;
  lasttwo(p, end, out.title, out.intro);
  return true;
}

// The set lines of the open file into out; how many (at most maxsets).
int readsets(int fd, std::array<setrecord, maxsets>& out) {
  int count = 0;
  eachline<linemax>(fd, [&](const char* line, int len) {
    if (parseset(line, len, out[static_cast<size_t>(count)])) count++;
    return count < maxsets;
  });
  close(fd);
  return count;
}

// The library's name file, open for reading; negative when there is none.
int openlibrarynames() {
  pathname lib;
  if (!libname[0] || !joinpath(lib.data(), libname.data(), namesfile)) return -1;
  return openregular(lib.data());
}

// Opens the name file beside path, or, only when there is none, the library's; never waits
// on one that is no regular file (that one counts as unreadable).
int opennames(const char* path) {
  pathname names;
  if (namesbeside(names.data(), path)) {
    const int fd = openregular(names.data());
    if (fd >= 0 || fd != openmissing || errno != ENOENT) return fd;
  }
  return openlibrarynames();
}

}  // namespace

int filebeside(char* dst, const char* path, const char* name) {
  const char* slash = std::strrchr(path, '/');
  const int dirlen = slash ? static_cast<int>(slash - path) : -1;
  const int n = dirlen < 0 ? std::snprintf(dst, sizeof(pathname), "%s", name)
                           : std::snprintf(dst, sizeof(pathname), "%.*s/%s", dirlen, path, name);
  if (n < 0 || n >= static_cast<int>(sizeof(pathname))) {
    dst[0] = 0;
    return 0;
  }
  return 1;
}

int namesbeside(char* dst, const char* path) { return filebeside(dst, path, namesfile); }

namespace {

// CRC-32 (the reflected polynomial of zip and PNG) a byte at a time: the picture sets' 256 KB
// are summed at every start-up, picture load and save
constexpr std::array<uint32_t, 256> crctable = [] {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t c = i;
    for (int k = 0; k < 8; k++) c = c & 1 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[i] = c;
  }
  return t;
}();

}  // namespace

uint32_t crc32of(const uint8_t* data, size_t n, uint32_t before) {
  uint32_t crc = ~before;
  for (size_t i = 0; i < n; i++) crc = crctable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t levelsum(const uint8_t* rec) { return crc32of(rec, recbytes); }

int formatlevelname(const levelname& e, char* dst, int size) {
  const int n = std::snprintf(dst, static_cast<size_t>(size), "%d\t%08x\t%s\t%s\n", e.level,
                              static_cast<unsigned>(e.sum), e.name.data(), e.hint.data());
  return n < 0 || n >= size ? -1 : n;
}

void setlevelname(levelname& e, int level, uint32_t sum, const char* name, const char* hint) {
  e.level = level;
  e.sum = sum;
  cleanfield(e.name.data(), static_cast<int>(e.name.size()), name, static_cast<int>(std::strlen(name)));
  cleanfield(e.hint.data(), static_cast<int>(e.hint.size()), hint, static_cast<int>(std::strlen(hint)));
}

namespace {

// Level n's line in the open file (which it closes) when its checksum is sum: 1, else 0.
int findname(int fd, int n, uint32_t sum, levelname& out) {
  if (fd < 0) return 0;
  int found = 0;
  eachline<linemax>(fd, [&](const char* line, int len) {
    levelname e;
    if (!parseline(line, len, e) || e.level != n) return true;
    if (e.sum == sum) {
      out = e;
      found = 1;
    }
    return false;  // the first line of the level counts
  });
  close(fd);
  return found;
}

}  // namespace

int getlevelname(int n, uint32_t sum, levelname& out) { return findname(opennames(resourcename.data()), n, sum, out); }

int inlibrary(int n, uint32_t sum) {
  levelname e;
  return findname(openlibrarynames(), n, sum, e);
}

int readnamelines(const char* path, void (*take)(void* ctx, const char* line, int len, const levelname* e),
                  void* ctx) {
  const int fd = openregular(path);
  if (fd < 0) return -1;
  eachline<linemax>(fd, [&](const char* line, int len) {
    levelname e;
    take(ctx, line, len, parseline(line, len, e) ? &e : nullptr);
    return true;
  });
  close(fd);
  return 0;
}

int seedlevelnames() {
  pathname path, lib;
  if (!namesbeside(path.data(), resourcename.data())) return -1;
  int in = openmissing;
  if (libname[0] && joinpath(lib.data(), libname.data(), namesfile)) {
    in = openregular(lib.data());
    if (in < 0 && (in != openmissing || errno != ENOENT)) return -1;   // there, but unreadable
  }
  tempout t;
  int result = tempopen(t, path.data(), 0600) == 0 && fchmod(t.fd, 0600) == 0 ? 0 : -1;
  std::array<uint8_t, 4096> buf;
  for (ssize_t got = 1; result == 0 && in >= 0 && got > 0;) {
    got = readall(in, buf.data(), buf.size());
    if (got < 0 || (got > 0 && writeall(t.fd, buf.data(), size_t(got)) != 0)) result = -1;
  }
  const int err = errno;
  if (in >= 0) close(in);
  if (result == 0) return tempplace(t) < 0 ? -1 : 0;
  tempdrop(t);
  errno = err;
  return -1;
}

int putlevelname(const levelname& e) {
  static std::array<char, filemax> text;
  pathname path;
  if (!namesbeside(path.data(), resourcename.data())) return -1;
  int len = 0;
  bool placed = false;
  auto add = [&](const levelname& x) {
    const int n = formatlevelname(x, text.data() + len, filemax - len);
    if (n < 0) return false;
    len += n;
    return true;
  };
  bool full = false;
  // under the file's lock, from reading it afresh to the rename of the new one, so another
  // writer's line is never lost; a home without the file yet first gets the library's, put in
  // place only while still missing, so that every writer then takes the one file's lock
  filelock lock;
  int locked = lockopen(lock, path.data());
  for (int tries = 0; locked == -1 && errno == ENOENT && tries < 3; ++tries) {
    if (seedlevelnames() < 0) return -1;
    locked = lockopen(lock, path.data());
  }
  if (locked != 0) return -1;
  const int fd = dup(lock.fd);
  // the lines in level order: the old ones kept, the level's own line replaced or put in place
  if (fd >= 0) {
    eachline<linemax>(fd, [&](const char* line, int linelen) {
      levelname x;
      setrecord set;
    if (parseset(line, linelen, set)) {   // the sets stay where they are
      const int n = formatlevelset(set, text.data() + len, filemax - len);
      if (n < 0) return !(full = true);
      len += n;
      return true;
    }
    if (!parseline(line, linelen, x) || x.level == e.level) return true;
      if (!placed && x.level > e.level) {
        placed = true;
        if (!add(e)) return !(full = true);
      }
      if (!add(x)) return !(full = true);
      return true;
    });
    close(fd);
  }
  int result = -1;
  if (!full && (placed || add(e)))
    result = writewhole(path.data(), reinterpret_cast<const uint8_t*>(text.data()), len, 0600);
  lockclose(lock);
  return result;
}

void setlevelset(setrecord& s, int first, int last, const char* title, const char* intro) {
  s.first = first;
  s.last = last;
  cleanfield(s.title.data(), static_cast<int>(s.title.size()), title, static_cast<int>(std::strlen(title)));
  cleanfield(s.intro.data(), static_cast<int>(s.intro.size()), intro, static_cast<int>(std::strlen(intro)));
}

int formatlevelset(const setrecord& s, char* dst, int size) {
  const int n = std::snprintf(dst, static_cast<size_t>(size), "%s%d\t%d\t%s\t%s\n", setword, s.first, s.last,
                              s.title.data(), s.intro.data());
  return n < 0 || n >= size ? -1 : n;
}

int getlevelsets(std::array<setrecord, maxsets>& out, int* fromlibrary) {
  pathname names;
  int count = 0;
  if (namesbeside(names.data(), resourcename.data())) {
    const int fd = openregular(names.data());
    if (fd >= 0) count = readsets(fd, out);
  }
  if (fromlibrary) *fromlibrary = 0;
  // a name file copied before sets were written holds none: the library's say what they are
  if (count == 0) {
    const int fd = openlibrarynames();
    if (fd >= 0) count = readsets(fd, out);
    if (fromlibrary) *fromlibrary = count > 0;
  }
  return count;
}
