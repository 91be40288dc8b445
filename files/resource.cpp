// The resource file: numbered records behind a directory, replaced whole and atomically.
#include "files/files.h"
#include "files/fileslocal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t headsize = 8;   // "GROX" and the entry count
constexpr uint32_t entrysize = 8;  // offset and length

std::array<uint32_t, 2 * maxresources> dir{};   // offset, length per entry while writing
std::array<uint8_t, headsize + entrysize * maxresources> headbuf{};
std::array<uint16_t, maxresources> order{};     // entries by offset, for the checks
std::array<uint32_t, 2 * maxresources> cut{};   // offset, length of the old bytes that go
std::array<uint8_t, 4096> copybuf{};

// Reads and checks the head; the entry count in *n. 0, -2 short, -3 not a resource file.
int readhead(int fd, uint32_t* n) {
  std::array<uint8_t, headsize> h;
  if (readall(fd, h.data(), h.size(), 0) != ssize_t(h.size())) return -2;
  if (be32(h.data()) != fourcc("GROX")) return -3;
  *n = be32(h.data() + 4);
  return *n > uint32_t(maxresources) ? -3 : 0;   // more entries than any writer makes
}

// Reads the directory of an open resource file into dir and checks that it fits the file's
// size bytes: every stored entry past the directory, inside the file, over no other.
// 0, or -2, -3, -4 (as putresources) or -7 damaged.
int loaddirectory(int fd, uint32_t* n, uint64_t* size) {
  if (const int bad = readhead(fd, n)) return bad;
  const ssize_t dirbytes = ssize_t(entrysize * *n);
  if (readall(fd, headbuf.data() + headsize, size_t(dirbytes), headsize) != dirbytes)
    return -2;   // the directory is cut short
  struct stat st {};
  if (fstat(fd, &st) != 0) return -4;
  *size = uint64_t(st.st_size);
  dir.fill(0);
  uint32_t stored = 0;
  const uint64_t datastart = headsize + uint64_t(dirbytes);
  for (uint32_t i = 0; i < *n; ++i) {
    const uint32_t off = be32(headbuf.data() + headsize + entrysize * i);
    const uint32_t len = be32(headbuf.data() + headsize + entrysize * i + 4);
    dir[2 * i] = off;
    dir[2 * i + 1] = off ? len : 0;   // an absent entry's length means nothing
    if (off == 0) continue;
    if (off < datastart || uint64_t(off) + len > *size) return -7;
    order[stored++] = uint16_t(i);
  }
  std::sort(order.begin(), order.begin() + stored,
            [](uint16_t a, uint16_t b) { return dir[2 * a] < dir[2 * b]; });
  for (uint32_t k = 1; k < stored; ++k)
    if (uint64_t(dir[2 * order[k - 1]]) + dir[2 * order[k - 1] + 1] > dir[2 * order[k]]) return -7;
  return 0;
}

// Copies the old file's bytes [from, to) to out at its position: 0, -4 the old file could not
// be read (or ended early), -6 the new one not written.
int copyrange(int in, int out, uint64_t from, uint64_t to) {
  while (from < to) {
    const size_t want = size_t(std::min<uint64_t>(copybuf.size(), to - from));
    const ssize_t got = readall(in, copybuf.data(), want, off_t(from));
    if (got <= 0) return -4;
    if (writeall(out, copybuf.data(), size_t(got)) != 0) return -6;
    from += uint64_t(got);
  }
  return 0;
}

// Writes the new file to out from the old one (in, n entries, size bytes, directory in dir)
// with the changes: the old data in its order without the changed resources' old bytes, then
// the new data in the order of the changes. 0, -4 or -6.
int rebuild(int in, uint32_t n, uint64_t size, const resedit* edits, int count, int out) {
  uint32_t n2 = n;
  for (int k = 0; k < count; ++k) n2 = std::max(n2, uint32_t(edits[k].n) + 1);
  const uint64_t datastart = headsize + uint64_t(entrysize) * n;
  // the old bytes that go, in file order (they never overlap: the directory was checked)
  uint32_t gone = 0;
  for (int k = 0; k < count; ++k)
    if (dir[2 * size_t(edits[k].n)] != 0) order[gone++] = uint16_t(edits[k].n);
  std::sort(order.begin(), order.begin() + gone,
            [](uint16_t a, uint16_t b) { return dir[2 * a] < dir[2 * b]; });
  uint64_t kept = size - datastart;
  for (uint32_t k = 0; k < gone; ++k) {
    cut[2 * k] = dir[2 * order[k]];
    cut[2 * k + 1] = dir[2 * order[k] + 1];
    kept -= cut[2 * k + 1];
  }
  // what followed a dropped resource moves down; a longer directory pushes all data up
  const uint32_t grow = entrysize * (n2 - n);
  for (uint32_t i = 0; i < n2; ++i) {
    if (dir[2 * i] == 0) continue;
    uint32_t down = 0;
    for (uint32_t k = 0; k < gone; ++k)
      if (cut[2 * k] < dir[2 * i]) down += cut[2 * k + 1];
    dir[2 * i] = dir[2 * i] - down + grow;
  }
  uint64_t at = headsize + uint64_t(entrysize) * n2 + kept;
  for (int k = 0; k < count; ++k) {
    const size_t r = size_t(edits[k].n);
    dir[2 * r] = edits[k].len > 0 ? uint32_t(at) : 0;
    dir[2 * r + 1] = uint32_t(edits[k].len);
    at += uint64_t(edits[k].len);
    if (at > 0xFFFFFFFFu) return -6;   // offsets are 32 bits
  }

  put32(headbuf.data(), fourcc("GROX"));
  put32(headbuf.data() + 4, n2);
  for (uint32_t i = 0; i < n2; ++i) {
    put32(headbuf.data() + headsize + entrysize * i, dir[2 * i]);
    put32(headbuf.data() + headsize + entrysize * i + 4, dir[2 * i + 1]);
  }
  if (writeall(out, headbuf.data(), headsize + entrysize * n2) != 0) return -6;
  uint64_t from = datastart;
  for (uint32_t k = 0; k <= gone; ++k) {
    const uint64_t to = k < gone ? cut[2 * k] : size;
    if (const int bad = copyrange(in, out, from, to)) return bad;
    if (k < gone) from = uint64_t(cut[2 * k]) + cut[2 * k + 1];
  }
  for (int k = 0; k < count; ++k)
    if (edits[k].len > 0 && writeall(out, edits[k].data, size_t(edits[k].len)) != 0) return -6;
  return 0;
}

