// The resource file: numbered records behind a directory, replaced whole and atomically.
#include "files/files.h"
#include "files/fileslocal.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr uint32_t headsize = 8;   // "GROX" and the entry count
constexpr uint32_t entrysize = 8;  // offset and length

std::array<uint32_t, 2 * maxresources> dir{};   // offset, length per entry while writing
std::array<uint8_t, headsize + entrysize * maxresources> headbuf{};
std::array<uint8_t, 4096> copybuf{};

// Reads and checks the head; the entry count in *n. 0, -2 short, -3 not a resource file.
int readhead(int fd, uint32_t* n) {
  std::array<uint8_t, headsize> h;
  if (readall(fd, h.data(), h.size(), 0) != ssize_t(h.size())) return -2;
  if (be32(h.data()) != fourcc("GROX")) return -3;
  *n = be32(h.data() + 4);
  return *n > uint32_t(maxresources) ? -3 : 0;   // more entries than any writer makes
}

// Copies the old file's bytes [from, to) (to = 0: to its end) to out at its position.
// 0, -4 the old file could not be read, -6 the new one not written.
int copyrange(int in, int out, uint64_t from, uint64_t to, bool toend) {
  while (toend || from < to) {
    const size_t want = toend ? copybuf.size() : size_t(std::min<uint64_t>(copybuf.size(), to - from));
    const ssize_t got = readall(in, copybuf.data(), want, off_t(from));
    if (got < 0) return -4;
    if (got == 0) return 0;
    if (writeall(out, copybuf.data(), size_t(got)) != 0) return -6;
    from += uint64_t(got);
  }
  return 0;
}

}  // namespace

int rlout(int fd, uint32_t value) {
  std::array<uint8_t, 4> b;
  put32(b.data(), value);
  return writeall(fd, b.data(), b.size());
}

int getresource(int n, uint8_t* dst, int max) {
  const int fd = open(resourcename.data(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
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
  close(fd);
  return result;
}

int putresource(int r, const uint8_t* data, int len) {
  if (r < 0 || r >= maxresources || len < 0 || (len > 0 && !data)) return -5;
  const int in = open(resourcename.data(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  uint32_t n = 0;
  if (const int bad = readhead(in, &n)) {
    close(in);
    return bad;
  }
  const ssize_t dirbytes = ssize_t(entrysize * n);
  if (readall(in, headbuf.data() + headsize, size_t(dirbytes), headsize) != dirbytes) {
    close(in);
    return -2;   // the directory is cut short
  }
  const uint32_t n2 = std::max(n, uint32_t(r) + 1);
  dir.fill(0);
  for (uint32_t i = 0; i < n; ++i) {
    dir[2 * i] = be32(headbuf.data() + headsize + entrysize * i);
    dir[2 * i + 1] = be32(headbuf.data() + headsize + entrysize * i + 4);
  }
  const uint32_t oldoff = dir[2 * size_t(r)], oldlen = dir[2 * size_t(r) + 1];
  if (oldoff != 0)   // r's old data goes: what followed it moves down
    for (uint32_t i = 0; i < n2; ++i)
      if (dir[2 * i] > oldoff) dir[2 * i] -= oldlen;
  if (n2 > n)        // a longer directory pushes all data up
    for (uint32_t i = 0; i < n2; ++i)
      if (dir[2 * i] != 0) dir[2 * i] += entrysize * (n2 - n);
  dir[2 * size_t(r)] = 0;
  dir[2 * size_t(r) + 1] = uint32_t(len);

  put32(headbuf.data(), fourcc("GROX"));
  put32(headbuf.data() + 4, n2);
  for (uint32_t i = 0; i < n2; ++i) {
    put32(headbuf.data() + headsize + entrysize * i, dir[2 * i]);
    put32(headbuf.data() + headsize + entrysize * i + 4, dir[2 * i + 1]);
  }

  tempout t;
  if (tempopen(t, resourcename.data(), 0600) != 0) {
    close(in);
    return -6;
  }
  const uint64_t datastart = headsize + uint64_t(entrysize) * n;
  int result = writeall(t.fd, headbuf.data(), headsize + entrysize * n2) == 0 ? 0 : -6;
  if (result == 0 && oldoff != 0) {
    result = copyrange(in, t.fd, datastart, std::max<uint64_t>(oldoff, datastart), false);
    if (result == 0)
      result = copyrange(in, t.fd, std::max<uint64_t>(uint64_t(oldoff) + oldlen, datastart), 0, true);
  } else if (result == 0) {
    result = copyrange(in, t.fd, datastart, 0, true);
  }
  if (result == 0 && len > 0) {
    const off_t at = lseek(t.fd, 0, SEEK_CUR);
    if (at < 0 || at > off_t(0xFFFFFFFFu) || writeall(t.fd, data, size_t(len)) != 0 ||
        lseek(t.fd, off_t(headsize + entrysize * uint32_t(r)), SEEK_SET) < 0 ||
        rlout(t.fd, uint32_t(at)) != 0)
      result = -6;
  }
  close(in);
  if (result != 0) {
    tempdrop(t);
    return result;
  }
  return tempcommit(t) == 0 ? 0 : -6;
}
