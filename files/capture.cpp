// Screen captures: the frame as shown, written as an ILBM with a palette that describes it
// and as a PNG of the same number.
#include "files/files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace {

constexpr int capsize = capw * caph;
constexpr int maxcapture = 100000;   // names tried before giving up

uint8_t* capidx = nullptr;   // the frame as indices into cappal; allocated once
std::array<uint8_t, 768> cappal{};

// colours of the palette by RGB, open addressing; 0 marks a free slot
constexpr int hashsize = 1024;
std::array<uint32_t, hashsize> hashkey{};
std::array<uint8_t, hashsize> hashidx{};

int nearest(uint32_t rgb, int count) {
  long best = -1;
  int idx = 0;
  for (int i = 0; i < count; ++i) {
    const long dr = long(rgb >> 16 & 0xFF) - cappal[size_t(3 * i)];
    const long dg = long(rgb >> 8 & 0xFF) - cappal[size_t(3 * i + 1)];
    const long db = long(rgb & 0xFF) - cappal[size_t(3 * i + 2)];
    const long d = dr * dr + dg * dg + db * db;
    if (best < 0 || d < best) {
      best = d;
      idx = i;
    }
  }
  return idx;
}

// Gives every distinct colour an index in order of first appearance; past 256 colours a
// pixel takes the nearest colour already in the palette.
void indexframe(const uint8_t* rgbframe) {
  hashkey.fill(0);
  cappal.fill(0);
  int count = 0;
  uint32_t lastmiss = 0xFFFFFFFFu;
  uint8_t lastidx = 0;
  for (int i = 0; i < capsize; ++i) {
    const uint8_t* p = rgbframe + 3 * i;
    const uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    const uint32_t key = rgb + 1;
    uint32_t h = (rgb * 2654435761u) >> 22;
    while (hashkey[h] != 0 && hashkey[h] != key) h = (h + 1) & (hashsize - 1);
    if (hashkey[h] == key) {
      capidx[i] = hashidx[h];
    } else if (count < 256) {
      hashkey[h] = key;
      hashidx[h] = uint8_t(count);
      cappal[size_t(3 * count)] = p[0];
      cappal[size_t(3 * count + 1)] = p[1];
      cappal[size_t(3 * count + 2)] = p[2];
      capidx[i] = uint8_t(count++);
    } else {
      if (rgb != lastmiss) {
        lastmiss = rgb;
        lastidx = uint8_t(nearest(rgb, count));
      }
      capidx[i] = lastidx;
    }
  }
}

void csline(uint8_t* dst, int y) {
  for (int x = 0; x < capw; ++x) dst[x] = capidx[y * capw + x];
}

void pngline(uint8_t* dst, int y, void* rgb) {
  const uint8_t* row = static_cast<const uint8_t*>(rgb) + 3 * y * capw;
  for (int i = 0; i < 3 * capw; ++i) dst[i] = row[i];
}

// Takes a name by creating it exclusively, so no existing file or link is written through:
// 1 taken, 0 there already, -1 it cannot be made.
int takename(const char* name) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    close(fd);
    return 1;
  }
  return errno == EEXIST ? 0 : -1;
}

}  // namespace

void writecapture(const uint8_t* rgb) {
  if (!capidx) capidx = new (std::nothrow) uint8_t[capsize];
  if (!rgb || !capidx) return;
  indexframe(rgb);
  // both names of one number are taken; each picture then replaces its empty file once it
  // is complete. The ILBM holds at most 256 colours, the PNG every colour as shown.
  std::array<char, 32> lbm{}, png{};
  for (int n = 0; n < maxcapture; ++n) {
    snprintf(lbm.data(), lbm.size(), "CAP%03d.lbm", n);
    snprintf(png.data(), png.size(), "CAP%03d.png", n);
    const int first = takename(lbm.data());
    if (first < 0) return;
    if (first == 0) continue;
    const int second = takename(png.data());
    if (second <= 0) {
      unlink(lbm.data());
      if (second < 0) return;
      continue;
    }
    if (writeiff(lbm.data(), capw, caph, csline, cappal.data()) != 0) unlink(lbm.data());
    if (writepng(png.data(), capw, caph, 3, pngline, const_cast<uint8_t*>(rgb), 0600) != 0) unlink(png.data());
    return;
  }
}
