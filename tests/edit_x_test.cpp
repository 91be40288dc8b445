// Level editor in the real program on a private Xvfb, driven by XTest: strokes, palette, keys,
// messages on the top line, writing into the resource file, and test play.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

// keys the editor and the test play read
constexpr unsigned kleft = 0xFF51, kright = 0xFF53, kl = 0x6C, kw = 0x77, kf = 0x66;
constexpr unsigned kpup = 0xFF97, kpright = 0xFF98;   // default movement keys
constexpr unsigned kgrave = 0x60, kminus = 0x2D;






// The library the tests start with; level n is resource 2n - 2.
constexpr int lvone = 1;        // valid, with a movie
constexpr int lvnone = 2;       // absent
constexpr int lvrule1 = 3;      // levels 3..8 each break one rule, in rule order
constexpr int lvrule6pass = 9;  // top row brick but the hero's cell
constexpr int lvwin = 10;       // a few steps to the exit
constexpr int lvdeath = 11;     // an enemy beside the hero
constexpr int lvgold = 12;      // gold beside the hero
const std::string moviebytes(40, '\x05');

std::vector<grid> librarylevels() {
  std::vector<grid> lv(13, grid{});
  lv[lvone] = floorlevel();
  lv[lvone][cell(14, 10)] = cgold;
  lv[lvone][cell(13, 12)] = cladder;
  grid g = floorlevel();
  g[cell(14, 5)] = cempty;
  lv[3] = g;  // no hero
  g = floorlevel();
  for (int k = 0; k < 6; k++) g[cell(10, 3 + k)] = cenemy;
  lv[4] = g;
  g = floorlevel();
  g[cell(10, 3)] = cflash;
  lv[5] = g;
  g = floorlevel();
  g[cell(10, 3)] = chidden;
  lv[6] = g;
  g = floorlevel();
  g[cell(10, 3)] = cescape;
  lv[7] = g;
  g = floorlevel();
  for (int col = 2; col <= 25; col++) g[cell(1, col)] = cbrick;
  lv[8] = g;
  g = emptylevel();
  for (int col = 2; col <= 25; col++) g[cell(1, col)] = cbrick;
  for (int col = 2; col <= 25; col++) g[cell(2, col)] = cbrick;
  g[cell(1, 9)] = chero;
  lv[lvrule6pass] = g;
  // walk right onto the ladder, climb out at the top
  g = emptylevel();
  for (int col = 2; col <= 25; col++) g[cell(3, col)] = cbrick;
  g[cell(2, 5)] = chero;
  g[cell(2, 6)] = cladder;
  g[cell(1, 6)] = cladder;
  g[cell(2, 7)] = cstone;
  lv[lvwin] = g;
  g = floorlevel();
  g[cell(14, 7)] = cenemy;
  lv[lvdeath] = g;
  g = floorlevel();
  g[cell(14, 6)] = cgold;
  g[cell(14, 7)] = cstone;
  lv[lvgold] = g;
  return lv;
}

std::string library() {
  const std::vector<grid> lv = librarylevels();
  std::vector<std::string> res;
  for (int n = 1; n < static_cast<int>(lv.size()); n++) {
    res.push_back(n == lvnone ? "" : record(lv[n]));
    res.push_back(n == lvone ? moviebytes : "");
  }
  return resfile(res);
}

// ---- what the window should show ----------------------------------------------------

// The program runs with picture sets of our own making in the local directory, so that every
// glyph and figure it draws can be predicted: an index pattern of 48 colours with transparent
// holes, the same in all four sets.
struct picture {
  std::vector<uint8_t> px;
  std::array<uint8_t, 768> pal{};
};

const picture& background() {
  static picture p;
  if (p.px.empty()) {
    p.px.resize(picsize);
    for (int y = 0; y < pich; y++)
      for (int x = 0; x < picw; x++) {
        uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        // empty backgrounds and walls are opaque: painting puts nothing under them
        const int f = 12 * (y / 24) + (x < 288 ? x / 24 : 11);
        const int code = f % 12;
        const bool wall = f < 48 && x < 288 && (code == 0 || code == 1 || code == 2 || code == 5 || code == 10);
        p.px[picw * y + x] = (h % 7 == 0 && !wall) ? 0 : uint8_t(1 + h % 48);
      }
    for (int c = 1; c <= 48; c++) {
      p.pal[3 * c] = uint8_t(40 + 4 * c);
      p.pal[3 * c + 1] = uint8_t(250 - 5 * c);
      p.pal[3 * c + 2] = uint8_t((c * 37) % 256);
    }
    fontinit();
  }
  return p;
}