// Whether a list of changes cannot be applied: none, too many, a number outside 0..511 or
// given twice, a negative length, or bytes missing.
bool badedits(const resedit* edits, int count) {
  if (!edits || count < 1 || count > maxresources) return true;
  for (int k = 0; k < count; ++k) {
    const resedit& e = edits[k];
    if (e.n < 0 || e.n >= maxresources || e.len < 0 || (e.len > 0 && !e.data)) return true;
    for (int j = 0; j < k; ++j)
      if (edits[j].n == e.n) return true;
  }
  return false;
}

}  // namespace

int rlout(int fd, uint32_t value) {
  std::array<uint8_t, 4> b;
  put32(b.data(), value);
  return writeall(fd, b.data(), b.size());
}

int getresource(int n, uint8_t* dst, int max) {
  const int fd = openregular(resourcename.data());
  if (fd < 0) return -1;   // missing, or no regular file
  const int result = readresource(fd, n, dst, max);
  close(fd);
  return result;
}

int readresource(int fd, int n, uint8_t* dst, int max) {
  uint32_t count = 0;
  int result = readhead(fd, &count);
  if (result == 0 && n >= 0 && uint32_t(n) < count && max > 0 && dst) {
    std::array<uint8_t, entrysize> e;
    if (readall(fd, e.data(), e.size(), off_t(headsize + entrysize * uint32_t(n))) == ssize_t(e.size())) {
      const uint32_t off = be32(e.data());
      const uint32_t m = std::min(be32(e.data() + 4), uint32_t(max));
      if (off != 0 && m != 0) {
        const ssize_t got = readall(fd, dst, m, off_t(off));
        result = got > 0 ? int(got) : 0;
      }
    }
  }
  return result;
}

int checkresources() {
  const int fd = openregular(resourcename.data());
  if (fd < 0) return -1;
  uint32_t n = 0;
  uint64_t size = 0;
  const int fault = loaddirectory(fd, &n, &size);
  close(fd);
  return fault;
}

int putresource(int r, const uint8_t* data, int len) {
  const resedit one = {r, data, len};
  return putresources(&one, 1);
}

int putresources(const resedit* edits, int count) {
  if (badedits(edits, count)) return -5;
  // from the read of the old file to the new one's rename no other writer comes between
  filelock l;
  if (const int busy = lockopen(l, resourcename.data())) return busy;
  const int result = putresourcesheld(l, edits, count);
  lockclose(l);
  return result;
}

int putresourcesheld(const filelock& l, const resedit* edits, int count) {
  if (badedits(edits, count)) return -5;
  uint32_t n = 0;
  uint64_t size = 0;
  int result = loaddirectory(l.fd, &n, &size);
  if (result == 0) {
    tempout t;
    if (tempopen(t, resourcename.data(), 0600) != 0) {
      result = -6;
    } else {
      result = rebuild(l.fd, n, size, edits, count, t.fd);
      if (result != 0) tempdrop(t);
      else if (tempcommit(t) != 0) result = -6;
    }
  }
  return result;
}

const char* resourcefault(int code) {
  switch (code) {
    case -1: return "cannot open the library (missing, or not a regular file)";
    case -2: return "the library is cut short";
    case -3: return "not a library of levels";
    case -4: return "cannot read the library";
    case -5: return "no such resource number";
    case -6: return "cannot write the new library";
    case -7: {
      static std::array<char, 256> text{};
      if (!text[0]) std::snprintf(text.data(), text.size(), "%s; it was not written. %s", damagedlibrary, recoverlibrary);
      return text.data();
    }
    case -8: return "another program holds the library's lock; nothing was written, try again";
    default: return "the library could not be written";
  }
}
