// Saving the picture set being edited into the local directory.
#include "files/files.h"
#include "files/fileslocal.h"

#include <cstring>

namespace {
const uint8_t* savepixels = nullptr;   // the set being written

void picline(uint8_t* dst, int y) { std::memcpy(dst, savepixels + y * picw, picw); }
}  // namespace

// Always into the local directory, where it hides the library's picture of that name.
int savegfx(int set) {
  if (set < 0 || set >= int(gfxsets.size())) return 1;
  const gfxset& g = gfxsets[size_t(set)];
  pathname p;
  if (!g.pixels || !joinpath(p.data(), localname.data(), localdirname.data(), gfxnames[size_t(set)]))
    return 1;
  savepixels = g.pixels;
  const int fault = writeiff(p.data(), picw, pich, picline, g.pal.data());
  if (fault == 0) markgfxsaved(set);
  return fault;
}