void picturerow(uint8_t* dst, int y) { std::memcpy(dst, background().px.data() + picw * y, picw); }

uint32_t rgbofindex(int c) {
  const picture& p = background();
  if (c == 0) return 0;
  return (uint32_t(p.pal[3 * c]) << 16) | (uint32_t(p.pal[3 * c + 1]) << 8) | p.pal[3 * c + 2];
}

// The 72-character line as the font draws it at (32, 24): one RGB per pixel, row by row.
std::vector<uint32_t> lineimage(const char* line) {
  const picture& p = background();
  std::vector<uint32_t> out;
  for (int y = 0; y < 12; y++)
    for (int i = 0; i < elinelen; i++) {
      const int ch = static_cast<unsigned char>(line[i]) & 0x7F;
      const int g = fmap[ch];
      for (int x = 0; x < 8; x++)
        out.push_back(rgbofindex(p.px[320 * (120 + 12 * (g / 9) + y) + 216 + 8 * (g % 9) + x]));
    }
  return out;
}

std::vector<uint32_t> bandof(const std::vector<uint8_t>& rgb) {
  std::vector<uint32_t> out;
  if (rgb.empty()) return out;
  for (int y = 24; y < 36; y++)
    for (int x = 32; x < 32 + 8 * elinelen; x++) out.push_back(rgbat(rgb, x, y));
  return out;
}

std::string infoline(int level) {
  const int keep = clevel;
  clevel = level;
  std::string s = einfo();
  clevel = keep;
  return s;
}

std::string msgline(const char* text) {
  centermsg(text);
  return ewant.data();
}

// The picture of one figure of set 0 as drawn on a cleared frame.
std::vector<uint32_t> figureimage(int f) {
  const picture& p = background();
  std::vector<uint32_t> out;
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 24; x++) out.push_back(rgbofindex(p.px[320 * (24 * (f / 12) + y) + 24 * (f % 12) + x]));
  return out;
}

// Figure f as the editor shows a tile of that code: false brick and hidden-enemy brick with
// the editor's mark, a square of colour 0 (black) holding a ring or a dot of colour 1 (light).
std::vector<uint32_t> tileimage(int f, int code, uint32_t light) {
  std::vector<uint32_t> out = figureimage(f);
  if (code != cfalse && code != chidden) return out;
  for (int y = 8; y < 16; y++)
    for (int x = 8; x < 16; x++) {
      const bool edge = x == 10 || x == 13 || y == 10 || y == 13;
      const bool lit = x >= 10 && x <= 13 && y >= 10 && y <= 13 && (code == chidden || edge);
      out[size_t(24 * y + x)] = lit ? light : 0;
    }
  return out;
}

// Colour 1 as the window shows it: the selection frame around the palette slot.
uint32_t lightof(const std::vector<uint8_t>& rgb, int slot) { return rgbat(rgb, 128 + 32 * slot, 455); }

std::vector<uint32_t> areaof(const std::vector<uint8_t>& rgb, int x0, int y0, int w, int h) {
  std::vector<uint32_t> out;
  if (rgb.empty()) return out;
  for (int y = y0; y < y0 + h; y++)
    for (int x = x0; x < x0 + w; x++) out.push_back(rgbat(rgb, x, y));
  return out;
}

// ---- the game -----------------------------------------------------------------------------

// Frames between two input steps: every press, move and release must reach its own scan of
// the program, also when the machine is busy.
constexpr int step = 4;

struct editx : ::testing::Test {
  gamerun g;
  std::string res;
  int level = lvnone;   // what the editor's level number should be: a new grid opens on the first free

  static void SetUpTestSuite() { startxvfb(); }

  void SetUp() override {
    worldreset();
    editinit();
    maketables();
    g.home = maketempdir();
    const std::string local = g.home + "/.groxer";
    ASSERT_EQ(mkdir(local.c_str(), 0700), 0);
    res = local + "/levels.gxl";
    ASSERT_TRUE(writefile(res, library(), 0600));
    std::snprintf(resourcename.data(), resourcename.size(), "%s", res.c_str());
    for (const char* name : {"redbrick.lbm", "regularguy.lbm", "badguy.lbm", "spiralthing.lbm"})
      ASSERT_EQ(writeiff((local + "/" + name).c_str(), picw, pich, picturerow, background().pal.data()), 0);
    ASSERT_TRUE(g.start());
    g.frames(10);
    g.key(ksf3);
    ASSERT_TRUE(showsline(infoline(lvnone))) << "editor did not open";
  }
  void TearDown() override {
    if (HasFailure()) {  // what the top line showed, to tell a lost key from a wrong message
      const auto band = bandof(g.grab());
      for (const char* m : {"level saved", "level must have exactly 1 player", "cannot write level 0",
                            "use alt-w to overwrite existing level", "could not write level",
                            "could not delete movie", "there must be at least 1 empty space on the top row"})
        if (band == lineimage(msgline(m).c_str())) std::fprintf(stderr, "top line: %s\n", m);
      for (int n = 0; n < 50; n++)
        if (band == lineimage(infoline(n).c_str())) std::fprintf(stderr, "top line: info %d\n", n);
      std::fprintf(stderr, "game out:\n%s\ngame err:\n%s\n", g.out().c_str(), g.err().c_str());
    }
    if (g.running()) {
      EXPECT_EQ(g.quit(), 0);
    }
  }

