// The default picture sets and level file in the build's library directory: decoded with our
// reader, every figure the game draws is there, transparency where it belongs, colours fit.
#include <gtest/gtest.h>

#include "edit/edit.h"
#include "files/files.h"
#include "support.h"
#include "world/world.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const picnames[4] = {"redbrick.lbm", "regularguy.lbm", "badguy.lbm", "spiralthing.lbm"};

struct picture {
  std::vector<uint8_t> px;
  std::array<uint8_t, 768> pal{};
  int at(int x, int y) const { return px[y * 320 + x]; }
  int fig(int f, int x, int y) const { return at(24 * (f % 12) + x, 24 * (f / 12) + y); }
  int opaque(int f) const {   // pixels not of colour 0
    int n = 0;
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 24; x++) n += fig(f, x, y) != 0;
    return n;
  }
  uint32_t rgb(int c) const { return uint32_t(pal[3 * c]) << 16 | pal[3 * c + 1] << 8 | pal[3 * c + 2]; }
  bool samefig(int a, int b, bool mirror) const {
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 24; x++)
        if (fig(a, x, y) != fig(b, mirror ? 23 - x : x, y)) return false;
    return true;
  }
  // glyph g of the font as 96 indices
  std::vector<int> glyph(int g) const {
    std::vector<int> v;
    for (int y = 0; y < 12; y++)
      for (int x = 0; x < 8; x++) v.push_back(at(216 + 8 * (g % 9) + x, 120 + 12 * (g / 9) + y));
    return v;
  }
};

class Art : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (int s = 0; s < 4; s++) {
      std::string path = std::string(GROXER_BUILD_LIB) + "/" + picnames[s];
      const char* msg = readiff(path.c_str());
      ASSERT_EQ(msg, nullptr) << path << ": " << msg;
      ASSERT_EQ(bmw, 320) << path;
      ASSERT_EQ(bmh, 200) << path;
      ASSERT_EQ(depth, 8) << path;
      pics[s].px.assign(picloc, picloc + picsize);
      pics[s].pal = colormap;
    }
  }
  static std::array<picture, 4> pics;
};
std::array<picture, 4> Art::pics;

// Every tile of codes 0..11 in four looks; empty backgrounds and walls cover their whole cell
// (walls are painted with no background under them), the rest leave room for the background.
TEST_F(Art, TilesOfEveryCodeInFourLooks) {
  const picture& p = pics[0];
  for (int v = 0; v < 4; v++)
    for (int c = 0; c < 12; c++) {
      int f = c + 12 * v, n = p.opaque(f);
      bool solid = c == 0 || c == 1 || c == 2 || c == 5 || c == 10;
      if (solid) EXPECT_EQ(n, 576) << "tile " << f << " must cover its cell";
      else {
        EXPECT_GT(n, 20) << "tile " << f << " is (nearly) empty";
        EXPECT_LT(n, 576) << "tile " << f << " hides the background";
      }
    }
  for (int v = 0; v < 4; v++) {
    // false brick and hidden enemy look like brick; stone does not
    EXPECT_TRUE(p.samefig(5 + 12 * v, 1 + 12 * v, false)) << v;
    EXPECT_TRUE(p.samefig(10 + 12 * v, 1 + 12 * v, false)) << v;
    EXPECT_FALSE(p.samefig(2 + 12 * v, 1 + 12 * v, false)) << v;
    // the escape ladder of the editor is not drawn as the ladder
    EXPECT_FALSE(p.samefig(6 + 12 * v, 3 + 12 * v, false)) << v;
  }
  // the four looks of brick and of the empty background differ from one another
  for (int c : {0, 1, 2})
    for (int a = 0; a < 4; a++)
      for (int b = a + 1; b < 4; b++) EXPECT_FALSE(p.samefig(c + 12 * a, c + 12 * b, false)) << c << " " << a << b;
}

