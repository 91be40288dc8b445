// Rules of play on small levels built here: the hero, digging and holes, route rating, enemies.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/support.h"
#include "core/grox.h"
#include "files/files.h"
#include "world/world.h"
#include "x/x.h"

namespace {

// One character per cell, from grid column 2: . empty  # brick  = stone  H ladder  - rope
// F false brick  E escape ladder  $ gold  e enemy  p hero  h hidden enemy  * flashing gold
// O open hole (a play-time code, for setting up a state directly)
uint8_t code(char ch) {
  switch (ch) {
    case '#': return cbrick;
    case '=': return cstone;
    case 'H': return cladder;
    case '-': return crope;
    case 'F': return cfalse;
    case 'E': return cescape;
    case '$': return cgold;
    case 'e': return cenemy;
    case 'p': return chero;
    case 'h': return chidden;
    case '*': return cflash;
    case 'O': return chole;
    default: return cempty;
  }
}

constexpr int at(int row, int col) { return gridw * row + col; }
constexpr int xof(int col) { return 24 * col - 16; }
constexpr int yof(int row) { return 24 * row + 36; }

struct rules : testing::Test {
  void SetUp() override {
    resetrules();
    playing = 1;
    clevel = 1;  // no resource file: no stored movie, nothing replays by itself
    recording = 0;
  }

