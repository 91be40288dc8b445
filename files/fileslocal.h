// Internal helpers of the data files: big-endian fields and whole reads and writes.
#ifndef GROX_FILESLOCAL_H
#define GROX_FILESLOCAL_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

constexpr uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
constexpr void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}
constexpr void put16(uint8_t* p, unsigned v) {
  p[0] = uint8_t(v >> 8); p[1] = uint8_t(v);
}
constexpr uint32_t fourcc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
         uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

// Reads up to n bytes at the file position (or at off when off >= 0); short only at the end.
// Returns the bytes read, or -1 on a read error.
ssize_t readall(int fd, void* dst, size_t n, off_t off = -1);
// Writes all n bytes (at off when off >= 0); 0 done, -1 failed or fell short.
int writeall(int fd, const void* src, size_t n, off_t off = -1);

// Calls take(line, len) for each line of the open file (its end of line and a CR before it
// removed), cut at linemax bytes; stops when take answers false. A read error ends the lines
// early; a last line without an end counts too.
template <int linemax, typename F>
void eachline(int fd, F take) {
  std::array<char, 4096> buf;
  std::array<char, linemax> line;
  int len = 0;
  bool cut = false;
  for (;;) {
    const ssize_t got = readall(fd, buf.data(), buf.size());
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; i++) {
      const char c = buf[static_cast<size_t>(i)];
      if (c == '\n') {
        if (len > 0 && line[static_cast<size_t>(len) - 1] == '\r') len--;
        if (!take(line.data(), len)) return;
        len = 0;
        cut = false;
      } else if (len < linemax && !cut) {
        line[static_cast<size_t>(len++)] = c;
      } else {
        cut = true;
      }
    }
    if (got < static_cast<ssize_t>(buf.size())) break;
  }
  if (len > 0) take(line.data(), len);
}

// The file name beside path (in its directory) into dst of 256 bytes; 0 (dst "") when it does
// not fit.
int filebeside(char* dst, const char* path, const char* name);

// Milliseconds of the monotonic clock, for the waits of the lock.
long nowms();


// Takes set's pixels and palette as they are now for what was last loaded or saved.
void markgfxsaved(int set);

#endif
