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

// Milliseconds of the monotonic clock, for the waits of the lock.
long nowms();


// Takes set's pixels and palette as they are now for what was last loaded or saved.
void markgfxsaved(int set);

#endif