  // The rows given are the bottom rows of the level, the last one being grid row 15;
  // everything else of the playfield is empty. Then the attempt starts.
  void build(const std::vector<std::string>& rows) {
    levelbuff.fill(cborder);
    for (int r = 1; r <= 15; ++r)
      for (int c = 2; c <= 25; ++c) levelbuff[at(r, c)] = cempty;
    const int first = 16 - static_cast<int>(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
      for (size_t j = 0; j < rows[i].size() && j < 24; ++j)
        levelbuff[at(first + static_cast<int>(i), 2 + static_cast<int>(j))] = code(rows[i][j]);
    initplay(clevel, randcount2);
  }

  // one frame of play with action a, as the frame loop runs it
  void tick(int a) {
    playtick(a);
    dodiggings();
  }
  void ticks(int n, int a) {
    for (int i = 0; i < n; ++i) tick(a);
  }
  // ticks with action a until done() holds, at most limit; the number of ticks run
  template <class F>
  int until(F done, int a = anone, int limit = 2000) {
    int n = 0;
    while (!done() && n < limit) {
      tick(a);
      ++n;
    }
    return n;
  }

  entity& hero() { return entities[0]; }
  entity& enemy(int k) { return entities[k]; }
  int cellof(const entity& e) { return ycomp2[e.y] + xcomp[e.x]; }
  // moves an entity to pixel (x, y), keeping movings right
  void put(entity& e, int x, int y) {
    movings[cellof(e)] &= ~e.bit;
    e.x = x;
    e.y = y;
    movings[cellof(e)] |= e.bit;
  }
};

// ---- the hero ---------------------------------------------------------------------

TEST_F(rules, HeroWalksToAWallAndStopsAligned) {
  build({"p....#"});
  for (int i = 0; i < 100; ++i) {
    tick(aright);
    ASSERT_EQ(hero().x % 2, 0);
  }
  EXPECT_EQ(hero().x, xof(6));
  EXPECT_EQ(hero().y, yof(15));
}

TEST_F(rules, RopeCatchesTheFallUnlessDownIsHeld) {
  // rows 5 and 6 of a tall empty level: the hero starts above a rope
  std::vector<std::string> rows(11, "");
  rows[0] = "......p";
  rows[1] = "-------";
  build(rows);
  tick(aleft);  // ends the freeze; he falls, so the action is dropped
  EXPECT_TRUE(hero().flags & hfalling);
  ticks(30, anone);
  EXPECT_EQ(hero().y, yof(6));  // caught the rope on the tick his y was aligned
  EXPECT_FALSE(hero().flags & hfalling);

  // hand over hand to the left: the rope figures 132..143 of the hero's set
  std::set<int> figs;
  for (int i = 0; i < 24; ++i) {
    tick(aleft);
    changesprites();
    figs.insert(hero().spr->figure);
    ASSERT_EQ(hero().y, yof(6));
  }
  EXPECT_EQ(*figs.begin(), 132);
  EXPECT_EQ(*figs.rbegin(), 143);
  EXPECT_EQ(figs.size(), 12u);

  tick(adown);  // letting go
  EXPECT_EQ(hero().y, yof(6) + 2);
  EXPECT_TRUE(hero().flags & hfalling);

  // holding down from the start, he falls through the rope to the floor
  SetUp();
  build(rows);
  ticks(200, adown);
  EXPECT_EQ(hero().y, yof(15));
}

TEST_F(rules, FalseBrickBlocksSidewaysButNotFromAbove) {
  build({"pF", "##"});
  ticks(20, aright);
  EXPECT_EQ(hero().x, xof(2));

  SetUp();
  build({"p", "F", "#"});
  tick(aright);  // dropped: he is falling
  ticks(40, anone);
  EXPECT_EQ(hero().x, xof(2));
  EXPECT_EQ(hero().y, yof(14));  // fell into the false brick and stands on the brick below
  EXPECT_EQ(levelbuff[cellof(hero())], cfalse);
}

TEST_F(rules, DigOnlyBesideEmptyCellsOverBrick) {
  struct dig {
    std::vector<std::string> rows;
    int action;
    bool digs;
    const char* why;
  };
  const dig cases[] = {
      {{"..p..", "#####"}, adigleft, true, "brick below an empty cell"},
      {{"..p..", "#####"}, adigright, true, "to the right as well"},
      {{".Op..", "#####"}, adigleft, true, "beside an open hole"},
      {{"..p..", "#=###"}, adigleft, false, "stone cannot be dug"},
      {{".$p..", "#####"}, adigleft, false, "gold beside him"},
      {{".Hp..", "#####"}, adigleft, false, "a ladder beside him"},
      {{".ep..", "#####"}, adigleft, false, "an enemy's centre beside him"},
      {{"..p..", ".#...", "#####"}, adigleft, false, "while falling"},
  };
  for (const dig& d : cases) {
    SetUp();
    build(d.rows);
    tick(d.action);
    EXPECT_EQ((hero().flags & hdigging) != 0, d.digs) << d.why;
    EXPECT_EQ(diggings[0].timer != 0, d.digs) << d.why;
    EXPECT_EQ(hero().step, 0) << d.why;  // a dig, made or refused, is no step
  }
}

TEST_F(rules, DigIsBrokenOffWhenAnEnemyStepsOverIt) {
  build({".e.p", "########################"});
  const int hole = at(15, 4);
  tick(adigleft);
  ASSERT_EQ(levelbuff[hole], cstone);
  int frames = 1;
  while (diggings[0].timer != 0 && frames < 30) {
    tick(anone);
    ++frames;
  }
  EXPECT_LE(frames, 11);
  EXPECT_TRUE(movings[hole - gridw] & enemy(1).bit);
  EXPECT_EQ(levelbuff[hole], cbrick);
  EXPECT_EQ(diggings[0].spr, nullptr);
  EXPECT_FALSE(hero().flags & hdigging);  // he may act again at once
}

TEST_F(rules, HoleLifeFollowsItsTimer) {
  build({"..p", "###"});
  const int hole = at(15, 3);
  const int bit = 1 << 15;
  struct state {
    int frame;
    uint8_t cell;
    int figure;  // of the hole's sprite, -1 none
  };
  const state table[] = {
      {1, cstone, 63},    {4, cstone, 63},    {5, cstone, 64},  {11, cstone, 65},
      {24, cstone, 68},   {25, chole, -1},    {335, chole, -1}, {336, chole, 67},
      {359, chole, 62},   {360, cbrick, -1},
  };
  int frame = 0;
  for (const state& s : table) {
    while (frame < s.frame) {
      tick(frame == 0 ? adigleft : anone);
      ++frame;
    }
    changesprites();
    EXPECT_EQ(levelbuff[hole], s.cell) << "frame " << frame;
    if (s.figure < 0) {
      EXPECT_EQ(diggings[0].spr, nullptr) << "frame " << frame;
    } else {
      ASSERT_NE(diggings[0].spr, nullptr) << "frame " << frame;
      EXPECT_EQ(diggings[0].spr->figure, s.figure) << "frame " << frame;
    }
    EXPECT_EQ((enterable[1] & bit) != 0, s.cell == chole) << "frame " << frame;
  }
  EXPECT_EQ(diggings[0].timer, 0);
}

TEST_F(rules, HeroInsideAClosingHoleIsCaughtNextTick) {
  build({"..p", "###"});
  tick(adigleft);
  ticks(30, anone);
  ticks(30, aleft);  // into the open hole
  ASSERT_EQ(cellof(hero()), at(15, 3));
  int frame = 61;
  while (frame < 360) {
    tick(anone);
    ++frame;
  }
  EXPECT_EQ(levelbuff[at(15, 3)], cbrick);
  EXPECT_EQ(lostflag, 0);
  tick(anone);
  EXPECT_NE(lostflag, 0);
}

TEST_F(rules, StandingOnAnEnemy) {
  struct pose {
    int dx, dv;
    bool alignedy;
    int action;
    bool held, onhead;
  };
  const pose cases[] = {
      {0, 24, true, anone, true, false},   {0, 16, true, anone, true, false},
      {17, 20, true, anone, true, false},  {18, 20, true, anone, false, false},
      {0, 25, true, anone, false, false},  {0, 26, true, aright, true, true},
      {0, 28, true, aleft, true, true},    {0, 29, true, aleft, false, false},
      {0, 26, false, aright, false, false}, {0, 15, true, anone, false, false},
      {17, 24, true, anone, true, false},  // 24 below, its centre in the next column: still held
  };
  for (const pose& p : cases) {
    SetUp();
    build({"p....", ".....", "...e."});
    const int hx = xof(6), hy = yof(12) + (p.alignedy ? 0 : 1);
    put(hero(), hx, hy);
    put(enemy(1), hx + p.dx, hy + p.dv);
    hero().counter = 7;
    EXPECT_EQ(onenemy(&hero(), p.action), p.held ? 1 : 0) << p.dx << "," << p.dv;
    EXPECT_EQ((hero().flags & honhead) != 0, p.onhead) << p.dx << "," << p.dv;
    if (p.onhead) {
      EXPECT_EQ(hero().counter, 0);
    }
  }
  // further than 17 pixels aside but in the cell under his centre: held only at exactly 24 below
  for (const int dv : {24, 26}) {
    SetUp();
    build({"p....", ".....", "...e."});
    put(hero(), 117, yof(12));
    put(enemy(1), 139, yof(12) + dv);
    ASSERT_TRUE(movings[cellof(hero()) + gridw] & enemy(1).bit);
    EXPECT_EQ(onenemy(&hero(), anone), dv == 24 ? 1 : 0) << dv;
  }
}

TEST_F(rules, HeroRunsOffAnEnemysHeadWithSixTicksOfGrace) {
  build({"p.......", "e......."});
  enemy(1).flags = etrapped;  // it waits in place
  enemy(1).counter = 0;
  enemy(1).hole = &levelbuff[cellof(enemy(1))];
  int n = 0, x = 0;
  while (hero().y == yof(14) && n < 40) {
    x = hero().x;
    tick(aright);
    ++n;
  }
  // held over the enemy while dx <= 16 (9 ticks), then 6 more ticks of grace
  EXPECT_EQ(n, 16);
  EXPECT_EQ(x, xof(2) + 30);

  // with nothing under him he falls at once
  SetUp();
  build({"p.......", "........"});
  tick(aright);
  EXPECT_EQ(hero().y, yof(14) + 2);
}

TEST_F(rules, ClimbingOutAtTheTopWinsOnlyWithoutGold) {
  for (const bool gold : {true, false}) {
    SetUp();
    std::vector<std::string> rows(15, "");
    rows[0] = rows[1] = "H.";  // rows 1 to 4 at the top of the level
    rows[2] = "Hp";
    rows[3] = gold ? "##..$" : "##";
    build(rows);
    ticks(12, aleft);
    ASSERT_EQ(hero().x, xof(2));
    ticks(24, aup);
    ASSERT_EQ(hero().y, 60);
    ASSERT_EQ(wonflag, 0);
    tick(aup);
    EXPECT_EQ(wonflag != 0, !gold);
    EXPECT_EQ(hero().y, 60);
  }
}

TEST_F(rules, LastGoldRevealsTheEscapeLadders) {
  std::vector<std::string> rows(15, "E");  // an escape ladder from row 1 down to row 14
  rows[13] = "Ep$";
  rows[14] = "###";
  build(rows);
  EXPECT_EQ(levelbuff[at(12, 2)], cempty);
  EXPECT_EQ(numgold, 1);
  ticks(12, aright);
  EXPECT_EQ(numgold, 0);
  EXPECT_EQ(score, 250);
  for (int r = 1; r <= 14; ++r) EXPECT_EQ(levelbuff[at(r, 2)], cladder) << r;
  EXPECT_FALSE(cantascend[0] & (1 << 12));  // the enemies know about them
  ticks(24, aleft);
  const int n = until([] { return wonflag != 0; }, aup, 400);
  EXPECT_EQ(n, 13 * 12 + 1);  // thirteen cells up, then out at the top
  EXPECT_EQ(hero().y, 60);
}

TEST_F(rules, GoldIsTakenOnlyWhenAligned) {
  build({"p.$.*", "#####"});
  ASSERT_NE(flashat, nullptr);
  while (hero().x < xof(4) - 2) tick(aright);
  EXPECT_EQ(score, 0);
  tick(aright);
  EXPECT_EQ(hero().x, xof(4));
  EXPECT_EQ(score, 250);
  EXPECT_EQ(flashat, nullptr);  // the first gold taken ends the flashing
  ticks(24, aright);
  EXPECT_EQ(score, 500);  // the flashing cell is now plain gold

  SetUp();
  build({"p*", "##"});
  ticks(12, aright);
  EXPECT_EQ(score, 8000);

  // falling through gold takes it as he passes its aligned position
  SetUp();
  build({"p", "$", ".", "#"});
  ticks(20, aright);
  EXPECT_EQ(score, 250);
  EXPECT_EQ(levelbuff[at(13, 2)], cempty);
}

TEST_F(rules, CaughtWhenAnEnemyReachesHisCell) {
  build({"e...p", "#####"});
  tick(aright);
  const int n = until([] { return lostflag != 0; }, anone, 500);
  EXPECT_LT(n, 500);
  EXPECT_TRUE(movings[cellof(hero())] & enemy(1).bit);
}

// ---- start of an attempt and recording -----------------------------------------------

TEST_F(rules, AttemptStartRemembersAtMostThreeOfEach) {
  randcount = 7;
  build({"*h*h*h*h", "########", "e.e..p.."});
  EXPECT_EQ(hiddennum, 3);
  for (int c : {3, 5, 7}) EXPECT_EQ(hiddens[(c - 3) / 2], at(13, c));
  EXPECT_EQ(levelbuff[at(13, 9)], cbrick);
  EXPECT_EQ(levelbuff[at(13, 8)], cgold);
  EXPECT_EQ(numgold, 4);
  EXPECT_EQ(flashat, &levelbuff[at(13, 4)]);  // randcount 7 picks the second of three
  EXPECT_EQ(flashx, xof(4));
  EXPECT_EQ(numenemies, 2);
  EXPECT_EQ(rotnum, 1);
  EXPECT_EQ(enemy(1).dir, aright);
  EXPECT_EQ(enemy(1).bit, 0x40);
  EXPECT_EQ(enemy(2).bit, 0x20);
  EXPECT_EQ(hero().headdir, -1);
  EXPECT_GT(hero().spr, enemy(2).spr);  // the enemies are drawn over the hero
  EXPECT_GT(flashsprite, hero().spr);
  EXPECT_EQ(levelback[at(15, 7)], chero);
  EXPECT_EQ(movings[at(15, 7)], 0x80);
  EXPECT_NE(freezing, 0);
}

TEST_F(rules, StartDirectionFacesTheMiddle) {
  build({"e..........ep..........e"});
  EXPECT_EQ(enemy(1).dir, aright);   // column 2
  EXPECT_EQ(enemy(2).dir, aright);   // column 13
  EXPECT_EQ(hero().dir, aleft);      // column 14
  EXPECT_EQ(enemy(3).dir, aleft);    // column 25
}

TEST_F(rules, FrozenUntilTheFirstAction) {
  build({"e...p", "#####"});
  const int rc = randcount;
  ticks(50, anone);
  EXPECT_NE(freezing, 0);
  EXPECT_EQ(randcount, rc);
  EXPECT_EQ(enemy(1).x, xof(2));
  tick(aleft);
  EXPECT_EQ(freezing, 0);
  EXPECT_EQ(randcount, (rc + 1) % 24);
}

TEST_F(rules, RecordingPacksRunsOfAtMost255) {
  recording = 1;
  randcount2 = 29;
  build({"p.......................", "########################"});
  EXPECT_EQ(randcount, 5);
  EXPECT_EQ(movie[20], 5);
  EXPECT_EQ(movie[21], 0);
  for (int i = 0; i < 300; ++i) playtick(aright);
  playtick(aup);
  const uint8_t want[] = {255, aright, 45, aright, 1, aup};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(movie[21 + i], want[i]) << i;
  EXPECT_EQ(mpoint, movie.data() + 25);
}

TEST_F(rules, ReplayStopsAtTheEndOfTheRecord) {
  build({"p....", "#####"});
  movie[21] = 2;
  movie[22] = aright;
  moviebytes = 23;
  mpoint = movie.data() + 21;
  EXPECT_TRUE(moviemore());
  EXPECT_EQ(movieaction(), aright);
  EXPECT_EQ(movieaction(), aright);
  EXPECT_FALSE(moviemore());
  movie[23] = 9;  // bytes past the record are never read
  movie[24] = aleft;
  EXPECT_EQ(movieaction(), anone);
  EXPECT_EQ(mpoint, movie.data() + 23);
}

// ---- route rating ------------------------------------------------------------------------

// A level with the hero's row 5 above a brick ceiling (row 6) that ladders cut through down
// to the enemy's floor at row 10; returns the direction findbest gives at column 12, row 10.
int rateladders(rules& t, std::initializer_list<int> ladders, int gap = 0) {
  std::vector<std::string> rows(11, std::string(24, '.'));  // rows 5..15
  rows[1] = std::string(24, '#');
  rows[6] = std::string(24, '#');
  rows[0][12 - 2] = 'p';
  for (int col : ladders)
    for (int r = 0; r <= 5; ++r) rows[r][col - 2] = 'H';
  if (gap) {
    for (int r = 6; r <= 10; ++r) rows[r][gap - 2] = '.';
  }
  t.build(rows);
  recalc();
  return findbest(xof(12), yof(10));
}

TEST_F(rules, RouteTieBreaks) {
  EXPECT_EQ(rateladders(*this, {9, 14}), aright);  // 3 left, 2 right: nearer wins
  EXPECT_EQ(rateladders(*this, {10, 14}), aleft);  // 2 and 2: the left one was rated first
  EXPECT_EQ(rateladders(*this, {10}), aleft);
  EXPECT_EQ(rateladders(*this, {15}), aright);
}

TEST_F(rules, RouteNotRatedBeyondWhereItWouldFall) {
  EXPECT_EQ(rateladders(*this, {10, 15}), aleft);
  // a gap in the floor at column 11: nothing to its left is rated, the right ladder wins
  EXPECT_EQ(rateladders(*this, {10, 15}, 11), aright);
}

TEST_F(rules, RouteStraightAlongTheHerosRow) {
  // a ladder beside the enemy leads up, but the open row to the hero wins
  build({"..H.....", "..H.....", "e.H...p."});
  recalc();
  EXPECT_EQ(findbest(xof(2), yof(15)), aright);
  EXPECT_EQ(findbest(xof(9), yof(15)), aleft);
  EXPECT_EQ(findbest(xof(8), yof(15)), anone);  // on his cell
  // a wall between them: no straight route
  SetUp();
  build({"e.#.p", "#####"});
  recalc();
  EXPECT_EQ(findbest(xof(2), yof(14)), anone);
}

TEST_F(rules, RouteUpALadderToTheHerosRowWhateverIsBeside) {
  std::vector<std::string> rows(11, std::string(24, '.'));
  rows[0][12 - 2] = 'p';
  rows[1] = std::string(24, '#');
  for (int r = 0; r <= 5; ++r) rows[r][6 - 2] = 'H';
  rows[5][3 - 2] = 'H';  // a ladder nearby going nowhere useful
  rows[6] = std::string(24, '#');
  build(rows);
  recalc();
  EXPECT_EQ(findbest(xof(6), yof(10)), aup);
  EXPECT_EQ(findbest(xof(6), yof(7)), aup);
}

TEST_F(rules, NoBetterRouteMeansStandStill) {
  build({"p.......", ".....#.#", "########"});
  recalc();
  EXPECT_EQ(findbest(xof(8), yof(14)), anone);
  // and an enemy placed there does not move
  SetUp();
  build({"p.......", ".....#e#", "########"});
  tick(aright);
  ticks(10, anone);
  EXPECT_EQ(enemy(1).x, xof(8));
  EXPECT_EQ(enemy(1).y, yof(14));
}

TEST_F(rules, GoalMasksAreRecalculatedOnlyWhenSomethingChanged) {
  build({"p....#e#", "########"});
  EXPECT_EQ(calced, 0);  // a new level
  tick(aright);
  EXPECT_EQ(calced, 1);
  EXPECT_EQ(herocol, 0);
  doplayer(&hero(), anone);
  EXPECT_EQ(calced, 1);  // nobody changed cell
  int steps = 0;
  while (cellof(hero()) == at(14, 2) && steps < 20) {
    EXPECT_EQ(calced, 1);
    doplayer(&hero(), aright);
    ++steps;
  }
  EXPECT_EQ(calced, 0);  // he entered the next cell
  doenemies();
  EXPECT_EQ(calced, 1);
  EXPECT_EQ(herocol, 1);
  closebrick(&levelbuff[at(15, 4)]);
  EXPECT_EQ(calced, 0);
}

// ---- enemies -------------------------------------------------------------------------------

TEST_F(rules, EnemyScheduleMovesEachTwoTicksOfThree) {
  // which enemies move in the three ticks of a cycle, by the number of enemies
  const std::vector<std::vector<std::set<int>>> table = {
      {{}, {1}, {1}},
      {{1}, {1, 2}, {2}},
      {{1, 2}, {1, 3}, {2, 3}},
      {{1, 2}, {2, 3, 4}, {1, 3, 4}},
      {{1, 2, 3}, {2, 3, 4, 5}, {1, 4, 5}},
      {{1, 2, 3, 4}, {3, 4, 5, 6}, {1, 2, 5, 6}},
  };
  for (int n = 1; n <= 6; ++n) {
    SetUp();
    std::vector<std::string> rows(15, "");
    rows[0] = std::string();
    for (int k = 0; k < n; ++k) rows[0] += "e...";  // in the air: they fall when they move
    rows[14] = "......................p";
    build(rows);
    for (int t = 0; t < 6; ++t) {
      std::vector<int> y0;
      for (int k = 1; k <= n; ++k) y0.push_back(enemy(k).y);
      tick(t == 0 ? aleft : anone);
      std::set<int> moved;
      for (int k = 1; k <= n; ++k)
        if (enemy(k).y != y0[k - 1]) moved.insert(k);
      EXPECT_EQ(moved, table[n - 1][t % 3]) << n << " enemies, tick " << t + 1;
    }
  }
}

TEST_F(rules, TrappedEnemyLeavesItsGoldAboveTheHole) {
  randcount = 10;  // the drop timer it draws is well above the one aligned step it makes
  build({"e.$..p", "########################"});
  const int hole = at(15, 6), above = at(14, 6);
  tick(adigleft);
  until([&] { return (enemy(1).flags & egold) != 0; });
  ASSERT_GE(enemy(1).droptimer, 2);
  EXPECT_EQ(levelbuff[at(14, 4)], cempty);
  until([&] { return (enemy(1).flags & etrapped) != 0; }, anone, 300);
  ASSERT_TRUE(enemy(1).flags & etrapped);
  EXPECT_FALSE(enemy(1).flags & egold);
  EXPECT_EQ(levelbuff[hole], cstone);
  EXPECT_EQ(levelbuff[above], cgold);
  EXPECT_EQ(enemy(1).hole, &levelbuff[hole]);
  EXPECT_EQ(enemy(1).x, xof(6));
  EXPECT_EQ(enemy(1).y, yof(15));
  EXPECT_FALSE(enterable[4] & (1 << 15));
  EXPECT_EQ(playflags, 0x01);
  EXPECT_EQ(numgold, 1);
}

TEST_F(rules, GoldCarriedIntoAHoleUnderAFullCellIsLost) {
  randcount = 10;
  build({"E.....", "e.$..p", "########################"});
  tick(adigleft);
  until([&] { return (enemy(1).flags & egold) != 0; });
  levelbuff[at(14, 6)] = cgold;  // the cell above the hole is not empty when it arrives
  until([&] { return (enemy(1).flags & etrapped) != 0; }, anone, 300);
  ASSERT_TRUE(enemy(1).flags & etrapped);
  EXPECT_EQ(numgold, 0);  // it counts as taken, and that was the last
  EXPECT_EQ(levelbuff[at(13, 2)], cladder);
}

TEST_F(rules, TrappedEnemyClimbsOutTowardTheHero) {
  build({"e....p", "########################"});
  tick(adigleft);
  until([&] { return (enemy(1).flags & etrapped) != 0; }, anone, 300);
  ASSERT_TRUE(enemy(1).flags & etrapped);
  const int y = enemy(1).y;
  until([&] { return enemy(1).counter == 110; });
  EXPECT_EQ(enemy(1).y, y);  // waited in the hole
  until([&] { return enemy(1).counter == 123; });
  EXPECT_EQ(enemy(1).y, yof(14));  // twelve steps of 2 pixels up
  until([&] { return !(enemy(1).flags & etrapped); });
  EXPECT_EQ(enemy(1).counter, 130);
  EXPECT_EQ(levelbuff[at(15, 6)], chole);  // its hole is open again
  EXPECT_TRUE(enterable[4] & (1 << 15));
  until([] { return lostflag != 0; }, anone, 200);
  EXPECT_NE(lostflag, 0);
}

TEST_F(rules, TrappedEnemyUnderABrickWaits) {
  build({"e....p", "########################"});
  tick(adigleft);
  until([&] { return (enemy(1).flags & etrapped) != 0; }, anone, 300);
  levelbuff[at(14, 6)] = cbrick;  // its way up is shut
  until([&] { return enemy(1).counter == 110; });
  ticks(60, anone);
  EXPECT_EQ(enemy(1).counter, 110);  // each try to climb is taken back
  EXPECT_EQ(enemy(1).y, yof(15));
}

TEST_F(rules, EnemyInAClosingHoleDiesAndComesBackInTheTopRow) {
  // the hero digs late, so the enemy reaches the hole while it refills
  build({"e......................p", "########################"});
  const int hole = at(15, 24);
  tick(aright);
  int frame = 1;
  const int digat = 60;
  while (frame < digat) {
    tick(anone);
    ++frame;
  }
  tick(adigleft);
  ++frame;
  until([&] { return (enemy(1).flags & edead) != 0; }, anone, 500);
  ASSERT_TRUE(enemy(1).flags & edead);
  EXPECT_EQ(levelbuff[hole], cbrick);
  EXPECT_EQ(cellof(enemy(1)), hole);
  EXPECT_TRUE(playflags & 0x02);
  EXPECT_FALSE(enemy(1).flags & etrapped);

  // its next tick: back in the top row, first empty cell from column 2 + randcount
  until([&] { return enemy(1).counter != 0; });
  EXPECT_EQ(enemy(1).y, 60);
  EXPECT_EQ(enemy(1).x, xof(2 + randcount));
  EXPECT_TRUE(movings[cellof(enemy(1))] & enemy(1).bit);
  EXPECT_FALSE(movings[hole] & enemy(1).bit);
  // it waits 20 of its ticks, then acts (here: falls)
  int waited = 1;
  while (enemy(1).y == 60 && waited < 100) {
    const int c = enemy(1).counter;
    tick(anone);
    if (enemy(1).counter != c) ++waited;
  }
  EXPECT_EQ(waited, 21);
  EXPECT_FALSE(enemy(1).flags & edead);
}

TEST_F(rules, DeadEnemyWithGoldLosesIt) {
  build({"E...", "e..p", "####"});
  ASSERT_EQ(numgold, 0);
  numgold = 1;  // one piece, which it carries
  enemy(1).flags |= egold;
  killenemy(&enemy(1));
  EXPECT_TRUE(playflags & 0x02);
  until([&] { return enemy(1).counter != 0; }, aleft);
  EXPECT_FALSE(enemy(1).flags & egold);
  EXPECT_EQ(numgold, 0);
  EXPECT_EQ(levelbuff[at(13, 2)], cladder);
}

TEST_F(rules, DeadEnemyWithNoRoomInTheTopRowStaysDead) {
  build({"########################", "", "", "e..p", "####"});
  // rows 11..15; fill the top row too
  for (int c = 2; c <= 25; ++c) levelbuff[at(1, c)] = cstone;
  killenemy(&enemy(1));
  ticks(10, aleft);
  EXPECT_TRUE(enemy(1).flags & edead);
  EXPECT_EQ(enemy(1).counter, 0);
  EXPECT_EQ(enemy(1).x, xof(2));
  levelbuff[at(1, 9)] = cempty;
  until([&] { return enemy(1).counter != 0; });
  EXPECT_EQ(enemy(1).x, xof(9));
  EXPECT_EQ(enemy(1).y, 60);
}

TEST_F(rules, EnemiesSharingACellSeparateByRecordNumber) {
  build({"e.e..........p", "##############"});
  put(enemy(2), enemy(1).x, enemy(1).y);
  ASSERT_EQ(movings[at(14, 2)] & 0x60, 0x60);
  tick(aleft);
  int first = 0;  // the first enemy to move sideways
  for (int i = 0; i < 30 && !first; ++i) {
    if (enemy(2).x != xof(2)) first = 2;
    if (enemy(1).x != xof(2)) first = first ? first : 1;
    if (!first) tick(anone);
  }
  EXPECT_EQ(first, 2);
  EXPECT_EQ(enemy(1).x, xof(2));
  // falling is never blocked: both fall from one cell
  SetUp();
  build({"e.e", "", "", "p"});
  put(enemy(2), enemy(1).x, enemy(1).y);
  ticks(6, aright);
  EXPECT_GT(enemy(1).y, yof(12));
  EXPECT_EQ(enemy(1).y, enemy(2).y);
}

TEST_F(rules, HiddenEnemyCarriesATreasure) {
  // the hero digs the hidden brick beside him, then walks right and digs a trap for it
  build({"...p.....$.", "..h#########"});
  tick(adigleft);  // the brick at column 4 releases its enemy
  ASSERT_EQ(numenemies, 1);
  EXPECT_EQ(enemy(1).flags, egold | etrapped | ehidden);
  EXPECT_EQ(enemy(1).bit, 0x40);
  EXPECT_EQ(enemy(1).dir, aleft);
  EXPECT_EQ(hiddennum, 0);
  ticks(30, anone);
  EXPECT_EQ(levelbuff[at(15, 4)], cstone);  // it sits in the hole, which stays stone
  changesprites();
  EXPECT_GE(enemy(1).spr->figure, 288);

  ticks(12 * 4, aright);  // to column 9
  ASSERT_EQ(hero().x, xof(9));
  tick(adigleft);         // a trap at column 8
  until([&] { return (enemy(1).flags & etrapped) && enemy(1).x == xof(8); }, anone, 600);
  ASSERT_EQ(enemy(1).x, xof(8));
  EXPECT_EQ(levelbuff[at(14, 8)], ctreasure);
  EXPECT_EQ(levelbuff[at(14, 11)], cgold);  // it never takes gold
  EXPECT_EQ(playflags, 0);  // a released enemy is not counted
  const int counter = enemy(1).counter;
  ticks(60, anone);
  EXPECT_EQ(enemy(1).counter, counter);  // it stays until the hole closes

  ticks(12, aleft);  // the hero takes the treasure from its head
  EXPECT_EQ(score, 10000);
  EXPECT_EQ(levelbuff[at(14, 8)], cempty);
  ticks(12, aright);
  until([] { return numenemies == 0; }, anone, 400);
  EXPECT_EQ(numenemies, 0);
  EXPECT_EQ(playflags, 0);
  EXPECT_FALSE(enemy(1).spr->flags & sprshown);
  EXPECT_EQ(movings[at(15, 8)], 0);
}

TEST_F(rules, HiddenEnemysTreasureGoesWithIt) {
  build({"...p....", "..h#####"});
  tick(adigleft);
  ticks(30, anone);
  ticks(12 * 4, aright);
  tick(adigleft);
  until([&] { return (enemy(1).flags & etrapped) && enemy(1).x == xof(8); }, anone, 600);
  ASSERT_EQ(levelbuff[at(14, 8)], ctreasure);
  ticks(12, aright);  // out of its way
  until([] { return numenemies == 0; }, anone, 500);
  EXPECT_EQ(numenemies, 0);
  EXPECT_EQ(levelbuff[at(14, 8)], cempty);
  EXPECT_EQ(score, 0);
}

TEST_F(rules, HiddenEnemyComesFromTheFirstBrickDugOnAnOddCount) {
  for (const int parity : {0, 1}) {
    SetUp();
    build({"...p....", "..h#h###"});
    ASSERT_EQ(hiddennum, 2);
    randcount = static_cast<uint8_t>(parity ? 4 : 5);  // playtick adds one before the dig
    tick(adigright);  // digs the second hidden brick first (column 5)
    EXPECT_EQ(numenemies, parity ? 1 : 0) << parity;
    EXPECT_EQ(hiddennum, parity ? 0 : 1) << parity;
  }
  // with an even count the last remaining one releases it
  SetUp();
  build({"...p....", "..h#h###"});
  randcount = 5;
  tick(adigright);
  ticks(24, anone);
  tick(adigleft);
  EXPECT_EQ(numenemies, 1);
  EXPECT_EQ(enemy(1).x, xof(4));
}

}  // namespace

namespace {

// ---- review additions: exact edges of sideways blocking, the end of the movie buffer --------

// Enemy A starts aligned at column 10 of row 14 and heads for the hero along the row; enemy B
// stands still (dead, past its return) a few columns along. A stops where the cell at its
// leading edge (its left edge pixel going left, the first pixel beyond its right edge going
// right) would hold B: going left that is one step past alignment, going right aligned.
TEST_F(rules, EnemyIsBlockedByTheCellAtItsLeadingEdge) {
  struct side { int dir, bcol, stopx; };
  const side cases[] = {
      {aleft, 9, xof(10) - 2},   // B next to it: one step, then blocked
      {aleft, 8, xof(9) - 2},    // one cell between: stops two pixels past column 9
      {aright, 11, xof(10)},     // B next to it: never moves
      {aright, 12, xof(11)},     // one cell between: stops aligned on column 11
  };
  for (const side& s : cases) {
    SetUp();
    std::string row(24, '.');
    row[(s.dir == aleft ? 2 : 25) - 2] = 'p';
    row[10 - 2] = 'e';
    row[s.bcol - 2] = 'e';
    build({row, std::string(24, '#')});
    const bool afirst = 10 < s.bcol;  // record numbers follow grid order
    entity& a = enemy(afirst ? 1 : 2);
    entity& b = enemy(afirst ? 2 : 1);
    b.flags = edead;
    b.counter = 21;  // past the tick on which it would come alive: it never acts
    for (int i = 0; i < 60; ++i) tick(aup);  // the hero stays put
    EXPECT_EQ(a.x, s.stopx) << "dir " << s.dir << ", B at column " << s.bcol;
    EXPECT_EQ(a.y, yof(14));
    EXPECT_EQ(b.x, xof(s.bcol));
    EXPECT_EQ(lostflag, 0);
  }
  // sharing A's cell: only a higher record number in its own cell blocks it, whichever way
  for (const int dir : {aleft, aright}) {
    for (const int mover : {1, 2}) {
      SetUp();
      std::string row(24, '.');
      row[(dir == aleft ? 2 : 25) - 2] = 'p';
      row[10 - 2] = 'e';
      row[11 - 2] = 'e';
      build({row, std::string(24, '#')});
      put(enemy(2), xof(10), yof(14));
      entity& a = enemy(mover);
      entity& b = enemy(3 - mover);
      b.flags = edead;
      b.counter = 21;
      for (int i = 0; i < 30; ++i) tick(aup);
      // enemy 2 moves in 20 of these 30 ticks, enemy 1 would too
      const int want = mover == 1 ? xof(10) : xof(10) + (dir == aleft ? -40 : 40);
      EXPECT_EQ(a.x, want) << "dir " << dir << ", enemy " << mover << " moving";
    }
  }
}

// Every tick a new run: the last run starts at byte 4117 (mpoint was below mend), after which
// recording stops; the saved record would be 4119 bytes and nothing past byte 4118 is written.
TEST_F(rules, RecordingStopsAtTheEndOfTheBuffer) {
  recording = 1;
  build({"p.......................", "########################"});
  movie[4119] = 0xAA;
  int ticksrun = 0;
  while (mpoint < mend && ticksrun < 5000) {
    playtick(ticksrun % 2 ? aup : adown);  // nothing to climb: the actions change nothing
    ++ticksrun;
  }
  EXPECT_EQ(ticksrun, 2049);  // runs at bytes 21, 23, ... 4117
  EXPECT_EQ(mpoint, movie.data() + 4117);
  EXPECT_EQ((mpoint - movie.data()) + 2, 4119);
  EXPECT_EQ(movie[4117], 1);
  EXPECT_EQ(movie[4118], adown);
  EXPECT_EQ(movie[4115], 1);
  EXPECT_EQ(movie[4116], aup);
  for (int i = 0; i < 10; ++i) playtick(aup);  // the game goes on unrecorded
  EXPECT_EQ(mpoint, movie.data() + 4117);
  EXPECT_EQ(movie[4117], 1);
  EXPECT_EQ(movie[4118], adown);
  EXPECT_EQ(movie[4119], 0xAA);
}

// Covered within the first 11 ticks of its timer the dig is undone; from the 12th on it goes on.
TEST_F(rules, DigIsBrokenOffOnlyInItsFirstElevenTicks) {
  struct cover { int at; bool brick; bool undone; };
  const cover cases[] = {
      {11, true, true}, {12, true, false}, {11, false, true}, {12, false, false},
  };
  for (const cover& c : cases) {
    SetUp();
    build({"..p", "###"});
    const int hole = at(15, 3);
    tick(adigleft);
    while (diggings[0].timer < c.at - 1) dodiggings();
    if (c.brick) levelbuff[hole - gridw] = cbrick;
    else movings[hole - gridw] |= 0x80;  // a figure's centre there
    dodiggings();
    EXPECT_EQ(diggings[0].timer, c.undone ? 0 : c.at) << c.at << (c.brick ? " brick" : " figure");
    EXPECT_EQ(levelbuff[hole], c.undone ? cbrick : cstone) << c.at;
    EXPECT_EQ((hero().flags & hdigging) != 0, !c.undone) << c.at;
  }
}

// Standing on the climb-out cell the hero gives the trapped enemy its reason to leave, though
// the route rating from that cell (his own) says stay.
TEST_F(rules, TrappedEnemyClimbsOutIntoTheHerosCell) {
  build({"e....p", "########################"});
  tick(adigleft);
  until([&] { return (enemy(1).flags & etrapped) != 0; }, anone, 300);
  ASSERT_TRUE(enemy(1).flags & etrapped);
  ticks(12, aleft);  // onto the stone over its head
  ASSERT_EQ(cellof(hero()), at(14, 6));
  EXPECT_EQ(findbest(xof(6), yof(14)), anone);
  until([&] { return enemy(1).counter >= 111; }, anone, 300);
  const int n = until([] { return lostflag != 0; }, anone, 60);
  EXPECT_LT(n, 60);
  EXPECT_LT(enemy(1).y, yof(15));
}

// An enemy carrying gold drops it only when aligned over brick, stone, ladder, hole or border;
// never in mid-air. It never takes the flashing gold.
TEST_F(rules, EnemyDropsGoldOnlyWhereItCanLie) {
  for (const char floor : {'#', '=', 'H'}) {
    SetUp();
    std::vector<std::string> rows(6, "");  // rows 10..15: a fall from row 10 onto row 14
    rows[0] = "e......................p";
    rows[5] = std::string(24, '#');
    rows[5][0] = floor;
    build(rows);
    enemy(1).flags |= egold;
    enemy(1).droptimer = 0;
    ++numgold;
    tick(aup);
    until([&] { return enemy(1).y >= yof(14) || !(enemy(1).flags & egold); });
    for (int r = 10; r <= 13; ++r) EXPECT_EQ(levelbuff[at(r, 2)], cempty) << floor << r;
    EXPECT_EQ(enemy(1).y, yof(14)) << floor;
    EXPECT_FALSE(enemy(1).flags & egold) << floor;
    EXPECT_EQ(levelbuff[at(14, 2)], cgold) << floor;
  }
  // walking right it passes the flashing gold and takes the plain gold
  SetUp();
  build({"e.*.$.................p", "########################"});
  ASSERT_EQ(flashat, &levelbuff[at(14, 4)]);
  randcount = 20;  // a long drop timer: it carries the gold on
  tick(aup);
  until([&] { return enemy(1).x >= xof(7); }, anone, 200);
  EXPECT_EQ(levelbuff[at(14, 4)], cgold);
  EXPECT_EQ(levelbuff[at(14, 6)], cempty);
  EXPECT_TRUE(enemy(1).flags & egold);
}

// A stop in row 15 counts like any other: an enemy standing on top of a ladder (nothing to
// climb up first) goes down it to the hero's bottom row.
TEST_F(rules, RouteDownALadderToTheBottomRow) {
  std::vector<std::string> rows(6, "H");  // rows 10..15
  rows[0] = ".";
  rows[5] = "H..........p";
  build(rows);
  recalc();
  EXPECT_EQ(findbest(xof(2), yof(10)), adown);
}

}  // namespace
