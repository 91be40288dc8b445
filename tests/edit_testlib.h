// Helpers shared by the level editor's tests: cells, screen points, level records, libraries.
#ifndef GROX_TESTS_EDIT_TESTLIB_H
#define GROX_TESTS_EDIT_TESTLIB_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "edit/edit.h"
#include "world/world.h"

namespace edittest {

inline int cell(int row, int col) { return gridw * row + col; }
// a screen point well inside the cell of that column or row
inline int px(int col) { return 24 * col - 16 + 11; }
inline int py(int row) { return 24 * row + 36 + 11; }

inline grid emptylevel() {
  grid g;
  filllevel(g, cempty);
  return g;
}

// A small valid level: the hero on a brick floor, the rest empty.
inline grid floorlevel() {
  grid g = emptylevel();
  for (int col = 2; col <= 25; col++) g[cell(15, col)] = cbrick;
  g[cell(14, 5)] = chero;
  return g;
}

inline std::string record(const grid& g) {
  std::array<uint8_t, levelrecsize> rec{};
  packlevel(g, rec.data());
  return std::string(rec.begin(), rec.end());
}

// A resource file image: "GROX", the count, the directory, then the data back to back;
// an empty string is an absent resource.
inline std::string resfile(const std::vector<std::string>& res) {
  std::string out = "GROX";
  auto be = [&out](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
  };
  be(static_cast<uint32_t>(res.size()));
  uint32_t at = 8 + 8 * static_cast<uint32_t>(res.size());
  for (const auto& r : res) {
    be(r.empty() ? 0 : at);
    be(static_cast<uint32_t>(r.size()));
    at += static_cast<uint32_t>(r.size());
  }
  for (const auto& r : res) out += r;
  return out;
}

}  // namespace edittest

#endif
