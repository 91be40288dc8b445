// Shared by the tests that compare whole states of play: the rows of the world compared as
// values, and the names of those that differ.
#ifndef GROX_TESTS_WORLD_COMPARE_H
#define GROX_TESTS_WORLD_COMPARE_H

#include <cstring>
#include <string>
#include <type_traits>

#include "world/world.h"

namespace worldcompare {

// Values of the rows compared as values: the padding inside an entity or a hole is no part of it.
inline bool same(const entity& a, const entity& b) {
  return a.x == b.x && a.y == b.y && a.spr == b.spr && a.startcell == b.startcell && a.flags == b.flags &&
         a.headdir == b.headdir && a.counter == b.counter && a.hole == b.hole && a.dir == b.dir &&
         a.bit == b.bit && a.droptimer == b.droptimer && a.step == b.step;
}
inline bool same(const digging& a, const digging& b) {
  return a.x == b.x && a.y == b.y && a.cell == b.cell && a.spr == b.spr && a.timer == b.timer;
}
template <class T>
inline bool same(const T& a, const T& b) {
  static_assert(std::has_unique_object_representations_v<T>, "compared byte by byte only without padding");
  return std::memcmp(&a, &b, sizeof a) == 0;
}
template <class T, size_t n>
inline bool same(const std::array<T, n>& a, const std::array<T, n>& b) {
  for (size_t i = 0; i < n; ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}

// The rows that differ between the world and s, by name.
inline std::string rowsapart(const worldstate& s) {
  std::string apart;
#define APART(name, start, ...) \
  if (!same(name, s.name)) apart += " " #name;
  WORLDVARS(APART)
#undef APART
  return apart;
}

}  // namespace worldcompare

#endif
