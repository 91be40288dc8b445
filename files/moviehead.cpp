// The head of a movie record, byte by byte: score least significant byte first, name, start.
#include "files/files.h"

bool readmoviehdr(const uint8_t* p, int n, moviehdr& h) {
  std::array<uint8_t, moviehead> b{};
  for (int i = 0; i < n && i < moviehead; ++i) b[size_t(i)] = p[i];
  h.score = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  for (size_t i = 0; i < h.name.size(); ++i) h.name[i] = char(b[4 + i]);
  h.start = b[20];
  return n >= moviehead;
}

void writemoviehdr(const moviehdr& h, uint8_t* p) {
  const uint32_t s = uint32_t(h.score);
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(s >> (8 * i));
  for (size_t i = 0; i < h.name.size(); ++i) p[4 + i] = uint8_t(h.name[i]);
  p[20] = h.start;
}
