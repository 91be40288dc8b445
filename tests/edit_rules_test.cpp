// Level editor without a display: validity rules, fill, areas, top line, strokes, load and write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/grox.h"
#include "edit/edit.h"
#include "files/files.h"
#include "edit_testlib.h"
#include "support.h"
#include "world/world.h"
#include "x/x.h"

namespace {

using namespace edittest;

// Runs the editor's logic by setting the shared globals a display would feed and then reading back
// what changed. SetUp resets the modules, puts the editor in mode4 at level 1 and points
// resourcename at levels.gxl in a temporary directory. That file does not exist until a test
// writes it. Tests either call a function such as checks, ewrite or eload directly, or use frame
// to play one editprocess pass at a time. The grid under test is levelbuff, and emodified, ewant,
// etime and marks show the side effects. Because strokes and messages span frames, the order of
// frame calls is part of each test.
struct editfixture : ::testing::Test {
  std::string dir, res;
  void SetUp() override {
    worldreset();
    corereset();
    filesreset();
    xreset();
    editinit();
    dir = maketempdir();
    res = dir + "/levels.gxl";
    std::snprintf(resourcename.data(), resourcename.size(), "%s", res.c_str());
    mode = mode4;
    clevel = 1;
  }
  // One frame of the editor with the given pointer and buttons.
  void frame(int x, int y, int held, int down = 0) {
    // The four inputs must be set before editprocess reads them. held is the button state during
    // the frame and down holds the buttons that went down in it, with bit 1 for button 1 and bit 2
    // for button 3. A drag therefore has held set and down 0.
    curx = x;
    cury = y;
    mbuttons = held;
    mbuttons2 = down;
    editprocess();
  }
};

using editrules = editfixture;

TEST_F(editrules, filllevelframesthecodewithborder) {
  for (const uint8_t code : {cempty, cbrick, cflash}) {
    grid g;
    // Fills the grid with a value that is none of the expected codes, so a cell that filllevel
    // skipped fails the comparison instead of passing by luck.
    g.fill(0xAA);
    filllevel(g, code);
    for (int row = 0; row < gridh; row++)
      for (int col = 0; col < gridw; col++) {
        // The playable area is rows 1 to 15 and columns 2 to 25. Everything else must be cborder
        // whatever code is asked for.
        const bool inside = row >= 1 && row <= 15 && col >= 2 && col <= 25;
        ASSERT_EQ(g[cell(row, col)], inside ? code : cborder) << int(code) << " " << row << "," << col;
      }
  }
}

TEST_F(editrules, editinitgivesemptylevelslotonenothingpending) {
  // Each variable gets a value different from its starting one first, so the expectations below
  // prove that editinit sets it rather than finding it already right.
  edittype = 7;
  emodified = 1;
  etime = 9;
  emark = 1;
  editlevel.fill(3);
  editinit();
  grid empty;
  filllevel(empty, cempty);
  EXPECT_EQ(editlevel, empty);
  EXPECT_EQ(edittype, 1);
  EXPECT_EQ(emodified, 0);
  EXPECT_EQ(etime, 0);
  EXPECT_EQ(emark, 0);
}

// checks reads levelbuff and returns the text of the first broken rule, or nullptr for a valid
// level. The last five rows break two rules each and expect the earlier message, which pins the
// order. Others fix what counts: flashing objects satisfy the escape ladder rule, and an enemy or
// the hero leaves a top row cell empty while gold does not.
TEST_F(editrules, checksrulesinorder) {
  const char* r1 = "level must have exactly 1 player";
  const char* r2 = "level cannot have more than 5 enemies";
  const char* r3 = "level must have exactly 0 or 3 flashing objects";
  const char* r4 = "level must have exactly 0 or 3 hidden enemies";
  const char* r5 = "if you have escape ladders, you must have at least 1 object";
  const char* r6 = "there must be at least 1 empty space on the top row";
  struct placed {
    uint8_t code;
    int count;
  };
  struct row {
    const char* name;
    std::vector<placed> put;  // codes placed in rows 2..14, left to right
    bool toprowbrick;         // fill the top row with brick first
    int topkeep;              // code left in top row column 9 (-1: none)
    const char* want;
  };
  const std::vector<row> rows = {
      {"no hero", {}, false, -1, r1},
      {"two heroes", {{chero, 2}}, false, -1, r1},
      {"one hero", {{chero, 1}}, false, -1, nullptr},
      {"five enemies", {{chero, 1}, {cenemy, 5}}, false, -1, nullptr},
      {"six enemies", {{chero, 1}, {cenemy, 6}}, false, -1, r2},
      {"one flashing", {{chero, 1}, {cflash, 1}}, false, -1, r3},
      {"three flashing", {{chero, 1}, {cflash, 3}}, false, -1, nullptr},
      {"six flashing", {{chero, 1}, {cflash, 6}}, false, -1, r3},
      {"one hidden", {{chero, 1}, {chidden, 1}}, false, -1, r4},
      {"three hidden", {{chero, 1}, {chidden, 3}}, false, -1, nullptr},
      {"six hidden", {{chero, 1}, {chidden, 6}}, false, -1, r4},
      {"escape without objects", {{chero, 1}, {cescape, 2}}, false, -1, r5},
      {"escape with gold", {{chero, 1}, {cescape, 2}, {cgold, 1}}, false, -1, nullptr},
      {"escape with flashing only", {{chero, 1}, {cescape, 2}, {cflash, 3}}, false, -1, nullptr},
      {"top row all brick", {{chero, 1}}, true, -1, r6},
      {"top row gold only", {{chero, 1}}, true, cgold, r6},
      {"top row one empty", {{chero, 1}}, true, cempty, nullptr},
      {"top row one enemy", {{chero, 1}}, true, cenemy, nullptr},
      {"top row hero only", {}, true, chero, nullptr},
      {"no hero before six enemies", {{cenemy, 6}}, false, -1, r1},
      {"enemies before flashing", {{chero, 1}, {cenemy, 6}, {cflash, 1}}, false, -1, r2},
      {"flashing before hidden", {{chero, 1}, {cflash, 2}, {chidden, 2}}, false, -1, r3},
      {"hidden before escape", {{chero, 1}, {chidden, 2}, {cescape, 1}}, false, -1, r4},
      {"escape before top row", {{chero, 1}, {cescape, 1}}, true, -1, r5},
  };
  for (const auto& r : rows) {
    filllevel(levelbuff, cempty);
    if (r.toprowbrick)
      for (int col = 2; col <= 25; col++) levelbuff[cell(1, col)] = cbrick;
    // Has to follow the brick loop, since it overwrites one cell of that row. With cempty the top
    // row ends up as 23 bricks and one gap.
    if (r.topkeep >= 0) levelbuff[cell(1, 9)] = static_cast<uint8_t>(r.topkeep);
    int at = cell(2, 2);
    for (const auto& p : r.put)
      for (int k = 0; k < p.count; k++) {
        levelbuff[at] = p.code;
        at += 1;
        // Column 25 is the last playable one, so reaching 26 skips the border. With 28 cells to a
        // row, index 82 (row 2, column 26) becomes 86, which is row 3, column 2.
        if (at % gridw == 26) at += 4;  // next row, column 2
      }
    const char* got = checks();
    // The null case is split off because the failure text streams got. It is built just when the
    // expectation fails, and then got is not null.
    if (r.want == nullptr)
      EXPECT_EQ(got, nullptr) << r.name << ": " << got;
    else
      EXPECT_STREQ(got, r.want) << r.name;
  }
}

// The points sit on both sides of each edge. The field covers x 32 to 607 and y 60 to 419. Palette
// slot i covers x from 128 + 32i for 24 pixels and y 450 to 473, so slot 0 ends at 151 and x 152
// to 159 is a gap that belongs to no area. The last slot, 11, ends at 503.
TEST_F(editrules, efindcursareas) {
  struct row {
    int x, y, want;
  };
  const std::vector<row> rows = {
      {32, 60, eareafield},    {607, 419, eareafield},  {31, 60, eareanone},
      {608, 200, eareanone},   {300, 59, eareanone},    {300, 420, eareanone},
      {128, 450, eareapalette}, {151, 473, eareapalette}, {152, 460, eareanone},
      {159, 460, eareanone},   {160, 460, eareapalette}, {127, 460, eareanone},
      {128, 449, eareanone},   {128, 474, eareanone},   {128 + 32 * 11 + 23, 460, eareapalette},
      {128 + 32 * 12, 460, eareanone}, {0, 0, eareanone},
  };
  for (const auto& r : rows) {
    curx = r.x;
    cury = r.y;
    EXPECT_EQ(efindcurs(), r.want) << r.x << "," << r.y;
  }
}

TEST_F(editrules, centermsgandinfoline) {
  centermsg("level saved");  // 11 characters: 30 spaces, the text, 31 spaces
  EXPECT_EQ(emark, 1);
  EXPECT_EQ(std::string(ewant.data()), std::string(30, ' ') + "level saved" + std::string(31, ' '));
  centermsg("ab");  // (72 - 2) / 2 = 35 on the left
  EXPECT_EQ(std::string(ewant.data()), std::string(35, ' ') + "ab" + std::string(35, ' '));
  centermsg(std::string(80, 'x').c_str());  // a line never grows past 72
  EXPECT_EQ(std::string(ewant.data()), std::string(72, 'x'));

  // the number, what it holds, the help key; 72 characters, a longer number cuts the end off
  const std::string tail = "  f1=keys spc=try esc=exit";
  struct row {
    int level;
    std::string head, state;
  };
  // Level 7 reads as free because this test never creates the library file. The lowest int is
  // written as a subtraction since 2147483648 does not fit an int literal.
  for (const row& r : std::vector<row>{{7, "level 0007", "free"},
                                       {0, "level 0000", "the built-in level"},
                                       {12345, "level 12345", "cannot be written"},
                                       {-2147483647 - 1, "level -2147483648", "cannot be written"}}) {
    clevel = r.level;
    // The state is padded to 34 characters, so a four-digit number gives 10 + 2 + 34 + 26 = 72.
    // Level 12345 makes 73, and the resize then drops the last letter of "exit".
    std::string want = r.head + "  " + r.state + std::string(34 - r.state.size(), ' ') + tail;
    want.resize(72, ' ');
    EXPECT_EQ(std::string(einfo()), want);
    // einfo builds its line in the shared buffer temp and returns a pointer to it, so a caller
    // that needs the text later must copy it.
    EXPECT_EQ(einfo(), temp.data());
  }
}

TEST_F(editrules, messagestaysuntiltheinfolinereturns) {
  clevel = 3;
  centermsg("cannot write level 0");
  // A copy is needed because ewant is overwritten once the message lapses.
  const std::string msg(ewant.data());
  frame(0, 0, 0);
  EXPECT_EQ(emark, 0);
  // The first frame after centermsg takes over emark and already counts as one of the message's
  // frames, hence emsgframes - 1.
  EXPECT_EQ(etime, emsgframes - 1);
  EXPECT_EQ(needtoptext, 1);
  // Runs emsgframes - 2 further frames, which brings etime down to 1 with the message still in
  // place. The next frame takes it to 0 and puts the info line back.
  for (int i = 2; i < emsgframes; i++) frame(0, 0, 0);
  EXPECT_EQ(std::string(ewant.data()), msg);
  EXPECT_EQ(etime, 1);
  frame(0, 0, 0);
  EXPECT_EQ(etime, 0);
  EXPECT_EQ(std::string(ewant.data()), std::string(einfo()));
  // a new number shows in the very next frame
  clevel = 4;
  // Sets the countdown to its last frame, so the next frame rebuilds the line from the current
  // clevel.
  etime = 1;
  frame(0, 0, 0);
  EXPECT_EQ(std::string(ewant.data()).substr(0, 10), "level 0004");
  EXPECT_EQ(etime, 0);
}

TEST_F(editrules, editprocessidleoutsideeditor) {
  mode = mode3;
  filllevel(levelbuff, cempty);
  centermsg("x");
  // The point (40, 70) lies in row 1, column 2, and button 1 is pressed, so in the editor's own
  // mode this frame would paint. In mode3 the pending message must stay pending too.
  frame(40, 70, 1, 1);
  EXPECT_EQ(emark, 1);
  EXPECT_EQ(levelbuff[cell(1, 2)], 0);
  EXPECT_EQ(emodified, 0);
}


// The buttons of the press decide what the whole stroke does. Button 1, alone or with button 3,
// paints edittype, and button 3 alone erases. Adding button 3 to the held state later, without a
// new press, does not turn painting into erasing.
TEST_F(editrules, strokespaintbybuttonofthepress) {
  struct row {
    const char* name;
    int down;            // buttons that went down in the first frame
    int held;            // buttons held afterwards
    uint8_t start;       // code already in the cells
    uint8_t want;
  };
  const std::vector<row> rows = {
      {"button 1 paints the slot", 1, 1, cempty, 4},
      {"button 3 erases", 2, 2, cbrick, cempty},
      {"both at once paint the slot", 3, 3, cempty, 4},
      {"button 1 then also 3 held", 1, 3, cempty, 4},
  };
  for (const auto& r : rows) {
    filllevel(levelbuff, r.start);
    edittype = 4;
    emodified = 0;
    // Masking held with down leaves out a button that joins later, so the fourth row starts with
    // button 1 alone and has both held from the second frame on.
    frame(px(3), py(2), r.held & r.down, r.down);
    frame(px(4), py(2), r.held);
    frame(px(4), py(3), r.held);
    // The pointer moves to a new cell in the frame of the release, so a stroke that ran one frame
    // too long would show up in row 3, column 5.
    frame(px(5), py(3), 0);  // released: no more paint
    for (int i = 0; i < gridsize; i++) {
      const bool stroke = i == cell(2, 3) || i == cell(2, 4) || i == cell(3, 4);
      const int col = i % gridw, rw = i / gridw;
      const bool inside = rw >= 1 && rw <= 15 && col >= 2 && col <= 25;
      ASSERT_EQ(levelbuff[i], stroke ? r.want : (inside ? r.start : cborder)) << r.name << " cell " << i;
    }
    EXPECT_EQ(emodified, 1) << r.name;
    // edownb keeps the buttons of the last press even after they are released.
    EXPECT_EQ(edownb, r.down) << r.name;
  }
}

TEST_F(editrules, strokefrompalettepaintsnothingbutselects) {
  grid empty;
  filllevel(empty, cempty);
  levelbuff = empty;
  edittype = 1;
  // x is 355, inside slot 7, which starts at 352. The area of the press is kept in edownwhere, and
  // this is why the two drags across the field that follow paint nothing.
  frame(128 + 32 * 7 + 3, 455, 1, 1);  // slot 7
  EXPECT_EQ(edittype, 7);
  EXPECT_EQ(edownwhere, eareapalette);
  frame(px(2), py(15), 1);
  frame(px(10), py(8), 1);
  EXPECT_EQ(levelbuff, empty);
  EXPECT_EQ(emodified, 0);
  // button 3 selects too
  frame(128 + 32 * 2, 450, 2, 2);
  EXPECT_EQ(edittype, 2);
  // a press in a gap between slots selects nothing
  frame(128 + 32 * 2 + 28, 460, 1, 1);
  EXPECT_EQ(edittype, 2);
  EXPECT_EQ(edownwhere, eareanone);
}

TEST_F(editrules, strokeleavingthefieldpaintsagainonreturn) {
  filllevel(levelbuff, cempty);
  edittype = 3;
  frame(px(25), py(1), 1, 1);
  frame(620, py(1), 1);        // right of the playfield
  frame(px(25), 440, 1);       // below it
  // This point is inside slot 2, which a press would select. Here the button is merely held, so
  // edittype must stay 3.
  frame(200, 460, 1);          // over the palette: no selection while held
  EXPECT_EQ(edittype, 3);
  frame(px(24), py(15), 1);    // back in
  EXPECT_EQ(levelbuff[cell(1, 25)], 3);
  EXPECT_EQ(levelbuff[cell(15, 24)], 3);
  int painted = 0;
  for (int i = 0; i < gridsize; i++) painted += levelbuff[i] == 3;
  // Exactly two cells means that the exit at row 1 and the return at row 15 were not joined by a
  // line.
  EXPECT_EQ(painted, 2);
}

// Painting a cell with the code it already holds must neither set emodified, which guards loading,
// nor queue a repaint in marks.
TEST_F(editrules, samevaluechangesnothing) {
  filllevel(levelbuff, cbrick);
  edittype = 1;
  markpoint = 0;
  frame(px(6), py(6), 1, 1);
  frame(px(7), py(6), 1);
  EXPECT_EQ(emodified, 0);
  EXPECT_EQ(markpoint, 0);
}

// A changed cell also queues its right, lower and lower-right neighbours. Each mark holds the top
// left pixel of a cell, so row 6, column 6 is (128, 180). The order of the marks is compared as
// well.
TEST_F(editrules, changedcellrepaintsitsdependents) {
  filllevel(levelbuff, cempty);
  edittype = 2;
  markpoint = 0;
  frame(px(6), py(6), 1, 1);
  std::vector<std::pair<int, int>> got;
  for (int k = 0; k < markpoint; k++) got.emplace_back(marks[k].x, marks[k].y);
  auto at = [](int row, int col) { return std::make_pair(24 * col - 16, 24 * row + 36); };
  const std::vector<std::pair<int, int>> want = {at(6, 6), at(6, 7), at(7, 6), at(7, 7)};
  EXPECT_EQ(got, want);
  // at the bottom-right corner the dependents are border and stay untouched
  markpoint = 0;
  frame(px(25), py(15), 1, 1);
  ASSERT_EQ(markpoint, 1);
  EXPECT_EQ(marks[0].x, 24 * 25 - 16);
  EXPECT_EQ(marks[0].y, 24 * 15 + 36);
}

// A drag faster than a cell a frame paints the whole line of cells between the frames'
// samples; leaving the playfield, releasing or pressing again starts a new line.
TEST_F(editrules, fastdragpaintsthelinebetweenframes) {
  struct step {
    int x, y, held, down;
  };
  // A press sets the same buttons in held and down, which starts a stroke. A drag passes 0 for
  // down and so continues the one in progress.
  auto press = [](int row, int col, int b = 1) { return step{px(col), py(row), b, b}; };
  auto drag = [](int row, int col, int b = 1) { return step{px(col), py(row), b, 0}; };
  auto release = [](int row, int col) { return step{px(col), py(row), 0, 0}; };
  using cells = std::vector<std::pair<int, int>>;   // (row, column)
  auto span = [](int row, int col0, int col1) {
    cells c;
    for (int col = col0; col <= col1; col++) c.emplace_back(row, col);
    return c;
  };
  struct row {
    const char* name;
    uint8_t start;        // code in every playable cell before the stroke
    std::vector<step> steps;
    cells painted;        // the cells that became slot 4
    cells erased;         // the cells that became empty
  };
  // The expected lines run from the last sampled cell to the new one, one step at a time along the
  // longer axis. In the steep row, going from (1,20) to (4,21) puts row 2 at column 20.33 and row
  // 3 at 20.67, so the step to column 21 comes at row 3. In the last row columns 10 to 14 stay
  // brick, because the second press does not join on to the first stroke.
  const std::vector<row> rows = {
      {"fast horizontal", cempty, {press(5, 3), drag(5, 20)}, span(5, 3, 20), {}},
      {"fast leftwards", cempty, {press(9, 22), drag(9, 4)}, span(9, 4, 22), {}},
      {"fast vertical erase", cbrick, {press(2, 12, 2), drag(15, 12, 2)}, {},
       {{2, 12}, {3, 12}, {4, 12}, {5, 12}, {6, 12}, {7, 12}, {8, 12}, {9, 12}, {10, 12}, {11, 12},
        {12, 12}, {13, 12}, {14, 12}, {15, 12}}},
      {"diagonal", cempty, {press(2, 2), drag(8, 8)},
       {{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}}, {}},
      // twice as long as high: the row steps on every other column, a tie stepping
      {"shallow diagonal", cempty, {press(2, 2), drag(8, 14)},
       {{2, 2}, {3, 3}, {3, 4}, {4, 5}, {4, 6}, {5, 7}, {5, 8}, {6, 9}, {6, 10}, {7, 11}, {7, 12},
        {8, 13}, {8, 14}}, {}},
      {"steep, over three frames", cempty, {press(1, 20), drag(4, 21), drag(10, 22)},
       {{1, 20}, {2, 20}, {3, 21}, {4, 21}, {5, 21}, {6, 21}, {7, 22}, {8, 22}, {9, 22}, {10, 22}}, {}},
      {"slow drag", cempty, {press(4, 4), drag(4, 5), drag(5, 5), drag(5, 6), drag(5, 6)},
       {{4, 4}, {4, 5}, {5, 5}, {5, 6}}, {}},
      // out to the right, below, and back in lower down: nothing joins the exit to the re-entry
      {"out and back in", cempty,
       {press(3, 3), drag(3, 10), {620, py(3), 1, 0}, {px(10), 440, 1, 0}, drag(12, 10), drag(12, 14)},
       joined(span(3, 3, 10), span(12, 10, 14)), {}},
      {"a new press", cempty, {press(2, 5), drag(2, 8), release(2, 8), press(10, 8), drag(10, 11)},
       joined(span(2, 5, 8), span(10, 8, 11)), {}},
      // button 3 going down while button 1 is held begins an erasing stroke of its own
      {"a press while held", cbrick, {press(6, 3), drag(6, 9), {px(15), py(6), 3, 2}, drag(6, 17, 3)},
       span(6, 3, 9), span(6, 15, 17)},
  };
  for (const auto& r : rows) {
    filllevel(levelbuff, r.start);
    edittype = 4;
    frame(px(3), 440, 0);   // nothing held: no stroke left over from the row before
    for (const step& s : r.steps) frame(s.x, s.y, s.held, s.down);
    frame(px(3), 440, 0);
    grid want;
    filllevel(want, r.start);
    for (const auto& [rw, col] : r.painted) want[cell(rw, col)] = 4;
    for (const auto& [rw, col] : r.erased) want[cell(rw, col)] = cempty;
    // The whole grid is compared, border included, so a cell painted beside the line fails as well
    // as one left out.
    for (int i = 0; i < gridsize; i++)
      ASSERT_EQ(levelbuff[i], want[i]) << r.name << ": cell " << i / gridw << "," << i % gridw;
  }
}

TEST_F(editrules, joinedcellsrepainttheirdependents) {
  filllevel(levelbuff, cempty);
  edittype = 2;
  frame(px(6), py(6), 1, 1);
  // Drops the marks of the press, leaving those of the joined cells 7 to 9.
  markpoint = 0;
  frame(px(9), py(6), 1);
  std::vector<std::pair<int, int>> got;
  for (int k = 0; k < markpoint; k++) got.emplace_back(marks[k].x, marks[k].y);
  auto at = [](int row, int col) { return std::make_pair(24 * col - 16, 24 * row + 36); };
  std::vector<std::pair<int, int>> want;
  // Three cells with four marks each give 12. Neighbours overlap, so row 6, column 8 is queued for
  // column 7 and again for column 8. Duplicates are kept, not merged.
  for (int col = 7; col <= 9; col++)
    for (const auto& m : {at(6, col), at(6, col + 1), at(7, col), at(7, col + 1)}) want.push_back(m);
  EXPECT_EQ(got, want);
  EXPECT_EQ(emodified, 1);
}

// Level n is stored as resource 2n - 2 and its movie as 2n - 1. A write must refuse a number
// outside 1 to 256 and an invalid level even with alt set, and must refuse an existing level
// without it. When it does write, the movie of the replaced level goes and the other resources
// keep their bytes.
TEST_F(editrules, writesequence) {
  const grid g = floorlevel();
  grid other = floorlevel();
  other[cell(3, 3)] = cgold;
  const std::string movie(40, '\x07');
  struct row {
    const char* name;
    int level;
    int alt;
    std::vector<std::string> before;  // resources in the file
    bool valid;
    const char* want;
    bool writes;
  };
  const std::vector<row> rows = {
      {"new level", 2, 0, {record(other), movie}, true, "level saved", true},
      {"existing without alt", 1, 0, {record(other), movie}, true,
       "use alt-w to overwrite existing level", false},
      {"existing with alt", 1, 1, {record(other), movie, record(other), movie}, true,
       "level saved, replacing a level without a name", true},
      {"level 0", 0, 1, {record(other)}, true, "cannot write level 0: levels 1 to 256 can be written", false},
      {"invalid level", 1, 1, {record(other)}, false, "level must have exactly 1 player", false},
      {"level 256", 256, 0, {record(other)}, true, "level saved", true},
      {"level 257", 257, 1, {record(other)}, true, "cannot write level 257: levels 1 to 256 can be written", false},
  };
  for (const auto& r : rows) {
    ASSERT_TRUE(writefile(res, resfile(r.before), 0600));
    const std::string old = readfile(res);
    levelbuff = g;
    // Removes the hero that floorlevel placed, which breaks the first rule of checks.
    if (!r.valid) levelbuff[cell(14, 5)] = cempty;
    const grid drawn = levelbuff;
    clevel = r.level;
    emodified = 1;
    EXPECT_STREQ(ewrite(r.alt), r.want) << r.name;
    EXPECT_EQ(emark, 1) << r.name;
    // The text must start at its centred position in the 72-character line: "level saved" has 11
    // characters and starts at index 30.
    EXPECT_EQ(std::string(ewant.data()).find(r.want), (72 - std::strlen(r.want)) / 2) << r.name;
    EXPECT_EQ(emodified, r.writes ? 0 : 1) << r.name << ": a write clears the load guard";
    EXPECT_EQ(levelbuff, drawn) << r.name;
    if (!r.writes) {
      EXPECT_EQ(readfile(res), old) << r.name;
      continue;
    }
    std::array<uint8_t, 200> back{};
    ASSERT_EQ(getresource(2 * r.level - 2, back.data(), 200), levelrecsize) << r.name;
    grid un;
    // The fill supplies the border, so comparing with drawn does not rely on unpacklevel to write
    // it.
    un.fill(cborder);
    unpacklevel(back.data(), un);
    EXPECT_EQ(un, drawn) << r.name;
    EXPECT_EQ(getresource(2 * r.level - 1, back.data(), 200), 0) << r.name << ": movie kept";
    // the other resources are untouched
    for (int id = 0; id < static_cast<int>(r.before.size()); id++) {
      // Skips the level just written and its movie, which were checked above and are meant to
      // change.
      if (id == 2 * r.level - 2 || id == 2 * r.level - 1) continue;
      std::vector<uint8_t> buf(5000);
      const int n = getresource(id, buf.data(), 5000);
      // A result of zero or less is read as an empty string, so an absent resource does not
      // produce an invalid range.
      EXPECT_EQ(std::string(buf.begin(), buf.begin() + std::max(n, 0)), r.before[id]) << r.name << " id " << id;
    }
  }
}

TEST_F(editrules, failedwriteleavesthelibraryasitwas) {
  // a file that is not a resource file is refused whole
  ASSERT_TRUE(writefile(res, "GRIXsomething else entirely", 0600));
  // The level is valid, its number is in range and alt is given, so the refusal can come from the
  // file alone.
  levelbuff = floorlevel();
  clevel = 3;
  EXPECT_STREQ(ewrite(1), "could not write level");
  EXPECT_EQ(readfile(res), "GRIXsomething else entirely");
  // no library at all
  std::snprintf(resourcename.data(), resourcename.size(), "%s/none/levels.gxl", dir.c_str());
  // The directory "none" does not exist, and a failed write must not create the library there.
  EXPECT_STREQ(ewrite(0), "could not write level");
  EXPECT_FALSE(fileexists(dir + "/none/levels.gxl"));
}

// A library whose directory does not fit its data, or whose lock another program holds, is
// not written, and the editor's line says which of the two it is rather than a bare failure.
TEST_F(editrules, damagedorbusylibrarysayswhy) {
  const std::string damaged = "library damaged: move levels.gxl away, restart for a fresh copy";
  const std::string busy = "library busy: another program is writing it, try again";
  const std::string good = resfile({record(floorlevel()), std::string(40, '\x07')});
  // sets the offset of directory entry e (the 4 bytes at 8 + 8e)
  auto withoffset = [&good](int e, uint32_t off) {
    std::string f = good;
    for (int k = 0; k < 4; k++) f[size_t(8 + 8 * e + k)] = static_cast<char>(off >> (24 - 8 * k));
    return f;
  };
  struct row {
    const char* what;
    std::string file;
    bool locked;   // another holder of the library's lock
    // A reference, so the rows have to name strings that outlive them, as damaged and busy do. A
    // literal here would leave it dangling.
    const std::string& says;
  };
  const std::vector<row> rows = {
      {"an entry past the end of the file", withoffset(1, 0x00100000), false, damaged},
      {"an entry inside the directory", withoffset(0, 8), false, damaged},
      {"two entries over each other", withoffset(1, 24), false, damaged},
      {"the lock held elsewhere", good, true, busy},
  };
  // lockwait is shared by the whole program, so the old value is kept and put back after the loop.
  const int keep = lockwait;
  lockwait = 100;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(writefile(res, r.file, 0600));
    filelock held;
    if (r.locked) {
      ASSERT_EQ(lockopen(held, res.c_str()), 0);
    }
    levelbuff = floorlevel();
    // The gold makes this grid differ from the stored level, so an unwanted write would change the
    // file's bytes.
    levelbuff[cell(3, 3)] = cgold;
    clevel = 1;
    emodified = 1;
    EXPECT_EQ(std::string(ewrite(1)), r.says);
    EXPECT_EQ(std::string(ewant.data()).find(r.says), (72 - r.says.size()) / 2);
    EXPECT_EQ(emodified, 1) << "the level counts as saved";
    // Called for the rows that took no lock too, so lockclose has to accept a filelock that was
    // never opened.
    lockclose(held);
    EXPECT_EQ(readfile(res), r.file) << "the library was written";
    // The library must be the one name left in the directory, so a failed write leaves no
    // temporary file behind.
    EXPECT_EQ(listdir(dir), std::vector<std::string>{"levels.gxl"});
  }
  lockwait = keep;
}

