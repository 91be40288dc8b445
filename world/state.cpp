// The whole state of play: the one definition of each of its globals, the snapshot that a
// search over the rules copies to try a move and take it back, and the reset tests start from.
#include <type_traits>

#include "world/worldlocal.h"

static_assert(std::is_trivially_copyable_v<worldstate>, "a world state is copied as plain bytes");

// in the order of the rows, so a start value made from a row above it sees that row made
#define WORLDDEFINE(name, start, ...) __VA_ARGS__ name = start;
WORLDVARS(WORLDDEFINE)
#undef WORLDDEFINE

void saveworld(worldstate& s) {
#define WORLDSAVE(name, start, ...) s.name = name;
  WORLDVARS(WORLDSAVE)
#undef WORLDSAVE
}

void restoreworld(const worldstate& s) {
#define WORLDRESTORE(name, start, ...) name = s.name;
  WORLDVARS(WORLDRESTORE)
#undef WORLDRESTORE
}

void worldreset() {
#define WORLDRESET(name, start, ...) name = start;
  WORLDVARS(WORLDRESET)
#undef WORLDRESET
  maketables();
}