  // Waits until the top line shows the line (up to ms).
  bool showsline(const std::string& line, int ms = 3000) {
    const auto want = lineimage(line.c_str());
    for (int t = 0; t < ms; t += 2 * framems) {
      if (bandof(g.grab()) == want) return true;
      g.frames(2);
    }
    return false;
  }
  // Same as showsline, but for the whole window and a picture taken before.
  bool showsscreen(const std::vector<uint8_t>& want, int ms = 3000) {
    for (int t = 0; t < ms; t += 2 * framems) {
      if (g.grab() == want) return true;
      g.frames(2);
    }
    return false;
  }
  void tap(unsigned k) {
    g.key(k);
    g.frames(step);
  }
  // Slot keys count while held, so they are held over a few frames.
  void slot(unsigned k) {
    g.keydown(k);
    g.frames(step);
    g.keyup(k);
    g.frames(1);
  }
  void alt(unsigned k) {
    g.keydown(ksaltl);
    g.frames(2);
    g.key(k);
    g.frames(2);
    g.keyup(ksaltl);
    g.frames(2);
  }
  void golevel(int n) {
    while (level < n) {
      tap(kright);
      level++;
    }
    while (level > n && level > 1) {
      tap(kleft);
      level--;
    }
    ASSERT_TRUE(showsline(infoline(level)));
  }
  // g, the number typed, Return
  void typenumber(int n) {
    tap(0x67);
    for (const char c : std::to_string(n)) tap(static_cast<unsigned>(c));
    tap(ksreturn);
    level = n;
    ASSERT_TRUE(showsline(infoline(n)));
  }
  void loadlevelnow(int n) {
    golevel(n);
    tap(kl);
    g.frames(4);
  }
  // A stroke through the cells with the buttons pressed together.
  void stroke(int buttons, const std::vector<std::pair<int, int>>& cells) {
    g.move(px(cells[0].second), py(cells[0].first));
    g.frames(2);
    // button 3 first: should the two presses fall into different frames, the erasing stroke
    // of button 3 alone changes nothing on an empty cell before button 1 starts painting
    if (buttons & 2) g.button(3, 1);
    if (buttons & 1) g.button(1, 1);
    g.frames(step);
    for (const auto& c : cells) {
      g.move(px(c.second), py(c.first));
      g.frames(step);
    }
    if (buttons & 1) g.button(1, 0);
    if (buttons & 2) g.button(3, 0);
    g.frames(step);
  }
  void movepoint(int x, int y) {
    g.move(x, y);
    g.frames(step);
  }
  // Level n of the resource file, unpacked; false when it is not 180 bytes.
  bool stored(int n, grid& out) {
    std::array<uint8_t, 200> rec{};
    if (getresource(2 * n - 2, rec.data(), 200) != levelrecsize) return false;
    out.fill(cborder);
    unpacklevel(rec.data(), out);
    return true;
  }
  // Writes the level under a fresh number and reads it back: what the editor holds.
  grid held(int n = 40) {
    golevel(n);
    alt(kw);
    EXPECT_TRUE(showsline(msgline("level saved")));
    grid out{};
    EXPECT_TRUE(stored(n, out));
    return out;
  }
};

