// Fuzz target: the ILBM writer and reader agree. The input gives a width, a height and the
// pixels (repeated to fill the picture); the picture is written with the palette, read back,
// and must come back unchanged in the part the reader keeps (at most 320 x 200).
#include <algorithm>

#include "fuzzhome.h"

namespace {

const uint8_t* src = nullptr;
size_t srclen = 0;
int width = 0;

// pixel (x, y) of the picture under test
uint8_t pixel(int x, int y) { return src[(size_t(y) * size_t(width) + size_t(x)) % srclen]; }

void row(uint8_t* dst, int y) {
  for (int x = 0; x < width; ++x) dst[x] = pixel(x, y);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  fuzzhome::setup();
  width = 1 + (data[0] << 8 | data[1]) % 640;
  const int height = 1 + data[2] % 240;
  src = data + 3;
  srclen = size - 3;
  std::array<uint8_t, 768> pal;
  for (size_t i = 0; i < pal.size(); ++i) pal[i] = src[(i * 7) % srclen];
  const std::string path = fuzzhome::local("round.lbm");
  if (writeiff(path.c_str(), width, height, row, pal.data()) != 0) fuzzhome::fail("not written");
  if (const char* msg = readiff(path.c_str())) fuzzhome::fail(msg);
  if (bmw != width || bmh != height || depth != 8) fuzzhome::fail("header differs");
  if (colormap != pal) fuzzhome::fail("palette differs");
  for (int y = 0; y < std::min(height, pich); ++y)
    for (int x = 0; x < std::min(width, picw); ++x)
      if (picloc[y * picw + x] != pixel(x, y)) fuzzhome::fail("pixel differs");
  return 0;
}
