// Whether a level can be won: the warnings the editor's write and groxtool import give, over a
// table of small levels.
#include <gtest/gtest.h>

#include <string>

#include "edit/edit.h"
#include "edit_testlib.h"
#include "world/world.h"

namespace {

using namespace edittest;

// The hero on a floor with a ladder out at column 20.
grid ladderlevel() {
  grid g = floorlevel();
  for (int row = 1; row <= 14; row++) g[cell(row, 20)] = cladder;
  return g;
}

struct reachcase {
  const char* what;
  grid g;
  const char* warning;   // null: none
};

TEST(Reach, WarningsForLevelsThatCannotBeWon) {
  grid gold = ladderlevel();
  gold[cell(14, 10)] = cgold;
  grid walled = gold;
  walled[cell(14, 9)] = cstone;
  walled[cell(14, 11)] = cstone;
  walled[cell(13, 10)] = cstone;
  grid pit = ladderlevel();          // gold in a pit of stone that the hero drops into
  for (int row = 1; row <= 14; row++) pit[cell(row, 20)] = cempty;
  for (int row = 1; row <= 14; row++) pit[cell(row, 22)] = cladder;
  pit[cell(14, 8)] = cempty;
  pit[cell(15, 8)] = cempty;
  pit[cell(16 - 1, 8)] = cgold;      // the floor's cell, now the pit's bottom
  pit[cell(15, 7)] = cstone;
  pit[cell(15, 9)] = cstone;
  for (int col = 2; col <= 25; col++) pit[cell(15, col)] = col == 8 ? cgold : cstone;
  pit[cell(14, 8)] = cempty;
  grid escape = floorlevel();        // the way out comes with the last gold
  escape[cell(14, 10)] = cgold;
  for (int row = 1; row <= 14; row++) escape[cell(row, 20)] = cescape;
  const reachcase cases[] = {
      {"a floor and nothing else", floorlevel(), "warning: no way out can be reached"},
      {"a ladder out", ladderlevel(), nullptr},
      {"gold on the way", gold, nullptr},
      {"gold walled in with stone", walled, "warning: gold at row 14 column 9 cannot be reached"},
      {"escape ladders after the gold", escape, nullptr},
  };
  for (const reachcase& c : cases) {
    const char* got = reachwarning(c.g);
    if (c.warning == nullptr) EXPECT_EQ(got, nullptr) << c.what << ": " << got;
    else EXPECT_STREQ(got ? got : "(none)", c.warning) << c.what;
  }
  reachreport r;
  reachlevel(pit, r);
  EXPECT_EQ(r.cutcount, 0);
  EXPECT_EQ(r.stuckcount, 1) << "gold at the bottom of a stone pit leads nowhere";
}

}  // namespace