TEST_F(editx, firstvisitisemptywithslotone) {
  const auto rgb = g.grab();
  // empty playfield: every cell the empty background of its look variant
  for (int row = 1; row <= 15; row++)
    for (int col = 2; col <= 25; col++)
      ASSERT_EQ(areaof(rgb, 24 * col - 16, 24 * row + 36, 24, 24), figureimage(12 * randoms[cell(row, col)]))
          << "cell " << row << "," << col;
  for (int i = 0; i < eslots; i++)
    EXPECT_EQ(areaof(rgb, 129 + 32 * i, 451, 24, 24), tileimage(i, i, lightof(rgb, 1))) << "palette slot " << i;
  stroke(1, {{4, 4}});
  grid want = emptylevel();
  want[cell(4, 4)] = cbrick;  // painted with the slot selected at the first visit
  // a hero for the level to be valid
  slot('9');
  stroke(1, {{6, 6}});
  want[cell(6, 6)] = chero;
  golevel(lvnone);
  tap(kw);  // absent level: no Alt needed
  ASSERT_TRUE(showsline(msgline("level saved")));
  grid got{};
  ASSERT_TRUE(stored(lvnone, got));
  EXPECT_EQ(got, want);
  std::array<uint8_t, 20> m{};
  EXPECT_EQ(getresource(2 * lvnone - 1, m.data(), 20), 0);
}

TEST_F(editx, unsavedworksurvivesavisittothedemo) {
  slot('9');
  stroke(1, {{14, 3}});
  slot('4');
  stroke(1, {{9, 9}});
  tap(ksescape);
  g.frames(10);
  ASSERT_FALSE(showsline(infoline(0), 200)) << "still in the editor";
  g.key(ksf3);
  ASSERT_TRUE(showsline(infoline(lvnone)));
  stroke(1, {{9, 10}});          // the slot survived too
  grid want = emptylevel();
  want[cell(14, 3)] = chero;
  want[cell(9, 9)] = crope;
  want[cell(9, 10)] = crope;
  EXPECT_EQ(held(), want);
}

TEST_F(editx, strokesbybuttonandarea) {
  slot('9');
  stroke(1, {{14, 3}});
  slot('3');
  stroke(1, {{5, 5}, {5, 6}, {5, 7}, {6, 7}});      // button 1 paints the slot
  slot('1');
  stroke(3, {{8, 2}, {8, 3}});                      // both buttons paint too
  stroke(2, {{5, 6}, {8, 3}});                      // button 3 erases
  // begun in the palette (slot 4 chosen by the press), dragged over the field
  g.move(128 + 32 * 4 + 5, 455);
  g.frames(2);
  g.button(1, 1);
  g.frames(step);
  movepoint(px(10), py(10));
  movepoint(px(11), py(10));
  g.button(1, 0);
  g.frames(step);
  // begun in the field, out of it and back in
  g.move(px(25), py(12));
  g.frames(2);
  g.button(1, 1);
  g.frames(step);
  movepoint(620, py(12));
  movepoint(px(25), 440);
  movepoint(px(24), py(13));
  g.button(1, 0);
  g.frames(step);
  grid want = emptylevel();
  want[cell(14, 3)] = chero;
  want[cell(5, 5)] = cladder;
  want[cell(5, 7)] = cladder;
  want[cell(6, 7)] = cladder;
  want[cell(8, 2)] = cbrick;
  want[cell(12, 25)] = crope;
  want[cell(13, 24)] = crope;
  EXPECT_EQ(held(), want);
}

TEST_F(editx, quicktapspaintlikeslowclicks) {
  slot('9');
  stroke(1, {{14, 3}});   // the one hero a level needs to be saved
  slot('3');
  for (int col : {4, 6, 8}) {   // press and release sent together, most often within one frame
    g.move(px(col), py(9));
    g.frames(2);
    g.click(1);
    g.frames(step);
  }
  grid want = emptylevel();
  want[cell(14, 3)] = chero;
  for (int col : {4, 6, 8}) want[cell(9, col)] = cladder;
  EXPECT_EQ(held(), want);
}

// Alt-X with the level changed and not written asks first, on the editor's top line; a second
// Alt-X while the question stands quits. Once written, one Alt-X quits at once.
TEST_F(editx, altxaskswhiletheleveliswrittennowhere) {
  auto altx = [&] {   // one Alt-X, as quit gives it, without the second
    g.keydown(ksaltl);
    g.frames(1);
    g.key(ksx);
    g.frames(4);
    g.keyup(ksaltl);
    g.frames(2);
  };
  slot('9');
  stroke(1, {{14, 3}});
  altx();
  ASSERT_TRUE(g.running()) << "quit with the level unsaved";
  EXPECT_TRUE(showsline(msgline("unsaved work - alt-x again quits")));
  g.frames(130);   // the question lapses with the editor's message, after 120 frames: asked again
  altx();
  EXPECT_TRUE(g.running());
  altx();
  EXPECT_EQ(g.wait(), 0) << "the second Alt-X did not quit";
}

