// Saving the picture set being edited into the local directory.
#include "anim/anim.h"
#include "files/files.h"
#include "files/fileslocal.h"

#include <cstring>

namespace {
void picline(uint8_t* dst, int y) {
  std::memcpy(dst, gfxsets[size_t(workingon)].pixels + y * picw, picw);
}
}  // namespace

// Always into the local directory, where it hides the library's picture of that name.
int savegfx() {
  if (workingon < 0 || workingon >= int(gfxsets.size())) return 1;
  const gfxset& g = gfxsets[size_t(workingon)];
  pathname p;
  if (!g.pixels || !joinpath(p.data(), localname.data(), localdirname.data(), gfxnames[size_t(workingon)]))
    return 1;
  const int fault = writeiff(p.data(), picw, pich, picline, g.pal.data());
  if (fault == 0) markgfxsaved(workingon);
  return fault;
}
