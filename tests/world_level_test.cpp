// Level grid and records, code sets, the sprite list, animation figures and the mark list,
// all without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/grox.h"
#include "files/files.h"
#include "support/support.h"
#include "world/world.h"
#include "x/x.h"

namespace {

// Index of a cell in the flat grid. The cells of a level are rows 1 to 15 and columns 2 to 25; the
// rest of the grid is border, so a row or column counted from 0 in a record needs 1 or 2 added
// first.
constexpr int at(int row, int col) { return gridw * row + col; }

struct world : testing::Test {
  void SetUp() override {
    resetrules();
  }
  // a resource file of its own holding the given records (resource r = records[r])
  void resourcefile(const std::vector<std::string>& records) {
    const std::string path = maketempdir() + "/levels.gxl";
    // The length 8 is given because the header holds zero bytes: built from the literal alone, the
    // string would end after its fourth character.
    ASSERT_TRUE(writefile(path, std::string("GROX\0\0\0\0", 8), 0600));
    setresourcefile(path);
    // The index is the resource number, so an empty string keeps a number occupied and the records
    // after it in place.
    for (size_t r = 0; r < records.size(); ++r)
      ASSERT_EQ(putresource(static_cast<int>(r),
                            reinterpret_cast<const uint8_t*>(records[r].data()),
                            static_cast<int>(records[r].size())),
                0);
  }
};

// ---- level record -------------------------------------------------------------------

TEST_F(world, BuiltInLevelIsTheDocumentedOne) {
  // each row is the 24 cells of columns 2..25, one hex digit each
  const char* rows[15] = {
      "044444070006600070444440", "3000001a0006600011000003", "304440000906608080844403",
      "310001111112211111100013", "300000011111111110000003", "3100000b1111111170000013",
      "30007000b111111b00070003", "3111a00000111100000a1113", "300000000001100000000003",
      "307000044400004440007003", "311111100031130001111113", "311111100311113001111113",
      "300000003111111300000003", "300000031111111130000003", "300070311111111113070003",
  };
  resourcename.fill(0);  // level 0 reads no file
  ASSERT_EQ(loadlevel(0), 1);
  for (int r = 1; r <= 15; ++r)
    for (int c = 2; c <= 25; ++c) {
      // One hex digit is one cell code: the a at index 7 of the second string is row 2, column 9,
      // and must load as 10.
      const int want = std::stoi(std::string(1, rows[r - 1][c - 2]), nullptr, 16);
      ASSERT_EQ(levelbuff[at(r, c)], want) << "row " << r << " column " << c;
    }
  // The loop above checks only the cells of the level; this one checks that everything round them
  // is border.
  for (int i = 0; i < gridsize; ++i) {
    const int r = i / gridw, c = i % gridw;
    if (r == 0 || r == 16 || c < 2 || c > 25) {
      ASSERT_EQ(levelbuff[i], cborder) << i;
    }
  }
}

TEST_F(world, RecordPacksTwoCellsPerByteHighNibbleFirst) {
  std::array<uint8_t, levelrecsize> rec{};
  // 37 is odd, so all 180 bytes differ and a byte unpacked to the wrong place shows. Byte 0 is
  // 0x0B, cells 0 and 11; byte 12 is 0xC7, the start of row 2, since 24 cells take 12 bytes.
  for (int i = 0; i < levelrecsize; ++i) rec[i] = static_cast<uint8_t>(i * 37 + 11);
  grid g{};
  // Filled with border first, so that a write outside columns 2 to 25 would be seen at columns 1
  // and 26.
  g.fill(cborder);
  unpacklevel(rec.data(), g);
  EXPECT_EQ(g[at(1, 2)], rec[0] >> 4);
  EXPECT_EQ(g[at(1, 3)], rec[0] & 15);
  EXPECT_EQ(g[at(2, 2)], rec[12] >> 4);
  EXPECT_EQ(g[at(15, 25)], rec[179] & 15);
  EXPECT_EQ(g[at(1, 1)], cborder);
  EXPECT_EQ(g[at(1, 26)], cborder);
  std::array<uint8_t, levelrecsize> back{};
  packlevel(g, back.data());
  EXPECT_EQ(back, rec);
}

TEST_F(world, StoredLevelsOfTheWrongLengthAreRefused) {
  std::string good(180, '\0');
  for (int i = 0; i < 180; ++i) good[i] = static_cast<char>(0x13);  // brick, ladder
  std::string longer = good + "\x77";
  std::string shorter = good.substr(0, 179);
  // level 1 = resource 0, level 2 = resource 2, level 3 = resource 4
  resourcefile({good, "", longer, "", shorter});
  ASSERT_EQ(loadlevel(1), 1);
  EXPECT_EQ(levelbuff[at(1, 2)], cbrick);
  EXPECT_EQ(levelbuff[at(15, 25)], cladder);
  ASSERT_EQ(loadlevel(2), 1);  // the first 180 bytes of a longer record
  EXPECT_EQ(levelbuff[at(15, 25)], cladder);
  EXPECT_EQ(loadlevel(3), 0);
  // A refused load leaves a grid of border, with nothing of level 2, which was loaded just before.
  for (uint8_t c : levelbuff) ASSERT_EQ(c, cborder);
  EXPECT_EQ(loadlevel(4), 0);  // no such resource
  EXPECT_EQ(loadlevel(-1), 0);
  resourcename.fill(0);
  EXPECT_EQ(loadlevel(1), 0);  // no file at all
}

TEST_F(world, CodeSetsHoldExactlyTheirCodes) {
  struct set {
    int mask;
    std::vector<int> codes;
  };
  const set sets[] = {
      {setsupport, {1, 2, 3, 10, 15}},
      {setpassable, {0, 3, 4, 7, 8, 9, 11, 12, 14}},
      {setenterable, {0, 3, 4, 6, 7, 11, 12, 14}},
      {setnodescent, {1, 2, 5, 14, 15}},
      {setfloor, {1, 2, 3, 5, 10, 14, 15}},
  };
  // The whole mask is compared, so a code too many fails like one missing. For setsupport the
  // codes 1, 2, 3, 10 and 15 give 2 + 4 + 8 + 1024 + 32768 = 0x840E.
  for (const set& s : sets) {
    int m = 0;
    for (int c : s.codes) m |= bits[c];
    EXPECT_EQ(s.mask, m) << std::hex << s.mask;
  }
  for (int k = 0; k < 16; ++k) EXPECT_EQ(bits[k], 1 << k);
}

// ---- sprites and marks ---------------------------------------------------------------

TEST_F(world, HiddenSpriteEntryIsNotReusedBeforeTheErasePass) {
  sprite* a = newsprite();
  EXPECT_EQ(a, &spritelist[0]);
  EXPECT_EQ(a->flags, sprshown);
  storesprites();
  EXPECT_EQ(a->flags, sprshown | sprsaved);
  // The entry still has sprsaved: the background under it has yet to be put back, so newsprite
  // must pass it over. restoresprites clears that flag, and only then is the entry free.
  a->flags &= ~sprshown;  // hidden in this frame
  sprite* b = newsprite();
  EXPECT_EQ(b, &spritelist[1]);
  restoresprites();
  EXPECT_EQ(a->flags, 0);
  EXPECT_EQ(newsprite(), &spritelist[0]);
}

TEST_F(world, FullSpriteListHandsOutASpareThatIsNeverDrawn) {
  for (int i = 0; i < 16; ++i) ASSERT_EQ(newsprite(), &spritelist[i]);
  sprite* spare = newsprite();
  ASSERT_NE(spare, nullptr);
  EXPECT_TRUE(spare < spritelist.data() || spare >= spritelist.data() + 16);
  // An x of 100 tells the spare from the listed sprites, which stay at 0. Even with sprshown set
  // it gets no mark, because drawing goes through the list.
  spare->x = 100;
  spare->flags |= sprshown;
  drawsprites();
  EXPECT_EQ(markpoint, 16);  // one mark per entry of the list, none for the spare
  for (int i = 0; i < 16; ++i) EXPECT_EQ(marks[i].x, 0);
}

TEST_F(world, DrawPassMarksFromTheLastEntryToTheFirst) {
  for (int i = 0; i < 3; ++i) {
    sprite* s = newsprite();
    s->x = 10 * i;
    s->y = 20 * i;
  }
  spritelist[1].flags &= ~sprshown;
  drawsprites();
  ASSERT_EQ(markpoint, 2);
  EXPECT_EQ(marks[0].x, 20);  // entry 2 first, entry 0 last (on top)
  EXPECT_EQ(marks[1].x, 0);
  domarks();
  EXPECT_EQ(markpoint, 0);
  // Hidden entry 1 is not saved, so two marks come back, now from the first entry to the last, the
  // reverse of drawing.
  storesprites();
  restoresprites();  // the erase pass marks what it puts back
  EXPECT_EQ(markpoint, 2);
  EXPECT_EQ(marks[0].x, 0);
}

TEST_F(world, SixtyFifthMarkAsksForTheWholeFrame) {
  for (int i = 0; i < 64; ++i) mark(i, i);
  EXPECT_EQ(needwhole, 0);
  // The list holds 64 marks. One more is dropped, not written over the last, and needwhole stands
  // in for it.
  mark(99, 99);
  EXPECT_EQ(needwhole, 1);
  EXPECT_EQ(markpoint, 64);
  EXPECT_EQ(marks[63].x, 63);
}

TEST_F(world, AnimationFigureFollowsDirectionStateAndCell) {
  levelbuff.fill(cempty);
  levelbuff[at(5, 5)] = crope;
  struct row {
    uint8_t dir;
    int32_t flags;
    bool onrope;
    uint8_t step;
    int figure;
  };
  // A figure lasts two steps, so walking left at step 6 gives 12 + 3 = 15 and climbing at step 23
  // gives 72 + 11 = 83. On the rope the bases are 36 for left and 48 for right.
  const row table[] = {
      {aup, 0, false, 0, 72},         {aup, 0, false, 23, 83},     {adown, efalling, false, 4, 62},
      {adown, 0, false, 4, 74},       {aleft, 0, true, 6, 39},     {aleft, 0, false, 6, 15},
      {aright, 0, true, 22, 59},      {aright, 0, false, 1, 24},   {aleft, efalling, false, 0, 12},
  };
  for (const row& r : table) {
    entity e{};
    // A cell's pixel place is x = 24 * column - 16 and y = 24 * row + 36: column 5 is 104, column
    // 9 is 200, row 5 is 156. Only the first has the rope.
    e.x = r.onrope ? 24 * 5 - 16 : 24 * 9 - 16;
    e.y = 24 * 5 + 36;
    e.dir = r.dir;
    e.flags = r.flags;
    e.step = r.step;
    EXPECT_EQ(whichfig(&e), r.figure) << int(r.dir) << " step " << int(r.step);
  }
}

TEST_F(world, HoleAndFlashFiguresFollowTheirTimers) {
  playing = 1;
  for (const auto& [t, figure] : std::vector<std::pair<int, int>>{
           {1, 63}, {4, 63}, {5, 64}, {24, 68}, {336, 67}, {340, 66}, {359, 62}}) {
    // 56 and 60 are the pixel place of row 1, column 3, the cell the hole points to.
    diggings[0] = digging{56, 60, &levelbuff[at(1, 3)], newsprite(), t};
    changesprites();
    EXPECT_EQ(diggings[0].spr->figure, figure) << "timer " << t;
    EXPECT_EQ(diggings[0].spr->x, 56);
    // Clearing the flags frees the entry, so the next timer value does not use up another.
    diggings[0].spr->flags = 0;
  }
  flashat = &levelbuff[at(3, 3)];
  flashsprite = newsprite();
  flashx = 56;
  std::vector<int> seen;
  // Each call moves flashtimer on by one, so seen[t] is the figure for the value t.
  for (int t = 0; t < 64; ++t) {
    changesprites();
    seen.push_back(flashsprite->figure);
  }
  EXPECT_EQ(flashtimer, 0);  // wrapped after 64 ticks
  const std::vector<std::pair<int, int>> want = {{0, 56}, {1, 56}, {6, 59}, {9, 59},
                                                 {14, 56}, {15, 56}, {16, 62}, {63, 62}};
  for (const auto& [t, f] : want) EXPECT_EQ(seen[t], f) << "flashtimer " << t;
  EXPECT_EQ(flashsprite->x, 56);
}

TEST_F(world, EnemyFiguresComeFromTheirPictureSets) {
  playing = 1;
  clevel = 1;
  // The grid is built by hand instead of loaded: initplay takes the hero and the enemy from the
  // cells set here.
  levelbuff.fill(cborder);
  for (int r = 1; r <= 15; ++r)
    for (int c = 2; c <= 25; ++c) levelbuff[at(r, c)] = cempty;
  levelbuff[at(15, 2)] = chero;
  levelbuff[at(15, 10)] = cenemy;
  initplay(clevel, randcount2);
  // The released enemy takes the next entity, number 2, after the hero at 0 and the placed enemy
  // at 1.
  createhidden(at(14, 20));
  changesprites();
  // Each picture set has 96 figures: the hero's start at 96, the enemy's at 192, the released
  // one's at 288. Added to that is the figure within the set, 24 for right and 12 for left.
  EXPECT_EQ(entities[0].spr->figure, 96 + 24);   // facing right
  EXPECT_EQ(entities[1].spr->figure, 192 + 24);
  EXPECT_EQ(entities[2].spr->figure, 288 + 12);  // released facing left
  EXPECT_EQ(entities[2].spr->x, 24 * 20 - 16);
  spritesoff();
  for (const sprite& s : spritelist) EXPECT_FALSE(s.flags & sprshown);
}

}  // namespace