TEST_F(editx, altxquitsatoncewhenthelevelwaswritten) {
  slot('9');
  stroke(1, {{14, 3}});
  held();   // written as level 40
  g.keydown(ksaltl);
  g.frames(1);
  g.key(ksx);
  g.frames(1);
  g.keyup(ksaltl);
  EXPECT_EQ(g.wait(), 0);
}

TEST_F(editx, highestheldslotwins) {
  slot('9');
  stroke(1, {{14, 3}});
  g.keydown('5');
  g.frames(2);
  g.keydown('3');
  g.frames(step);
  stroke(1, {{4, 4}});        // 3 and 5 held: 5
  g.keyup('5');
  g.frames(step);
  stroke(1, {{4, 5}});        // only 3 held
  g.keyup('3');
  g.keydown(kgrave);
  g.keydown('4');
  g.frames(step);
  g.keyup(kgrave);
  g.keyup('4');
  g.frames(2);
  stroke(1, {{4, 6}});        // grave and 4: slot 4
  g.keydown(kminus);
  g.keydown('2');
  g.frames(step);
  // 2 goes up first: a frame between the two releases sees minus alone, which keeps slot 11
  g.keyup('2');
  g.keyup(kminus);
  g.frames(2);
  // minus and 2: slot 11, three flashing objects, each a stroke of its own (a drag joins cells)
  for (const int col : {6, 8, 10}) stroke(1, {{7, col}});
  grid want = emptylevel();
  want[cell(14, 3)] = chero;
  want[cell(4, 4)] = cfalse;
  want[cell(4, 5)] = cladder;
  want[cell(4, 6)] = crope;
  for (const int col : {6, 8, 10}) want[cell(7, col)] = cflash;
  EXPECT_EQ(held(), want);
}

TEST_F(editx, eachrulesmessagestaysandgoes) {
  const char* msgs[] = {"level must have exactly 1 player", "level cannot have more than 5 enemies",
                        "level must have exactly 0 or 3 flashing objects",
                        "level must have exactly 0 or 3 hidden enemies",
                        "if you have escape ladders, you must have at least 1 object",
                        "there must be at least 1 empty space on the top row"};
  const std::string before = readfile(res);
  for (int k = 0; k < 6; k++) {
    loadlevelnow(lvrule1 + k);
    tap(ksspace);
    EXPECT_TRUE(showsline(msgline(msgs[k]))) << "rule " << k + 1 << " on space";
    g.frames(140);   // the message has had its 120 frames
    EXPECT_TRUE(showsline(infoline(level), 2000)) << "rule " << k + 1 << " info line";
    alt(kw);
    EXPECT_TRUE(showsline(msgline(msgs[k]))) << "rule " << k + 1 << " on w";
  }
  EXPECT_EQ(readfile(res), before);
  // the message is still there a second after it came
  g.frames(30);
  EXPECT_TRUE(showsline(msgline(msgs[5]), 200));
  // rule 6 counts the hero's cell as empty: space starts the test
  loadlevelnow(lvrule6pass);
  const auto editor = g.grab();
  tap(ksspace);
  g.frames(6);
  EXPECT_NE(areaof(g.grab(), 128, 450, 400, 26), areaof(editor, 128, 450, 400, 26)) << "still editing";
  tap(ksescape);
  EXPECT_TRUE(showsscreen(editor));
}

TEST_F(editx, writekeys) {
  // number 0: l loads the built-in level, which is valid but cannot be written
  const std::string before = readfile(res);
  typenumber(0);
  tap(kl);
  g.frames(4);
  tap(kw);
  EXPECT_TRUE(showsline(msgline("cannot write level 0: levels 1 to 256 can be written")));
  EXPECT_EQ(readfile(res), before);
  grid zero;
  zero.fill(cborder);
  unpacklevel(demolevel0.data(), zero);
  // existing level 1 without Alt: refused, nothing written
  golevel(lvone);
  tap(kw);
  EXPECT_TRUE(showsline(msgline("use alt-w to overwrite existing level")));
  EXPECT_EQ(readfile(res), before);
  // with Alt: stored, its movie gone, and the message names what was replaced
  alt(kw);
  EXPECT_TRUE(showsline(msgline("level saved, replacing a level without a name")));
  grid got{};
  ASSERT_TRUE(stored(lvone, got));
  EXPECT_EQ(got, zero);
  std::array<uint8_t, 50> m{};
  EXPECT_EQ(getresource(2 * lvone - 1, m.data(), 50), 0);
  // the other levels are still there
  const std::vector<grid> lv = librarylevels();
  for (int n = 3; n <= lvgold; n++) {
    ASSERT_TRUE(stored(n, got)) << n;
    EXPECT_EQ(got, lv[n]) << n;
  }
  // a new number needs no Alt
  golevel(lvnone);
  tap(kw);
  EXPECT_TRUE(showsline(msgline("level saved")));
  ASSERT_TRUE(stored(lvnone, got));
  EXPECT_EQ(got, zero);
}

