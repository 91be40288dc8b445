// The picture sets and level file in the build's library directory: decoded with our reader,
// every figure the game draws is there in every look, transparency where it belongs, colours
// fit; the game shows the sets its rc file names, and F7 in the menu steps through the looks.
#include <gtest/gtest.h>

#include "edit/edit.h"
#include "files/files.h"
#include "support.h"
#include "world/world.h"
#include "x/x.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// the figures that can stand for each character: hero, the three enemies, the hidden enemy
const char* const charnames[5] = {"regularguy.lbm", "badguy.lbm", "mummy.lbm", "spiralthing.lbm",
                                  "contrastguy.lbm"};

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
  // the RGB of every opaque pixel of a figure
  std::set<uint32_t> colours(int f) const {
    std::set<uint32_t> out;
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 24; x++)
        if (int c = fig(f, x, y)) out.insert(rgb(c));
    return out;
  }
  // glyph g of the font as 96 indices
  std::vector<int> glyph(int g) const {
    std::vector<int> v;
    for (int y = 0; y < 12; y++)
      for (int x = 0; x < 8; x++) v.push_back(at(216 + 8 * (g % 9) + x, 120 + 12 * (g / 9) + y));
    return v;
  }
};

// A picture of the build's library directory, decoded once with our reader: a whole 320x200
// picture of 8 planes, so each holds the places of all 96 figures.
const picture& pic(const std::string& name) {
  static std::map<std::string, picture> loaded;
  auto it = loaded.find(name);
  if (it != loaded.end()) return it->second;
  std::string path = std::string(GROXER_BUILD_LIB) + "/" + name;
  picture& p = loaded[name];
  const char* msg = readiff(path.c_str());
  EXPECT_EQ(msg, nullptr) << path << ": " << msg;
  if (msg) return p = picture{std::vector<uint8_t>(64000, 0), {}};
  EXPECT_EQ(bmw, 320) << path;
  EXPECT_EQ(bmh, 200) << path;
  EXPECT_EQ(depth, 8) << path;
  p.px.assign(picloc, picloc + picsize);
  p.pal = colormap;
  return p;
}

// The tests of a background set run for every one the library carries.
class Art : public ::testing::TestWithParam<const char*> {
 protected:
  const picture& bg() const { return pic(GetParam()); }
};
INSTANTIATE_TEST_SUITE_P(Backgrounds, Art, ::testing::ValuesIn(backgroundsets),
                         [](const auto& info) { return std::string(info.param).substr(0, std::strlen(info.param) - 4); });