// eload returns 0 and changes nothing when the number has no level, so the drawn grid and its
// modified flag survive. It does not look at emodified itself: level 1 loads over a grid still
// marked as modified.
TEST_F(editrules, loadkeepsthelevelwhenthelibraryhasnone) {
  grid one = floorlevel();
  one[cell(4, 4)] = cladder;
  ASSERT_TRUE(writefile(res, resfile({record(one), std::string(30, '\x01')}), 0600));
  const grid drawn = floorlevel();
  levelbuff = drawn;
  emodified = 1;
  // The file holds resources 0 and 1, which are level 1 and its movie. Level 2 would be resource
  // 2, which is absent.
  clevel = 2;
  EXPECT_EQ(eload(), 0);
  EXPECT_EQ(levelbuff, drawn);
  EXPECT_EQ(emodified, 1);
  EXPECT_EQ(erepaint, 0);
  EXPECT_EQ(clevel, 2);

  clevel = 1;
  EXPECT_EQ(eload(), 1);
  EXPECT_EQ(levelbuff, one);
  EXPECT_EQ(emodified, 0);
  EXPECT_EQ(erepaint, 2);

  // Level 0 comes from the built-in demolevel0 and not from the library, and loading it clears
  // emodified in the same way.
  clevel = 0;
  emodified = 1;
  EXPECT_EQ(eload(), 1);
  grid zero;
  zero.fill(cborder);
  unpacklevel(demolevel0.data(), zero);
  EXPECT_EQ(levelbuff, zero);
  EXPECT_EQ(emodified, 0);
}

}  // namespace