TEST_F(editx, loadingguardsunsavedwork) {
  loadlevelnow(lvone);
  const std::vector<grid> lv = librarylevels();
  stroke(1, {{3, 3}});          // slot 1: brick
  grid drawn = lv[lvone];
  drawn[cell(3, 3)] = cbrick;
  tap(kl);
  EXPECT_TRUE(showsline(msgline("use alt-l to load over current level")));
  // KP_Add and KP_Subtract do nothing at all while modified
  g.frames(140);
  ASSERT_TRUE(showsline(infoline(lvone)));
  tap(kskpadd);
  tap(kskpsubtract);
  g.frames(6);
  EXPECT_TRUE(showsline(infoline(lvone), 300));
  // the work is still there; after the write the grid is what its number holds, so KP_Subtract
  // loads the level before at once
  golevel(lvnone);
  tap(kw);
  ASSERT_TRUE(showsline(msgline("level saved")));
  grid got{};
  ASSERT_TRUE(stored(lvnone, got));
  EXPECT_EQ(got, drawn);
  tap(kskpsubtract);
  level--;
  ASSERT_TRUE(showsline(infoline(level)));
  EXPECT_EQ(held(41), lv[lvone]) << "KP_Subtract after the write loaded nothing";
  // Alt-L loads over unsaved work
  stroke(1, {{3, 3}});
  golevel(lvone);
  alt(kl);
  g.frames(4);
  EXPECT_EQ(held(42), lv[lvone]);
  // not modified now: KP_Add loads the next level at once
  golevel(lvrule6pass - 1);
  tap(kskpadd);
  level++;
  ASSERT_TRUE(showsline(infoline(level)));
  EXPECT_EQ(held(43), lv[lvrule6pass]);
}

TEST_F(editx, fillmarksthelevelmodified) {
  slot('2');
  alt(kf);
  g.frames(4);
  grid stone;
  filllevel(stone, cstone);
  // the fill counts as a change: KP_Add loads nothing, l asks for the Alt key
  tap(kskpadd);
  tap(kl);
  ASSERT_TRUE(showsline(msgline("use alt-l to load over current level")));
  slot('9');
  stroke(1, {{8, 8}});
  stroke(2, {{1, 2}});
  stone[cell(8, 8)] = chero;
  stone[cell(1, 2)] = cempty;
  EXPECT_EQ(held(44), stone);
  // loaded over with Alt-l it is unmodified again: KP_Add loads the next level at once
  alt(kl);
  tap(kskpadd);
  level = 45;
  ASSERT_TRUE(showsline(infoline(45)));
  const std::vector<grid> lv = librarylevels();
  golevel(lvone);
  tap(kl);
  EXPECT_EQ(held(46), lv[lvone]);
  // the fill itself: every playable cell the selected code
  golevel(lvrule1);
  tap(kl);
  alt(kf);
  g.frames(4);
  slot('2');
  alt(kf);
  g.frames(4);
  slot('9');
  stroke(1, {{8, 8}});
  stroke(2, {{1, 2}});
  EXPECT_EQ(held(47), stone);
}

// False brick and hidden-enemy brick look like brick; in the editor they carry a mark, on
// the palette and on the playfield, also when a neighbour's stroke redraws them, but never
// in test play.
TEST_F(editx, falseandhiddenbrickmarkedintheeditoronly) {
  slot('9');
  stroke(1, {{14, 3}});
  slot('5');
  stroke(1, {{4, 5}});
  slot('0');
  for (const int col : {5, 7, 9}) stroke(1, {{6, col}});   // apart: a drag would join them
  slot('1');
  stroke(1, {{4, 4}});   // brick left of the false brick redraws it
  stroke(1, {{8, 5}});
  g.frames(4);
  const auto rgb = g.grab();
  const uint32_t light = lightof(rgb, 1);
  ASSERT_NE(light, 0u);
  auto at = [](const std::vector<uint8_t>& shot, int row, int col) {
    return areaof(shot, 24 * col - 16, 24 * row + 36, 24, 24);
  };
  struct row { int r, c, code; };
  const std::vector<row> cells = {{4, 5, cfalse}, {6, 5, chidden}, {6, 7, chidden}, {6, 9, chidden},
                                  {4, 4, cbrick}, {8, 5, cbrick}};
  for (const row& c : cells) {
    const int f = c.code + 12 * randoms[cell(c.r, c.c)];
    EXPECT_EQ(at(rgb, c.r, c.c), tileimage(f, c.code, light)) << "editor, cell " << c.r << "," << c.c;
  }
  EXPECT_NE(tileimage(cfalse, cfalse, light), tileimage(cfalse, chidden, light));
  // test play shows the plain tiles, a hidden enemy's as brick: the level waits, frozen, for
  // the first movement key
  tap(ksspace);
  g.frames(6);
  const auto play = g.grab();
  for (const row& c : cells) {
    const int f = (c.code == chidden ? cbrick : c.code) + 12 * randoms[cell(c.r, c.c)];
    EXPECT_EQ(at(play, c.r, c.c), figureimage(f)) << "test play, cell " << c.r << "," << c.c;
  }
  tap(ksescape);
  g.frames(6);
  EXPECT_EQ(at(g.grab(), 4, 5), tileimage(cfalse + 12 * randoms[cell(4, 5)], cfalse, light));
}

