// The integer line walk that both editors stroke along.
#include <cstdlib>

#include "core/grox.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

linewalk linestart(int x0, int y0, int x1, int y1) {
  const int ax = std::abs(x1 - x0), ay = std::abs(y1 - y0);
  linewalk w{};
  w.x = x0;
  w.y = y0;
  w.sx = sign(x1 - x0);
  w.sy = sign(y1 - y0);
  w.xmajor = ax > ay;   // equal lengths walk the diagonal: the minor axis steps every time
  w.major = w.xmajor ? ax : ay;
  w.minor = w.xmajor ? ay : ax;
  w.left = w.major;
  w.d = 2 * w.minor - w.major;
  return w;
}

int linestep(linewalk& w) {
  if (w.left == 0) return 0;
  w.left--;
  int& a = w.xmajor ? w.x : w.y;
  int& b = w.xmajor ? w.y : w.x;
  a += w.xmajor ? w.sx : w.sy;
  // the minor axis steps when d says so, a tie (d = 0) included
  if (w.d < 0) {
    w.d += 2 * w.minor;
  } else {
    w.d += 2 * w.minor - 2 * w.major;
    b += w.xmajor ? w.sy : w.sx;
  }
  return 1;
}
