// The best game of a level: stored under the library's lock against what is stored then.
#include "files/files.h"
#include "files/fileslocal.h"

#include <cerrno>

namespace {

// Under the lock on fd: what the game comes to against the library as it is now.
int decide(const filelock& l, bestgame& g) {
  const int fd = l.fd;
  std::array<uint8_t, levelbytes> now{};
  const int got = readresource(fd, 2 * g.level - 2, now.data(), levelbytes);
  if (got < 0) return got;
  // a level imported or written since the game began: its movie would not win there
  if (got != levelbytes || now != g.rec) return bestchanged;
  std::array<uint8_t, moviehead> head{};
  const int stored = readresource(fd, 2 * g.level - 1, head.data(), moviehead);
  if (stored < 0) return stored;
  moviehdr old, ours;
  readmoviehdr(head.data(), stored, old);
  readmoviehdr(g.movie, g.len, ours);
  if (stored > 0 && old.score >= ours.score) return bestbeaten;
  const resedit e = {2 * g.level - 1, g.movie, g.len};
  const int written = putresourcesheld(l, &e, 1);
  if (written != 0) {
    g.error = errno;
    return written;
  }
  return beststored;
}

}  // namespace

int putbest(bestgame& g) {
  if (g.level < 1 || 2 * g.level - 1 >= maxresources || !g.movie || g.len < moviehead)
    return -5;
  if (g.since < 0) g.since = nowms();
  filelock l;
  const int locked = locktry(l, resourcename.data());
  if (locked == -8) return nowms() - g.since < lockwait ? bestwaiting : -8;
  if (locked != 0) return locked;
  const int result = decide(l, g);
  lockclose(l);
  return result;
}