// Shadow 48 + m is the union of the shadows of its three casters, and lies only over the
// top and left edges of the cell.
TEST_F(Art, ShadowsAreTransparentOverlaysThatCombine) {
  const picture& p = pics[0];
  for (int m = 1; m <= 7; m++) {
    int n = p.opaque(48 + m);
    EXPECT_GT(n, 0) << m;
    EXPECT_LT(n, 300) << m;
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 24; x++) {
        bool want = false;
        for (int bit : {1, 2, 4})
          if (m & bit) want = want || p.fig(48 + bit, x, y) != 0;
        EXPECT_EQ(p.fig(48 + m, x, y) != 0, want) << "shadow " << m << " at " << x << "," << y;
      }
  }
  // a shadow is darker than the background it falls on
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 24; x++) {
      int s = p.fig(55, x, y);
      if (!s) continue;
      uint32_t a = p.rgb(s), b = p.rgb(p.fig(0, x, y));
      int la = (a >> 16) + (a >> 8 & 255) + (a & 255), lb = (b >> 16) + (b >> 8 & 255) + (b & 255);
      EXPECT_LT(la, lb) << x << "," << y;
    }
}

TEST_F(Art, FrameTreasureSparkleAndHoles) {
  const picture& p = pics[0];
  for (int f : {72, 73, 74, 75, 77, 78, 79, 80}) EXPECT_EQ(p.opaque(f), 576) << "frame " << f;
  int t = p.opaque(76);
  EXPECT_GT(t, 40);
  EXPECT_LT(t, 576);
  // the sparkle grows from 56 to 59; 62 shows between sparkles over the gold and at the end
  // of refilling over brick, so it is empty
  for (int f = 56; f < 59; f++) {
    EXPECT_GT(p.opaque(f), 0) << f;
    EXPECT_LT(p.opaque(f), p.opaque(f + 1)) << f;
  }
  EXPECT_EQ(p.opaque(62), 0);
  // digging 63..68 eats the brick away: each frame covers all that the one before covered
  for (int f = 63; f <= 68; f++) {
    EXPECT_GT(p.opaque(f), p.opaque(f - 1)) << f;
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 24; x++)
        if (p.fig(f - 1, x, y)) {
          EXPECT_NE(p.fig(f, x, y), 0) << f << " at " << x << "," << y;
        }
  }
  EXPECT_GT(p.opaque(68), 500);   // the open hole, drawn over the brick
}

// Sixteen 12x12 icons in figures 84..87, drawn in the grey and white that every set's palette
// holds at 254 and 255, so the editor shows them alike whichever set it edits.
TEST_F(Art, ToolIconsUseTheEditorsOwnColours) {
  const picture& p = pics[0];
  for (int k = 0; k < 16; k++) {
    int f = 84 + k / 4, x0 = 12 * (k % 2), y0 = 12 * ((k % 4) / 2), n = 0;
    for (int y = 0; y < 12; y++)
      for (int x = 0; x < 12; x++) {
        int c = p.fig(f, x0 + x, y0 + y);
        if (!c) continue;
        n++;
        EXPECT_TRUE(c == 254 || c == 255) << "icon " << k << " colour " << c;
        EXPECT_TRUE(x < 11 && y < 11) << "icon " << k << " outside its inverted square";
      }
    if (k < 14) {
      EXPECT_GT(n, 0) << "icon " << k << " is empty";
    }
  }
  for (int s = 1; s < 4; s++)
    for (int c : {254, 255}) EXPECT_EQ(pics[s].rgb(c), pics[0].rgb(c)) << "set " << s << " colour " << c;
  EXPECT_GT(p.rgb(255) & 255, 200u);   // white enough for the editor's frames
}

// Glyphs 0..49 and 53 drawn and all different; space and the spare cells blank; ink only in the
// 8x12 cells' glyph area, which lies in figures the game never uses as tiles.
TEST_F(Art, FontGlyphs) {
  const picture& p = pics[0];
  std::set<std::vector<int>> seen;
  for (int g = 0; g < 54; g++) {
    std::vector<int> v = p.glyph(g);
    int ink = 0;
    for (int c : v) ink += c != 0;
    bool blank = g == 48 || (g >= 50 && g <= 52);
    if (blank) {
      EXPECT_EQ(ink, 0) << "glyph " << g;
      continue;
    }
    EXPECT_GT(ink, 3) << "glyph " << g;
    EXPECT_TRUE(seen.insert(v).second) << "glyph " << g << " repeats another";
    for (int x = 0; x < 8; x++) EXPECT_EQ(v[11 * 8 + x], 0) << "glyph " << g << " touches the next line";
    for (int y = 0; y < 12; y++) EXPECT_EQ(v[y * 8 + 7], 0) << "glyph " << g << " touches the next glyph";
  }
}

