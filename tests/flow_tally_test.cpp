// The end-of-level tally's arithmetic and the best score it stores, in this process: the
// level end runs on this thread against a window on Xvfb, a helper thread presses space.
#include <atomic>
#include <chrono>
#include <thread>

#include "flow_helpers.h"

using namespace flowtest;

namespace {

class FlowTally : public windowsuite {};

struct tallycase {
  const char* what;
  int level;
  int32_t stored;   // best score already stored for the level; -1: none
  int32_t points;   // score at the end of play
  int bonus;        // time1 at the end of play
  int flags;        // playflags
  int32_t want;     // best score stored afterwards; -1: none; the stored one: unchanged
};

// One passed level: the attempt is set up as play leaves it, then nextlevel opens its tally
// and the frames run while space is pressed from another thread until the tally is left.
std::vector<uint8_t> shown;

void passlevel(const tallycase& c, const std::string& home, int next) {
  shown.clear();
  useresources(home);
  ASSERT_TRUE(endofplay(c.level, c.points, c.bonus, c.flags));

  // the tally as the window shows it, taken before space is pressed
  std::atomic<bool> done{false};
  std::thread presser([&] {
    for (int i = 0; i < 200 && shown.empty(); i++) {
      std::vector<uint8_t> rgb = xgrab(FlowTally::win);
      if (tallyshown(rgb)) shown = std::move(rgb);
      else std::this_thread::sleep_for(std::chrono::milliseconds(framems));
    }
    pressspace(done);
  });
  nextlevel(1);
  // the tally is a screen of the frame loop: its frames run until space leaves it
  for (int i = 0; i < 2000 && mode == mode8; i++) iterate();
  done.store(true);
  presser.join();
  // the game goes on, recording, at the next level (level 1 after the last)
  EXPECT_EQ(clevel, next) << c.what;
  EXPECT_EQ(recording, 1) << c.what;
  EXPECT_EQ(mode, mode1) << c.what;
  spritesoff();
}

TEST_F(FlowTally, BonusesAddUpAndOnlyAHigherScoreIsStored) {
  const tallycase cases[] = {
      {"time bonus 37 and no trapping", 1, -1, 250, 37, 0, 250 + 3700 + 20000},
      {"trapped, none killed", 1, -1, 0, 100, 0x01, 10000 + 10000},
      {"trapped and killed: no bonus", 1, -1, 500, 0, 0x03, 500},
      {"killed without trapping counts as never trapped", 1, -1, 500, 0, 0x02, 20500},
      {"equal to the best: nothing stored", 1, 20000, 0, 100, 0x01, 20000},
      {"one more than the best", 1, 19999, 0, 100, 0x01, 20000},
      {"below the best", 2, 30000, 0, 50, 0x01, 30000},
  };
  for (const tallycase& c : cases) {
    const std::string home = makehome({walklevel(), walklevel()});
    if (c.stored >= 0)
      putmovie(home, c.level, movierecord(c.stored, "old", {{12, aright}, {1, aup}}));
    const std::string before = readfile(home + "/.groxer/levels.gxl");
    passlevel(c, home, c.level == 1 ? 2 : 1);
    ASSERT_FALSE(shown.empty()) << c.what << ": no tally seen";
    const std::vector<uint8_t> m = readmovie(home, c.level);
    // without a bonus line the lines below move up by one
    const bool high = inkspan(shown, highscorey - (c.flags == 0x03 ? 16 : 0)).first != -1;
    if (c.want == c.stored) {
      EXPECT_EQ(readfile(home + "/.groxer/levels.gxl"), before) << c.what;
      EXPECT_FALSE(high) << c.what;
      continue;
    }
    EXPECT_TRUE(high) << c.what;
    ASSERT_EQ(m.size(), 23u) << c.what;  // the head and the run being recorded
    EXPECT_EQ(moviescore(m), c.want) << c.what;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data() + 4), 16),
              std::string("tallyman\0\0\0\0\0\0\0\0", 16))
        << c.what;
    EXPECT_EQ(m[21], 7) << c.what;
    EXPECT_EQ(m[22], aright) << c.what;
  }
}

TEST_F(FlowTally, PassingTheBuiltInLevelStoresNothing) {
  const std::string home = makehome({walklevel()});
  const std::string before = readfile(home + "/.groxer/levels.gxl");
  // more than the built-in best of 43450: it would be a new best anywhere else
  passlevel({"level 0", 0, -1, 30000, 27, 0, -1}, home, 1);
  ASSERT_FALSE(shown.empty()) << "no tally seen";
  EXPECT_NE(inkspan(shown, 150 + 5 * 16).first, -1);  // the final score
  EXPECT_EQ(inkspan(shown, highscorey).first, -1) << "no high-score line";
  EXPECT_EQ(readfile(home + "/.groxer/levels.gxl"), before);
  EXPECT_FALSE(fileexists(home + "/.groxer/levels.gxl.bak"));
}

}  // namespace