TEST_F(editx, testplayreturnsorrestarts) {
  const std::vector<grid> lv = librarylevels();
  // Escape after the hero took the gold: the level is back as it was
  loadlevelnow(lvgold);
  const auto editor = g.grab();
  tap(ksspace);
  g.frames(6);
  const auto start = g.grab();
  ASSERT_NE(areaof(start, 128, 450, 400, 26), areaof(editor, 128, 450, 400, 26));
  g.keydown(kpright);
  g.frames(30);
  g.keyup(kpright);
  g.frames(4);
  EXPECT_NE(g.grab(), start);
  tap(ksescape);
  EXPECT_TRUE(showsscreen(editor));
  EXPECT_EQ(held(46), lv[lvgold]);
  const std::string before = readfile(res);

  // k restarts: the test screen as it began
  loadlevelnow(lvgold);
  tap(ksspace);
  g.frames(6);
  const auto start2 = g.grab();
  // h, which shows the stored game in play, does nothing here: the test screen stays frozen
  tap(0x68);
  g.frames(6);
  EXPECT_EQ(g.grab(), start2) << "h acted in test play";
  g.keydown(kpright);
  g.frames(20);
  g.keyup(kpright);
  g.frames(4);
  ASSERT_NE(g.grab(), start2);
  tap(ksk);
  EXPECT_TRUE(showsscreen(start2));
  tap(ksescape);
  g.frames(6);

  // a death restarts too
  loadlevelnow(lvdeath);
  tap(ksspace);
  g.frames(6);
  const auto start3 = g.grab();
  g.key(kpup);     // ends the freeze; the enemy comes
  g.frames(10);
  EXPECT_TRUE(showsscreen(start3, 15000)) << "no restart after the death";
  tap(ksescape);
  g.frames(6);

  // a win returns to the editor with the level unchanged
  loadlevelnow(lvwin);
  const auto editor4 = g.grab();
  tap(ksspace);
  g.frames(6);
  g.keydown(kpright);
  g.frames(40);
  g.keyup(kpright);
  g.keydown(kpup);
  // back in the editor with the win and its score on the top line: the no-trapping bonus
  // and the time bonus of the clock at the win
  auto wonline = [&] {
    const auto band = bandof(g.grab());
    for (int t = 80; t <= 100; t++)
      if (band == lineimage(msgline(("TEST PLAY WON - SCORE " + std::to_string(20000 + 100 * t)).c_str()).c_str()))
        return true;
    return false;
  };
  bool won = false;
  for (int t = 0; t < 5000 && !won; t += 2 * framems) {
    won = wonline();
    if (!won) g.frames(2);
  }
  EXPECT_TRUE(won) << "no return with the win";
  g.keyup(kpup);
  EXPECT_EQ(areaof(g.grab(), 0, 48, 640, 432), areaof(editor4, 0, 48, 640, 432));
  // nothing of the tests reached the library: no movie, no best score
  EXPECT_EQ(readfile(res), before);
  std::array<uint8_t, 20> m{};
  for (const int n : {lvwin, lvdeath, lvgold}) EXPECT_EQ(getresource(2 * n - 1, m.data(), 20), 0) << n;
  EXPECT_EQ(held(47), lv[lvwin]);
}

}  // namespace