// Hero, enemy and hidden enemy: every frame of the four cycles drawn, transparent around the
// figure, left cycles mirroring the right ones, and the frames of a cycle all different.
TEST_F(Art, FiguresOfAllThreeCharacters) {
  for (int s = 1; s < 4; s++) {
    const picture& p = pics[s];
    for (int f = 12; f < 84; f++) {
      int n = p.opaque(f);
      EXPECT_GT(n, 60) << "set " << s << " figure " << f;
      EXPECT_LT(n, 300) << "set " << s << " figure " << f;
      EXPECT_EQ(p.fig(f, 0, 0) | p.fig(f, 23, 0) | p.fig(f, 0, 23) | p.fig(f, 23, 23), 0) << s << " " << f;
    }
    for (int f = 0; f < 12; f++) {
      EXPECT_TRUE(p.samefig(12 + f, 24 + f, true)) << "running " << s << " " << f;
      EXPECT_TRUE(p.samefig(36 + f, 48 + f, true)) << "rope " << s << " " << f;
    }
    for (int base : {24, 48, 60, 72})
      for (int a = 0; a < 12; a++)
        EXPECT_FALSE(p.samefig(base + a, base + (a + 1) % 12, false)) << "set " << s << " cycle " << base << " frame " << a;
  }
  // the three look different: the colours of their running figure do not match
  std::array<std::set<uint32_t>, 4> cols;
  for (int s = 1; s < 4; s++)
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 24; x++)
        if (int c = pics[s].fig(24, x, y)) cols[s].insert(pics[s].rgb(c));
  EXPECT_NE(cols[1], cols[2]);
  EXPECT_NE(cols[1], cols[3]);
  EXPECT_NE(cols[2], cols[3]);
}

// All colours the four sets use fit the game's shared table of 256 slots.
TEST_F(Art, SharedColourTableFits) {
  std::set<uint32_t> all;
  for (const picture& p : pics) {
    std::array<bool, 256> used{};
    for (uint8_t c : p.px) used[c] = true;
    for (int c = 1; c < 256; c++)
      if (used[c]) all.insert(p.rgb(c));
  }
  EXPECT_LE(all.size(), 256u);
  EXPECT_GT(all.size(), 40u);   // a real palette, not a handful of colours
}

// The first level file is a resource file whose level 1 passes the editor's rules.
TEST(ArtLevels, FirstLevelIsValid) {
  filesreset();
  std::snprintf(resourcename.data(), resourcename.size(), "%s/levels.gxl", GROXER_BUILD_LIB);
  std::array<uint8_t, 200> buf{};
  ASSERT_EQ(getresource(0, buf.data(), int(buf.size())), 180);
  ASSERT_EQ(loadlevel(1), 1);
  EXPECT_EQ(checks(), nullptr);
}

// The game, started on a fresh home, shows its first screen with these pictures: the frame
// around the playfield is figure 75's pixels, whatever else the demo is doing.
TEST(ArtGame, FirstScreenShowsThePictures) {
  startxvfb();
  std::string path = std::string(GROXER_BUILD_LIB) + "/redbrick.lbm";
  ASSERT_EQ(readiff(path.c_str()), nullptr);
  auto rgbof = [](int fig, int x, int y) {
    int c = picloc[(24 * (fig / 12) + y) * 320 + 24 * (fig % 12) + x];
    return uint32_t(colormap[3 * c]) << 16 | colormap[3 * c + 1] << 8 | colormap[3 * c + 2];
  };
  gamerun g;
  ASSERT_TRUE(g.start());
  g.frames(10);
  std::vector<uint8_t> rgb = g.grab();
  ASSERT_EQ(rgb.size(), 640u * 480u * 3u);
  int bad = 0;
  for (int row = 1; row <= 15; row++)
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 24; x++) {
        // X keeps the top 8 bits of each 16-bit component, which are the picture's bytes
        if (rgbat(rgb, 8 + x, 24 * row + 36 + y) != rgbof(75, x, y)) bad++;
      }
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(g.quit(), 0);
}

}  // namespace
