// The fixed tables built at start-up: look variants, shadow casters, pixel-to-cell tables.
#include <gtest/gtest.h>

#include "core/grox.h"
#include "world/world.h"

namespace {

TEST(tables, randomsfirsttwelveandstable) {
  worldreset();
  maketables();
  // Each value is the low two bits of the register after one more step from 1: the tenth step
  // leaves 0x005A, which gives 2, then 0x002D gives 1 and 0xB416 gives 2.
  const int want[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 2};
  for (int i = 0; i < 12; i++) EXPECT_EQ(randoms[i], want[i]) << i;
  for (uint8_t v : randoms) ASSERT_LE(v, 3);
  const grid first = randoms;
  const int seedafter = seed;
  // the register stepped 476 times from 1, the same on every start
  int s = 1;
  for (int i = 0; i < gridsize; i++) s = (s >> 1) ^ ((s & 1) ? 0xB400 : 0);
  EXPECT_EQ(seedafter, s);
  // 9 lies outside the table's range, so an entry left unwritten would show. Nothing resets the
  // seed before the second call, so equal tables mean that maketables restarts the register
  // itself.
  randoms.fill(9);
  maketables();
  EXPECT_EQ(randoms, first);
}

TEST(tables, shadowcasters) {
  worldreset();
  maketables();
  for (int c = 0; c < 16; c++) {
    const bool casts = c == 1 || c == 2 || c == 5 || c == 10 || c == 14;
    EXPECT_EQ(smap[c], casts ? 1 : 0) << c;
  }
}

TEST(tables, pixeltocell) {
  worldreset();
  maketables();
  struct row {
    const char* table;
    int index, want;
  } rows[] = {
      {"xcomp", 0, 1},      {"xcomp", 639, 27},   {"xcomp", 20, 2},      {"xcomp", 19, 1},
      {"ycomp", 0, -1},     {"ycomp", 1, 0},      {"ycomp", 47, 0},      {"ycomp", 48, 1},
      {"ycomp", 71, 1},     {"ycomp", 479, 18},   {"ycomp2", 0, -28},    {"ycomp2", 48, 28},
      {"ycomp2", 479, 504}, {"centerx", 8, 0},    {"centerx", 9, -2},    {"centerx", 19, -2},
      {"centerx", 20, 2},   {"centerx", 31, 2},   {"centerx", 32, 0},    {"centerx", 639, -2},
      {"centery", 12, 0},   {"centery", 0, 2},    {"centery", 13, -2},   {"centery", 23, -2},
      {"centery", 24, 2},   {"centery", 36, 0},   {"centery", 479, -2},
  };
  for (const auto& r : rows) {
    // A table name that matches none of the lines below would leave 0 here, so a new row needs its
    // own line.
    int got = 0;
    const std::string t = r.table;
    if (t == "xcomp") got = xcomp[r.index];
    if (t == "ycomp") got = ycomp[r.index];
    if (t == "ycomp2") got = ycomp2[r.index];
    if (t == "centerx") got = centerx[r.index];
    if (t == "centery") got = centery[r.index];
    EXPECT_EQ(got, r.want) << r.table << "[" << r.index << "]";
  }
  // a figure at an even x stepping by centerx reaches an aligned x (x mod 24 = 8), stops there
  for (int x = 2; x < 630; x += 2) {
    int p = x;
    // The longest way is 12 pixels, six steps, as from x = 20 to 32. The bound of 12 steps ends
    // the loop even if two entries pointed at each other.
    for (int n = 0; n < 12 && centerx[p]; n++) p += centerx[p];
    ASSERT_EQ(p % 24, 8) << x;
    ASSERT_LE(std::abs(p - x), 12) << x;
  }
}

}  // namespace
