// The window manager's close button, and how the window names itself to the desktop, in the
// real program on a private Xvfb.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "files/files.h"
#include "support/support.h"
#include "x/x.h"

namespace {

// the text line at the top of the window, where the level editor asks
std::vector<uint8_t> topband(const std::vector<uint8_t>& rgb) {
  const size_t row = size_t(winw) * 3;
  if (rgb.size() < 36 * row) return {};
  return std::vector<uint8_t>(rgb.begin() + 24 * row, rgb.begin() + 36 * row);
}

// one Alt-X as a user types it: Alt held over the frame that sees x go down
void altx(gamerun& g) {
  g.keydown(ksaltl);
  g.frames(1);
  g.key(ksx);
  g.frames(1);
  g.keyup(ksaltl);
}

void closeorquit(gamerun& g, bool close) {
  if (close) xclose(g.win);
  else altx(g);
}

// A close with nothing unsaved ends the program as Alt-X does: status 0, nothing lost. The
// keys bring it to the menu, play, paused play, the level editor with nothing drawn.
TEST(closebutton, quitsatoncewithnothingunsaved) {
  startxvfb();
  struct row {
    const char* where;
    std::vector<unsigned> keys;
  } rows[] = {{"menu", {}}, {"play", {ksf4}}, {"paused", {ksf4, kspause}}, {"editor", {ksf3}}};
  for (const auto& r : rows) {
    gamerun g;
    ASSERT_TRUE(g.start()) << r.where << g.err();
    for (const unsigned k : r.keys) {
      g.key(k);
      g.frames(8);
    }
    ASSERT_TRUE(g.running()) << r.where;
    xclose(g.win);
    EXPECT_EQ(g.wait(), 0) << r.where << ": " << g.err();
    EXPECT_EQ(g.err().find("lost"), std::string::npos) << r.where << ": " << g.err();
  }
}

// With a cell drawn in the level editor and not written, the first close (or Alt-X) asks on
// the editor's line and the program goes on; a second one while the question stands quits,
// one after it lapsed (with the editor's message, 120 frames) asks again. Close and Alt-X ask
// the same question.
TEST(closebutton, askswithunsavedwork) {
  startxvfb();
  struct row {
    const char* name;
    bool firstclose, secondclose;
    int gap;      // frames between the two
    bool quits;
  } rows[] = {
      {"close, close", true, true, 0, true},
      {"close, alt-x", true, false, 0, true},
      {"alt-x, close", false, true, 0, true},
      {"close, message still up, close", true, true, 100, true},
      {"close, lapsed, close", true, true, 130, false},
  };
  std::vector<std::vector<uint8_t>> asked;
  for (const auto& r : rows) {
    gamerun g;
    ASSERT_TRUE(g.start()) << r.name << g.err();
    g.frames(4);
    g.key(ksf3);
    g.frames(8);
    g.move(24 * 10 - 16 + 11, 24 * 5 + 36 + 11);   // a cell of the empty level
    g.frames(2);
    g.click(1);
    g.frames(4);
    const auto before = topband(g.grab());
    closeorquit(g, r.firstclose);
    g.frames(4);
    ASSERT_TRUE(g.running()) << r.name << ": quit with a level unsaved; " << g.err();
    const auto band = topband(g.grab());
    EXPECT_NE(band, before) << r.name << ": no question on the top line";
    asked.push_back(band);
    g.frames(r.gap);
    closeorquit(g, r.secondclose);
    if (r.quits) {
      EXPECT_EQ(g.wait(), 0) << r.name << ": " << g.err();
    } else {
      g.frames(4);
      EXPECT_TRUE(g.running()) << r.name << ": quit after the question lapsed";
      EXPECT_EQ(topband(g.grab()), band) << r.name << ": not asked again";
      EXPECT_EQ(g.quit(), 0);
    }
  }
  for (size_t i = 1; i < asked.size(); i++) EXPECT_EQ(asked[i], asked[0]) << rows[i].name;
}

// the hero's picture with figure 72 replaced by another, to tell the pictures loaded from the
// library's or from any icon made elsewhere
std::vector<uint8_t> heropixels;
void herorow(uint8_t* dst, int y) { std::memcpy(dst, heropixels.data() + picw * y, picw); }

uint32_t argbof(const std::array<uint8_t, 768>& pal, int c) {
  if (!c) return 0;
  return 0xFF000000u | uint32_t{pal[3 * c]} << 16 | uint32_t{pal[3 * c + 1]} << 8 | pal[3 * c + 2];
}

// The window gives the class the desktop entry names, a UTF-8 name, takes WM_DELETE_WINDOW,
// and shows the hero's figure of the pictures it loaded as its icon.
TEST(window, tellsthedesktopwhoitis) {
  startxvfb();
  const std::string lib = std::string(GROXER_BUILD_LIB) + "/regularguy.lbm";
  ASSERT_EQ(readiff(lib.c_str()), nullptr);
  heropixels.assign(picloc, picloc + picsize);
  const std::array<uint8_t, 768> pal = colormap;
  // figure 24 (running right) goes where figure 72 is
  auto at = [](int fig, int x, int y) { return size_t(24 * (fig / 12) + y) * picw + 24 * (fig % 12) + x; };
  int differ = 0;
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 24; x++) {
      differ += heropixels[at(72, x, y)] != heropixels[at(24, x, y)];
      heropixels[at(72, x, y)] = heropixels[at(24, x, y)];
    }
  ASSERT_GT(differ, 20) << "figures 24 and 72 are too alike to tell apart";

  gamerun g;
  g.home = maketempdir();
  const std::string local = g.home + "/.groxer";
  ASSERT_EQ(mkdir(local.c_str(), 0700), 0);
  ASSERT_EQ(writeiff((local + "/regularguy.lbm").c_str(), picw, pich, herorow, pal.data()), 0);
  ASSERT_TRUE(g.start()) << g.err();

  const winfacts f = xfacts(g.win);
  EXPECT_EQ(f.resname, "groxer");
  EXPECT_EQ(f.resclass, "Groxer");
  EXPECT_EQ(f.netname, "X Groxer");
  EXPECT_EQ(f.protocols, std::vector<std::string>{"WM_DELETE_WINDOW"});
  const std::string desktop = readfile(std::string(GROXER_SOURCE_DIR) + "/doc/groxer.desktop");
  EXPECT_NE(desktop.find("\nStartupWMClass=" + f.resclass + "\n"), std::string::npos);

  const std::vector<uint32_t> icon = xicon(g.win);
  ASSERT_EQ(icon.size(), 2u + 24 * 24 + 2 + 48 * 48);
  size_t n = 0;
  for (const int k : {1, 2}) {
    const int size = 24 * k;
    EXPECT_EQ(icon[n++], uint32_t(size));
    EXPECT_EQ(icon[n++], uint32_t(size));
    int wrong = 0, transparent = 0;
    std::vector<uint32_t> colours;
    for (int y = 0; y < size; y++)
      for (int x = 0; x < size; x++) {
        const uint32_t p = icon[n++];
        wrong += p != argbof(pal, heropixels[at(72, x / k, y / k)]);
        transparent += p == 0;
        if (p && std::find(colours.begin(), colours.end(), p) == colours.end()) colours.push_back(p);
      }
    EXPECT_EQ(wrong, 0) << size;
    // a figure: transparent around it, and more than one colour in it
    EXPECT_GT(transparent, size * size / 4) << size;
    EXPECT_LT(transparent, size * size) << size;
    EXPECT_GE(colours.size(), 2u) << size;
  }
  EXPECT_EQ(g.quit(), 0);
}

}  // namespace
