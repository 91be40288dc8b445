// The status line's text, the bonus clock and the drawing of changed characters, headless.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/grox.h"
#include "x/x.h"

namespace {

struct statuscase {
  int level;
  int32_t best;
  const char* name;
  int bonus;
  int32_t points;
  const char* want;   // the first 72 characters
  std::size_t length; // of the whole text kept in topwant
};

void setline(const statuscase& c) {
  statusreset();
  clevel = c.level;
  bestscore = c.best;
  bestname.fill(0);
  std::strncpy(bestname.data(), c.name, 16);
  time1 = c.bonus;
  score = c.points;
}

TEST(StatusText, FormatsEveryFieldInItsColumns) {
  const statuscase cases[] = {
      // the example line: exactly 72 characters
      {3, 20000, "ann", 100, 0,
       "LEVEL 0003       BEST 20000  ann               BONUS 10000   SCORE 00000", 72},
      // a holder of 16 characters still leaves two spaces before BONUS
      {12, 43450, "abcdefghijklmnop", 27, 20750,
       "LEVEL 0012       BEST 43450  abcdefghijklmnop  BONUS 02700   SCORE 20750", 72},
      {0, 0, "", 0, 0,
       "LEVEL 0000       BEST 00000                    BONUS 00000   SCORE 00000", 72},
      // a score of six digits pushes its field one place right: the last digit falls off
      {1, 0, "", 100, 123456,
       "LEVEL 0001       BEST 00000                    BONUS 10000   SCORE 12345", 73},
      // a wide best score shifts everything after it; topwant keeps 75 characters at most
      {2, 123456789, "bob", 5, 99999,
       "LEVEL 0002       BEST 123456789  bob               BONUS 00500   SCORE 9", 75},
  };
  for (const statuscase& c : cases) {
    setline(c);
    mtflag = 3;
    maketext();
    EXPECT_EQ(std::string(topwant.data(), 72), c.want) << c.name;
    EXPECT_EQ(std::strlen(topwant.data()), c.length) << c.name;
    EXPECT_EQ(mtflag, 0);
  }
}

struct clockcase {
  const char* what;
  uint8_t play, frozen;
  int bonus, ticks;
  int wantbonus, wanttime2, wantflag;
};

TEST(StatusText, BonusClockCountsOnlyWhilePlayedAndAboveZero) {
  const clockcase cases[] = {
      {"59 ticks", 1, 0, 100, 59, 100, 59, 0},
      {"60 ticks", 1, 0, 100, 60, 99, 0, 1},
      {"two units", 1, 0, 100, 121, 98, 1, 2},
      {"frozen at the start", 1, 1, 100, 600, 100, 0, 0},
      {"not playing", 0, 0, 100, 600, 100, 0, 0},
      {"stops at zero", 1, 0, 1, 200, 0, 0, 1},
      {"already zero", 1, 0, 0, 100, 0, 0, 0},
  };
  for (const clockcase& c : cases) {
    playing = c.play;
    freezing = c.frozen;
    time1 = c.bonus;
    time2 = 0;
    mtflag = 0;
    for (int i = 0; i < c.ticks; i++) dectime();
    EXPECT_EQ(time1, c.wantbonus) << c.what;
    EXPECT_EQ(time2, c.wanttime2) << c.what;
    EXPECT_EQ(mtflag, c.wantflag) << c.what;
  }
  playing = 0;
  freezing = 0;
}

TEST(StatusText, FixtextCopiesOnlyWhatChangedWhilePlaying) {
  setline({7, 500, "eve", 42, 250, "", 0});
  playing = 0;
  needtoptext = needbottomtext = 0;
  maketext();
  fixtext();  // not playing: nothing is drawn
  EXPECT_EQ(toptext[0], 0);
  EXPECT_EQ(needtoptext, 0);

  playing = 1;
  fixtext();
  EXPECT_EQ(std::string(toptext.data(), 72), std::string(topwant.data(), 72));
  EXPECT_EQ(needtoptext, 1);
  EXPECT_EQ(needbottomtext, 0);  // nothing writes the second line

  needtoptext = 0;
  fixtext();
  EXPECT_EQ(needtoptext, 0);  // unchanged: nothing to copy

  score = 500;
  maketext();
  fixtext();
  EXPECT_EQ(needtoptext, 1);
  EXPECT_EQ(std::string(toptext.data() + 61, 11), "SCORE 00500");

  bottomwant[5] = 'x';
  fixtext();
  EXPECT_EQ(bottomtext[5], 'x');
  EXPECT_EQ(needbottomtext, 1);
  playing = 0;
  statusreset();
}

TEST(StatusText, ResetEmptiesTheLinesAndTheLinePosition) {
  topwant.fill('a');
  toptext.fill('b');
  bottomwant.fill('c');
  bottomtext.fill('d');
  pty = 300;
  statusreset();
  for (char c : topwant) EXPECT_EQ(c, 0);
  for (char c : toptext) EXPECT_EQ(c, 0);
  for (char c : bottomwant) EXPECT_EQ(c, 0);
  for (char c : bottomtext) EXPECT_EQ(c, 0);
  EXPECT_EQ(pty, 0);
}

TEST(StatusText, LineDrawersMovePtyDownSixteenEachEvenWhenEmpty) {
  pty = 150;
  centertext("");
  EXPECT_EQ(pty, 166);
  lefttext("abc");
  EXPECT_EQ(pty, 182);
  centertext("YOU PASSED THE LEVEL!");
  EXPECT_EQ(pty, 198);
}

}  // namespace