// Every tile of codes 0..11 in four looks; empty backgrounds and walls cover their whole cell
// (walls are painted with no background under them), the rest leave room for the background.
TEST_P(Art, TilesOfEveryCodeInFourLooks) {
  const picture& p = bg();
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
TEST_P(Art, ShadowsAreTransparentOverlaysThatCombine) {
  const picture& p = bg();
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

TEST_P(Art, FrameTreasureSparkleAndHoles) {
  const picture& p = bg();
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
TEST_P(Art, ToolIconsUseTheEditorsOwnColours) {
  const picture& p = bg();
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
  for (const char* name : charnames)
    for (int c : {254, 255}) EXPECT_EQ(pic(name).rgb(c), p.rgb(c)) << name << " colour " << c;
  EXPECT_GT(p.rgb(255) & 255, 200u);   // white enough for the editor's frames
}

// Glyphs 0..50 drawn and all different (50 is the underscore); space, the spare cells and the unknown glyph 53 (which
// every character the font lacks shows, such as the tally's newlines) blank; ink only in the
// 8x12 cells' glyph area, which lies in figures the game never uses as tiles.
TEST_P(Art, FontGlyphs) {
  const picture& p = bg();
  std::set<std::vector<int>> seen;
  for (int g = 0; g < 54; g++) {
    std::vector<int> v = p.glyph(g);
    int ink = 0;
    for (int c : v) ink += c != 0;
    bool blank = g == 48 || (g >= 51 && g <= 53);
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

// Hero, both enemies and hidden enemy: every frame of the four cycles drawn, transparent
// around the figure, left cycles mirroring the right ones, and the frames of a cycle all
// different.
TEST(ArtFigures, EveryCharacterHasAllItsFrames) {
  for (const char* name : charnames) {
    const picture& p = pic(name);
    for (int f = 12; f < 84; f++) {
      int n = p.opaque(f);
      EXPECT_GT(n, 60) << name << " figure " << f;
      EXPECT_LT(n, 300) << name << " figure " << f;
      EXPECT_EQ(p.fig(f, 0, 0) | p.fig(f, 23, 0) | p.fig(f, 0, 23) | p.fig(f, 23, 23), 0) << name << " " << f;
    }
    for (int f = 0; f < 12; f++) {
      EXPECT_TRUE(p.samefig(12 + f, 24 + f, true)) << "running " << name << " " << f;
      EXPECT_TRUE(p.samefig(36 + f, 48 + f, true)) << "rope " << name << " " << f;
    }
    for (int base : {24, 48, 60, 72})
      for (int a = 0; a < 12; a++)
        EXPECT_FALSE(p.samefig(base + a, base + (a + 1) % 12, false)) << name << " cycle " << base << " frame " << a;
  }
  // all five look different: neither the colours nor the shapes of their running figures match
  for (int a = 0; a < 5; a++)
    for (int b = a + 1; b < 5; b++) {
      const picture &pa = pic(charnames[a]), &pb = pic(charnames[b]);
      EXPECT_NE(pa.colours(24), pb.colours(24)) << charnames[a] << " " << charnames[b];
      int sameshape = 0;
      for (int y = 0; y < 24; y++)
        for (int x = 0; x < 24; x++) sameshape += (pa.fig(24, x, y) != 0) == (pb.fig(24, x, y) != 0);
      EXPECT_LT(sameshape, 576) << charnames[a] << " " << charnames[b];
    }
}

// The background sets differ from one another in every kind of tile, frame and font, not just
// in a few pixels: the colours of wall, brick, stone, ladder, rope and frame are other colours.
TEST(ArtLooks, EachBackgroundHasItsOwnStyle) {
  for (size_t a = 0; a < backgroundsets.size(); a++)
    for (size_t b = a + 1; b < backgroundsets.size(); b++) {
      const picture &pa = pic(backgroundsets[a]), &pb = pic(backgroundsets[b]);
      for (int f : {0, 1, 2, 3, 4, 73}) {
        std::set<uint32_t> ca = pa.colours(f), cb = pb.colours(f), both;
        for (uint32_t c : ca)
          if (cb.count(c)) both.insert(c);
        EXPECT_LT(both.size() * 4, ca.size()) << backgroundsets[a] << " and " << backgroundsets[b] << " figure " << f;
      }
      int inkdiffers = 0;
      for (int y = 0; y < 12; y++)
        for (int x = 0; x < 8; x++) {
          int c = pa.at(216 + x, 120 + y), d = pb.at(216 + x, 120 + y);   // glyph A
          inkdiffers += c && d && pa.rgb(c) != pb.rgb(d);
        }
      EXPECT_GT(inkdiffers, 0) << backgroundsets[a] << " and " << backgroundsets[b] << " font";
    }
}

// The hero and the enemies stand out from the back wall of every background: most pixels
// inside their outline are far from every colour of the wall.
TEST(ArtLooks, CharactersStandOutOnEveryBackground) {
  auto distance = [](uint32_t a, uint32_t b) {
    int d = 0;
    for (int sh : {16, 8, 0}) d += std::abs(int(a >> sh & 255) - int(b >> sh & 255));
    return d;
  };
  for (const char* back : backgroundsets) {
    const std::set<uint32_t> wall = pic(back).colours(0);
    for (const char* name : charnames) {
      const picture& p = pic(name);
      for (int f : {24, 48, 60, 72}) {
        int far = 0, n = 0;
        for (int y = 0; y < 24; y++)
          for (int x = 0; x < 24; x++) {
            int c = p.fig(f, x, y);
            bool inside = c && x > 0 && x < 23 && y > 0 && y < 23 && p.fig(f, x - 1, y) && p.fig(f, x + 1, y) && p.fig(f, x, y - 1) && p.fig(f, x, y + 1);
            if (!inside) continue;
            n++;
            int nearest = 765;
            for (uint32_t w : wall) nearest = std::min(nearest, distance(p.rgb(c), w));
            far += nearest > 120;
          }
        EXPECT_GT(far * 10, n * 6) << far << " of " << n << " pixels of " << name << " figure " << f << " on " << back;
      }
    }
  }
}

// Colour as a person with full-strength protanopia, deuteranopia or tritanopia sees it:
// the matrices of Machado, Oliveira and Fernandes (2009), on linear RGB.
using rgbf = std::array<double, 3>;
using cvdmatrix = std::array<std::array<double, 3>, 3>;
struct vision { const char* name; cvdmatrix m; };
const vision visions[] = {
    {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protanopia", {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia", {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia", {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
};

double tolinear(int c) {
  const double v = c / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// CIELAB (D65) of a linear RGB colour
rgbf tolab(const rgbf& l) {
  const double x = (0.4124 * l[0] + 0.3576 * l[1] + 0.1805 * l[2]) / 0.95047;
  const double y = 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
  const double z = (0.0193 * l[0] + 0.1192 * l[1] + 0.9505 * l[2]) / 1.08883;
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// The mean linear colour of a figure's opaque pixels as one vision sees them.
rgbf seen(const picture& p, int fig, const cvdmatrix& m) {
  rgbf sum{};
  int n = 0;
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 24; x++) {
      const int c = p.fig(fig, x, y);
      if (!c) continue;
      const rgbf l = {tolinear(p.pal[3 * c]), tolinear(p.pal[3 * c + 1]), tolinear(p.pal[3 * c + 2])};
      for (int i = 0; i < 3; i++)
        sum[i] += std::clamp(m[i][0] * l[0] + m[i][1] * l[1] + m[i][2] * l[2], 0.0, 1.0);
      n++;
    }
  for (double& v : sum) v /= n ? n : 1;
  return sum;
}

// In the high-contrast look the hero, the enemies, gold, brick and stone keep apart for every
// vision: the CIE76 difference of the mean colours of their figures (running figure 24 of
// the characters, tiles 7, 1 and 2 of the background) is at least 20 for every pair, where
// about 2.3 is the least difference seen side by side.
TEST(ArtLooks, TheContrastLookKeepsItsPiecesApartForColourBlindEyes) {
  constexpr double threshold = 20;
  struct piece { const char* what; const char* picture; int fig; };
  const piece pieces[] = {
      {"hero", "regularguy.lbm", 24},      {"enemy", contrastenemy, 24},
      {"hidden enemy", "spiralthing.lbm", 24}, {"gold", backgroundsets.back(), cgold},
      {"brick", backgroundsets.back(), cbrick}, {"stone", backgroundsets.back(), cstone},
  };
  for (const vision& v : visions) {
    std::vector<rgbf> lab;
    for (const piece& p : pieces) lab.push_back(tolab(seen(pic(p.picture), p.fig, v.m)));
    for (size_t a = 0; a < lab.size(); a++)
      for (size_t b = a + 1; b < lab.size(); b++) {
        double d2 = 0;
        for (int i = 0; i < 3; i++) d2 += (lab[a][i] - lab[b][i]) * (lab[a][i] - lab[b][i]);
        EXPECT_GE(std::sqrt(d2), threshold) << pieces[a].what << " and " << pieces[b].what << ", " << v.name;
      }
  }
}

// F7 brings the high-contrast look's enemy with it, and the look after it the default enemy
// again; an enemy of the player's own choice stays across the other looks.
TEST(ArtLooks, TheEnemyFollowsTheContrastLook) {
  filesreset();
  setenv("GROXER_LIB", GROXER_BUILD_LIB, 1);
  const std::string home = maketempdir();
  setenv("HOME", home.c_str(), 1);
  finddata();
  auto name = [](pathname& p, const char* s) { std::snprintf(p.data(), p.size(), "%s", s); };
  struct step { const char* enemybefore; const char* background; const char* enemy; };
  const step steps[] = {
      {"mummy.lbm", "temple.lbm", "mummy.lbm"},          // from redbrick: the choice stays
      {nullptr, "icecave.lbm", "mummy.lbm"},
      {nullptr, "contrast.lbm", contrastenemy},
      {nullptr, "redbrick.lbm", "badguy.lbm"},
      {"spiralthing.lbm", "temple.lbm", "spiralthing.lbm"},
  };
  name(gfxname0, "redbrick.lbm");
  for (const step& s : steps) {
    SCOPED_TRACE(s.background);
    if (s.enemybefore) {
      name(gfxname2, s.enemybefore);
      ASSERT_EQ(getgfx(2), nullptr);
    }
    ASSERT_EQ(nextbackground(), 1);
    EXPECT_STREQ(gfxname0.data(), s.background);
    EXPECT_STREQ(gfxname2.data(), s.enemy);
    // the set's pixels are the named picture's
    const picture& want = pic(s.enemy);
    EXPECT_EQ(std::vector<uint8_t>(gfxsets[2].pixels, gfxsets[2].pixels + picsize), want.px);
  }
}

// The hero and the enemy of the high-contrast look differ in shape, not only in colour: in
// every running and climbing figure many pixels are opaque in one and clear in the other.
TEST(ArtLooks, TheContrastEnemyHasAShapeOfItsOwn) {
  const picture &hero = pic("regularguy.lbm"), &enemy = pic(contrastenemy);
  for (int f : {24, 27, 30, 72, 75}) {
    int differ = 0;
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 24; x++) differ += (hero.fig(f, x, y) != 0) != (enemy.fig(f, x, y) != 0);
    EXPECT_GT(differ, 20) << "figure " << f;
  }
}

// All colours of the four sets in use fit the game's shared table of 256 slots, whichever
// background and enemy the rc file names.
TEST(ArtLooks, SharedColourTableFits) {
  for (const char* back : backgroundsets)
    for (const char* enemy : {"badguy.lbm", "mummy.lbm", "contrastguy.lbm"}) {
      std::set<uint32_t> all;
      for (const char* name : {back, "regularguy.lbm", enemy, "spiralthing.lbm"}) {
        const picture& p = pic(name);
        std::array<bool, 256> used{};
        for (uint8_t c : p.px) used[c] = true;
        for (int c = 1; c < 256; c++)
          if (used[c]) all.insert(p.rgb(c));
      }
      EXPECT_LE(all.size(), 256u) << back << " " << enemy;
      EXPECT_GT(all.size(), 40u) << back << " " << enemy;   // a real palette, not a handful of colours
    }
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

// Pixels of the left edge of the frame on screen that are not figure 75 of the background.
int framewrong(const std::vector<uint8_t>& rgb, const picture& back) {
  int bad = 0;
  for (int row = 1; row <= 15; row++)
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 24; x++) {
        // X keeps the top 8 bits of each 16-bit component, which are the picture's bytes
        int c = back.fig(75, x, y);
        if (rgbat(rgb, 8 + x, 24 * row + 36 + y) != back.rgb(c)) bad++;
      }
  return bad;
}

// Screen pixels that show one of the given colours.
int showing(const std::vector<uint8_t>& rgb, const std::set<uint32_t>& colours) {
  int n = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) n += colours.count(rgbat(rgb, x, y)) != 0;
  return n;
}

// Colours of a set's figures that none of the other pictures uses.
std::set<uint32_t> owncolours(const char* name, std::initializer_list<int> figs,
                              const std::vector<const char*>& others) {
  std::set<uint32_t> own;
  for (int f : figs)
    for (uint32_t c : pic(name).colours(f)) own.insert(c);
  for (const char* other : others) {
    if (std::strcmp(other, name) == 0) continue;
    const picture& o = pic(other);
    for (int c = 1; c < 256; c++) own.erase(o.rgb(c));
  }
  return own;
}

// The colours of a background's font.
std::set<uint32_t> fontink(const char* name) {
  std::set<uint32_t> ink;
  for (int y = 120; y < 192; y++)
    for (int x = 216; x < 288; x++)
      if (int c = pic(name).at(x, y)) ink.insert(pic(name).rgb(c));
  return ink;
}

// A home whose rc file holds the given lines; the settings it lacks keep their defaults.
std::string homewithrc(const std::string& lines) {
  const std::string home = maketempdir();
  EXPECT_EQ(mkdir((home + "/.groxer").c_str(), 0700), 0);
  EXPECT_TRUE(writefile(home + "/.groxer/groxrc", lines, 0600));
  return home;
}

// The game shows its first screen with the pictures its rc file names: the frame around the
// playfield is figure 75's pixels of that background, and the demo's enemies are drawn in the
// colours of that enemy set.
TEST(ArtGame, FirstScreenShowsThePicturesTheRcFileNames) {
  startxvfb();
  struct choice { const char* rc; const char* background; const char* enemy; };
  const choice choices[] = {
      {nullptr, "redbrick.lbm", "badguy.lbm"},   // a first start: the defaults
      {"background=temple.lbm\nenemy=mummy.lbm\n", "temple.lbm", "mummy.lbm"},
      {"enemy=badguy.lbm\nbackground=icecave.lbm\n", "icecave.lbm", "badguy.lbm"},
  };
  for (const choice& k : choices) {
    gamerun g;
    if (k.rc) g.home = homewithrc(k.rc);
    ASSERT_TRUE(g.start()) << k.background;
    g.frames(10);
    std::vector<uint8_t> rgb = g.grab();
    ASSERT_EQ(rgb.size(), 640u * 480u * 3u);
    EXPECT_EQ(framewrong(rgb, pic(k.background)), 0) << k.background;
    std::vector<const char*> others(std::begin(backgroundsets), std::end(backgroundsets));
    others.insert(others.end(), std::begin(charnames), std::end(charnames));
    EXPECT_GT(showing(rgb, owncolours(k.background, {0, 1, 2, 3}, others)), 2000) << k.background << " level tiles";
    // the background carries the default enemy's colours too, for the editor's start marker
    const std::vector<const char*> characters(std::begin(charnames), std::end(charnames));
    EXPECT_GT(showing(rgb, owncolours(k.enemy, {12, 24, 36, 48, 60, 72}, characters)), 0) << k.enemy;
    EXPECT_EQ(g.quit(), 0);
  }
}

// F7 in the menu steps through the library's backgrounds in a fixed order and back to the
// first, each in play at once (the menu's own letters are drawn with the new font, the demo
// after it with the new tiles) and written into the rc file, whose other lines stay; a
// restart keeps the choice.
TEST(ArtGame, F7StepsThroughTheBackgroundsAndARestartKeepsIt) {
  startxvfb();
  const std::string home = maketempdir();
  const std::string rc = home + "/.groxer/groxrc";
  auto rcline = [&](const std::string& key) {
    const std::string text = readfile(rc);
    size_t at = text.rfind(key + "=");
    return at == std::string::npos ? std::string("(none)") : text.substr(at, text.find('\n', at) - at);
  };
  for (int restart = 0; restart < 2; restart++) {
    gamerun g;
    g.home = home;
    ASSERT_TRUE(g.start());
    g.frames(4);
    const size_t start = restart ? 1 : 0;   // the first run left the temple in the rc file
    EXPECT_EQ(framewrong(g.grab(), pic(backgroundsets[start])), 0) << "after restart " << restart;
    for (size_t step = 1; step <= backgroundsets.size(); step++) {
      const char* want = backgroundsets[(start + step) % backgroundsets.size()];
      g.key(ksspace);
      g.frames(4);
      g.key(ksf7);
      g.frames(4);
      EXPECT_EQ(rcline("background"), std::string("background=") + want);
      EXPECT_EQ(rcline("hero"), "hero=regularguy.lbm");
      // the high-contrast look brings its own enemy, and the next look the default one again
      EXPECT_EQ(rcline("enemy"), std::string("enemy=") +
                                     (want == backgroundsets.back() ? "contrastguy.lbm" : "badguy.lbm"));
      EXPECT_EQ(rcline("upkey"), "upkey=ff97");
      // the menu's letters in the ink of the new font, which no other background uses
      std::set<uint32_t> ink = fontink(want);
      for (const char* other : backgroundsets)
        if (other != want)
          for (uint32_t c : fontink(other)) ink.erase(c);
      EXPECT_GT(showing(g.grab(), ink), 200) << "menu letters in the font of " << want;
      g.key(ksescape);
      g.frames(4);
      EXPECT_EQ(framewrong(g.grab(), pic(want)), 0) << "the demo after choosing " << want;
      if (restart == 0 && step == 1) break;   // leave the temple chosen for the restart
    }
    EXPECT_EQ(g.quit(), 0);
  }
}

// A background the library lacks is skipped; with none to step to, F7 changes nothing.
TEST(ArtGame, F7SkipsBackgroundsThatCannotBeLoaded) {
  startxvfb();
  const std::string lib = maketempdir();
  for (const char* f : {"levels.gxl", "redbrick.lbm", "regularguy.lbm", "badguy.lbm", "spiralthing.lbm", "icecave.lbm"})
    ASSERT_TRUE(writefile(lib + "/" + f, readfile(std::string(GROXER_BUILD_LIB) + "/" + f)));
  gamerun g;
  g.env.push_back("GROXER_LIB=" + lib);
  ASSERT_TRUE(g.start());
  g.frames(4);
  const std::string rc = g.home + "/.groxer/groxrc";
  g.key(ksspace);
  g.frames(4);
  g.key(ksf7);   // redbrick to the ice cave: the temple is not there
  g.frames(4);
  EXPECT_NE(readfile(rc).find("background=icecave.lbm\n"), std::string::npos) << readfile(rc);
  ASSERT_TRUE(writefile(lib + "/redbrick.lbm", "not a picture"));
  const std::vector<uint8_t> before = g.grab();
  g.key(ksf7);   // nothing else loads: the ice cave stays, and so does the rc file
  g.frames(4);
  EXPECT_NE(readfile(rc).find("background=icecave.lbm\n"), std::string::npos) << readfile(rc);
  EXPECT_EQ(g.grab(), before);
  g.key(ksescape);
  g.frames(4);
  EXPECT_EQ(framewrong(g.grab(), pic("icecave.lbm")), 0);
  EXPECT_EQ(g.quit(), 0);
}

}  // namespace