namespace {

using namespace edittest;

// A grid drawn before a visit to the demo comes back with the first free number, not the
// demo's: Alt-W then leaves the demo's level and its game alone.
TEST_F(editx, keptgridkeepsitsownnumber) {
  slot('9');
  stroke(1, {{14, 3}});
  tap(ksescape);
  g.frames(6);
  tap(ksf8);   // the demo goes on to level 1, the one with a stored game
  g.frames(10);
  const std::string before = readfile(res);
  g.key(ksf3);
  ASSERT_TRUE(showsline(infoline(lvnone)));
  alt(kw);
  EXPECT_TRUE(showsline(msgline("level saved")));
  std::array<uint8_t, 200> m{};
  EXPECT_EQ(getresource(2 * lvone - 1, m.data(), 200), int(moviebytes.size())) << "level 1's game went";
  grid got{};
  ASSERT_TRUE(stored(lvone, got));
  EXPECT_EQ(got, librarylevels()[lvone]);
  ASSERT_TRUE(stored(lvnone, got));
  EXPECT_EQ(got[cell(14, 3)], chero);
}

// A name typed in the editor is written with the level and kept, under the new checksum,
// when the level is changed and written again.
TEST_F(editx, resavingkeepsthename) {
  loadlevelnow(lvone);
  tap(0x6E);   // n
  for (const char c : std::string("tower")) tap(static_cast<unsigned>(c));
  tap(ksreturn);
  for (const char c : std::string("up")) tap(static_cast<unsigned>(c));
  tap(ksreturn);
  alt(kw);
  ASSERT_TRUE(showsline(msgline("level saved")));
  stroke(1, {{3, 3}});
  alt(kw);
  ASSERT_TRUE(showsline(msgline("level saved, replacing tower")));
  grid now{};
  ASSERT_TRUE(stored(lvone, now));
  levelname e;
  ASSERT_TRUE(getlevelname(lvone, levelsum(reinterpret_cast<const uint8_t*>(record(now).data())), e));
  EXPECT_STREQ(e.name.data(), "tower");
  EXPECT_STREQ(e.hint.data(), "up");
}

// u gives back the grid before a fill, and before a load; Shift-U does the fill again.
TEST_F(editx, undoandredo) {
  const std::vector<grid> lv = librarylevels();
  loadlevelnow(lvone);
  alt(kf);
  g.frames(4);
  tap(0x75);   // u
  g.frames(4);
  EXPECT_EQ(held(40), lv[lvone]) << "undo after the fill";
  g.keydown(ksshiftl);
  g.frames(2);
  tap(0x75);
  g.keyup(ksshiftl);
  g.frames(4);
  tap(0x75);   // and back once more: redo and undo are one step each
  g.frames(4);
  EXPECT_EQ(held(41), lv[lvone]);
  loadlevelnow(lvwin);
  tap(0x75);   // undoes the load
  g.frames(4);
  EXPECT_EQ(held(42), lv[lvone]) << "undo after the load";
}

// Page Up and Page Down step ten numbers, f finds the first free one, and a write of a grid
// without a way out says so after it is saved.
TEST_F(editx, numbersandwarnings) {
  slot('9');
  stroke(1, {{14, 3}});
  tap(0xFF56);
  ASSERT_TRUE(showsline(infoline(lvnone + 10)));
  tap(0xFF56);
  ASSERT_TRUE(showsline(infoline(lvnone + 20)));
  tap(0xFF55);
  ASSERT_TRUE(showsline(infoline(lvnone + 10)));
  tap(0x66);   // f
  ASSERT_TRUE(showsline(infoline(lvnone)));
  tap(kw);
  EXPECT_TRUE(showsline(msgline("level saved")));
  EXPECT_TRUE(showsline(msgline("warning: no way out can be reached"), 8000));
  tap(0x66);
  ASSERT_TRUE(showsline(infoline(13)));   // 1 to 12 taken now
}

// s runs the solver beside the editor: the level's game is stored when it had none, and h
// replays it, back to the editor at its win.
TEST_F(editx, solverfindsandstoresagame) {
  loadlevelnow(lvwin);
  const auto editor = g.grab();
  tap(0x73);   // s
  std::array<uint8_t, 200> m{};
  int got = 0;
  for (int t = 0; t < 20000 && got <= 0; t += 2 * framems) {
    g.frames(2);
    got = getresource(2 * lvwin - 1, m.data(), 200);
  }
  ASSERT_GT(got, moviehead) << "no game stored";
  moviehdr h;
  readmoviehdr(m.data(), got, h);
  EXPECT_EQ(std::string(h.name.data(), 6), "solver");
  tap(0x68);   // h: the replay, then the editor again
  g.frames(6);
  EXPECT_NE(areaof(g.grab(), 128, 450, 400, 26), areaof(editor, 128, 450, 400, 26)) << "no replay";
  EXPECT_TRUE(showsline(infoline(lvwin), 8000)) << "no return after the replay";
}

}  // namespace
