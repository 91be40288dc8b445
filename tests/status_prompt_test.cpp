// The name prompt, key remapping and centred text, driven through the real program.

#include "flow_helpers.h"

using namespace flowtest;

namespace {

class StatusPrompt : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startxvfb(); }
};

constexpr unsigned kb = 0x62, kd = 0x64, ke = 0x65, ko = 0x6F, ks = 0x73, kw = 0x77, kz = 0x7A;

struct namecase {
  const char* what;
  std::vector<unsigned> keys;  // after F5; a 0 entry means Shift is held for the next key
  std::string want;            // the 16 bytes of player.nam
};

std::vector<unsigned> letters(const char* s) {
  std::vector<unsigned> k;
  for (const char* p = s; *p; p++) k.push_back(static_cast<unsigned char>(*p));
  return k;
}

std::vector<unsigned> join(std::vector<std::vector<unsigned>> parts) {
  std::vector<unsigned> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::string padded(const std::string& s) { return s + std::string(16 - s.size(), '\0'); }

TEST_F(StatusPrompt, NamePromptEditsTheNameAndWritesSixteenPrivateBytes) {
  const std::vector<unsigned> erase(6, ksbackspace);  // the prompt starts with "tester"
  const namecase cases[] = {
      {"17th character ignored", join({erase, letters("abcdefghijklmnopq"), {ksreturn}}),
       "abcdefghijklmnop"},
      {"BackSpace on empty does nothing", join({erase, {ksbackspace, ksbackspace}, {kb, ko},
                                                {ksreturn}}),
       padded("bo")},
      {"Escape keeps the old name", {kz, kz, ksescape}, padded("tester")},
      {"the first key replaces the old name, digits and space", join({letters("1 2"), {ksreturn}}),
       padded("1 2")},
      {"BackSpace first edits the old name", join({{ksbackspace}, letters("x"), {ksreturn}}),
       padded("testex")},
      {"Return at once keeps the old name", {ksreturn}, padded("tester")},
      {"Shift with a letter gives the small letter", join({erase, {0, kw}, {ksreturn}}),
       padded("w")},
  };
  for (const namecase& c : cases) {
    gamerun g;
    g.home = makehome({walklevel()});
    ASSERT_TRUE(g.start()) << c.what;
    tostill(g, ksspace);
    tapchange(g, ksf5);  // the prompt appears
    bool shift = false;
    for (unsigned k : c.keys) {
      if (k == 0) {
        shift = true;
        continue;
      }
      if (shift) g.keydown(ksshiftl);
      // each key that edits redraws the prompt; one that is ignored just waits a little
      tapchange(g, k, 6 * framems);
      if (shift) g.keyup(ksshiftl);
      shift = false;
    }
    // the menu again, showing the name in effect: "PLAYER:" and the name from x = 100
    const int len = 7 + static_cast<int>(std::strlen(c.want.c_str()));
    const std::vector<uint8_t> menu = waitgrab(g, [&](const std::vector<uint8_t>& rgb) {
      const auto ink = inkspan(rgb, 150);
      return inkspan(rgb, 468).first == -1 && ink.second >= 100 + 8 * (len - 1) &&
             ink.second < 100 + 8 * len;
    });
    EXPECT_FALSE(menu.empty()) << c.what << ": no menu showing the name";
    EXPECT_EQ(g.quit(), 0);
    const std::string path = g.home + "/.groxer/player.nam";
    EXPECT_EQ(readfile(path), c.want) << c.what;
    EXPECT_EQ(filemode(path), 0600) << c.what;
  }
}

// A burst of keys, many of them within one tick as a fast typist or a tool sends them, comes
// through whole and in the order typed.
TEST_F(StatusPrompt, KeysTypedWithinOneTickAllCountInTheirOrder) {
  gamerun g;
  g.home = makehome({walklevel()});
  ASSERT_TRUE(g.start());
  tostill(g, ksspace);
  tapchange(g, ksf5);
  for (unsigned k : join({std::vector<unsigned>(6, ksbackspace), letters("zyxwvuts"), {ksbackspace},
                          letters("ab"), {ksreturn}}))
    xtap(k);   // sent at once, with no wait between the keys
  xsettle();
  const std::string path = g.home + "/.groxer/player.nam";
  EXPECT_FALSE(waitgrab(g, [&](const std::vector<uint8_t>& rgb) {
                 return inkspan(rgb, 468).first == -1 && readfile(path) == padded("zyxwvutab");
               }).empty())
      << "player.nam holds \"" << readfile(path).c_str() << "\"";
  EXPECT_EQ(g.quit(), 0);
}

TEST_F(StatusPrompt, RemappingStoresTheKeysEscapeKeepsOneAndTheRcFileKeepsTenLines) {
  gamerun g;
  g.home = makehome({walklevel()});
  ASSERT_TRUE(g.start());
  const std::string rc = g.home + "/.groxer/groxrc";
  const std::vector<std::string> before = textlines(readfile(rc));
  ASSERT_EQ(before.size(), 10u);
  tostill(g, ksspace);
  tapchange(g, ksf10);
  std::vector<uint8_t> shown;
  for (unsigned k : {kw, ks, 0x61u, kd, ksescape}) shown = tapchange(g, k);
  // the question made way for "key for digging left: " and the kept key's keysym and name,
  // "ff95 KP_Home": 34 characters at y = 112
  const auto kept = inkspan(shown, 64 + 12 * 4, winw - 1);
  EXPECT_GE(kept.second, 8 * 33);
  EXPECT_LT(kept.second, 8 * 34);
  tapchange(g, ke);  // the last key: the rc file is written and the menu comes back
  tostill(g, 0);
  const std::vector<std::string> after = textlines(readfile(rc));
  ASSERT_EQ(after.size(), 10u);
  for (int i = 0; i < 4; i++) EXPECT_EQ(after[i], before[i]);  // picture names unchanged
  EXPECT_EQ(after[4], "upkey=77");
  EXPECT_EQ(after[5], "downkey=73");
  EXPECT_EQ(after[6], "leftkey=61");
  EXPECT_EQ(after[7], "rightkey=64");
  EXPECT_EQ(after[8], "digleftkey=ff95");
  EXPECT_EQ(after[9], "digrightkey=65");

  // the new keys drive the hero at once: d walks right, w climbs out
  tostill(g, ksf1);
  g.keydown(kd);
  g.frames(20);
  g.keydown(kw);
  EXPECT_FALSE(waitgrab(g, tallyshown).empty()) << "level not passed with the new keys";
  g.keyup(kw);
  g.keyup(kd);
  tap(g, ksspace);
  EXPECT_EQ(g.quit(), 0);
  EXPECT_GE(readmovie(g.home, 1).size(), 25u) << "level not passed with the new keys";
}

// The old name stands on the prompt line; the first key typed replaces it there too.
TEST_F(StatusPrompt, TheFirstKeyTypedReplacesTheOldNameOnThePromptLine) {
  gamerun g;
  g.home = makehome({walklevel()});
  ASSERT_TRUE(g.start());
  tostill(g, ksspace);
  // "Enter name:tester# " from x = 0: the old name, then the cursor, 18 characters to the #
  const auto old = inkspan(tapchange(g, ksf5), 468, winw - 1);
  EXPECT_GE(old.second, 8 * 17);
  EXPECT_LT(old.second, 8 * 18);
  // "Enter name:b# ": nothing of the old name is left behind
  const auto typed = inkspan(tapchange(g, kb), 468, winw - 1);
  EXPECT_GE(typed.second, 8 * 12);
  EXPECT_LT(typed.second, 8 * 13);
  EXPECT_EQ(g.quit(), 0);
}

// Each row of the remapping names the key in use before one is pressed, and that Escape keeps
// it: "Press key for moving up - now ff97 KP_Up, Escape keeps it:", or with an rc file that
// maps w, "... now 77 w, ...".
TEST_F(StatusPrompt, RemappingShowsTheKeyInUseThatEscapeKeeps) {
  const struct {
    const char* rc;     // groxrc before the start; "" for none
    int len;            // characters of the first row
  } cases[] = {{"", 58}, {"upkey=77\n", 52}};
  for (const auto& c : cases) {
    gamerun g;
    g.home = makehome({walklevel()});
    if (c.rc[0]) {
      ASSERT_TRUE(writefile(g.home + "/.groxer/groxrc", c.rc, 0600));
    }
    ASSERT_TRUE(g.start()) << c.rc;
    tostill(g, ksspace);
    const std::vector<uint8_t> asked = tapchange(g, ksf10);
    const auto row = inkspan(asked, 64, winw - 1);
    EXPECT_LT(row.first, 8) << c.rc;   // from x = 0
    EXPECT_GE(row.second, 8 * (c.len - 1)) << c.rc;
    EXPECT_LT(row.second, 8 * c.len) << c.rc;
    EXPECT_EQ(inkspan(asked, 64 + 12, winw - 1).first, -1) << "the next row waits its turn";
    g.kill();
  }
}

// The screens that wait in a loop of their own (remapping, name prompt, tally) reach the
// window also when nothing asks the game to publish its waits, as for every player.
TEST_F(StatusPrompt, BlockingScreensShowWithoutTheTestSync) {
  struct screencase {
    const char* what;
    void (*open)(gamerun&);
    bool (*shown)(const std::vector<uint8_t>&);
  };
  const screencase cases[] = {
      {"key remapping",
       [](gamerun& g) {
         tostill(g, ksspace);
         g.key(ksf10);
       },
       [](const std::vector<uint8_t>& rgb) { return inkspan(rgb, 64, winw - 1).first != -1; }},
      {"name prompt",
       [](gamerun& g) {
         tostill(g, ksspace);
         g.key(ksf5);
       },
       [](const std::vector<uint8_t>& rgb) { return inkspan(rgb, 468).first != -1; }},
      {"tally", walkout, tallyshown},
  };
  for (const screencase& c : cases) {
    gamerun g;
    g.home = makehome({walklevel()});
    g.env = {"GROXER_TESTSYNC"};
    ASSERT_TRUE(g.start()) << c.what;
    c.open(g);
    EXPECT_FALSE(waitgrab(g, c.shown, 3000).empty()) << c.what << " never reached the window";
    g.kill();
  }
}

// The 8 x 12 pixels of character cell i of a text line at (x, y).
std::vector<uint32_t> charcell(const std::vector<uint8_t>& rgb, int x, int y, int i) {
  std::vector<uint32_t> px;
  for (int j = 0; j < 12; j++)
    for (int k = 0; k < 8; k++) px.push_back(rgbat(rgb, x + 8 * i + k, y + j));
  return px;
}

TEST_F(StatusPrompt, NameBytesOutsideTheFontShowTheUnknownGlyph) {
  gamerun g;
  g.home = makehome({walklevel()});
  // a name file from elsewhere: a byte above 127 between a letter and a character the font lacks
  const std::string name("a\xe9~b\0\0\0\0\0\0\0\0\0\0\0\0", 16);
  ASSERT_TRUE(writefile(g.home + "/.groxer/player.nam", name, 0600));
  ASSERT_TRUE(g.start());
  const std::vector<uint8_t> menu = tostill(g, ksspace);
  EXPECT_EQ(g.quit(), 0);
  // "PLAYER:" fills cells 0 to 6 from x = 100; then a, the byte 0xe9, ~ and b
  const auto cell = [&](int i) { return charcell(menu, 100, 150, i); };
  // the unknown glyph is blank: the two bytes leave a gap of two cells between a and b
  const std::vector<uint32_t> blank = charcell(menu, 100, 150, 30);
  EXPECT_TRUE(cell(8) == blank) << "0xe9 shows the blank unknown glyph";
  EXPECT_TRUE(cell(9) == blank) << "~ shows the blank unknown glyph";
  EXPECT_FALSE(cell(7) == blank) << "a";
  EXPECT_FALSE(cell(10) == blank) << "b keeps its cell after the two unknown ones";
  EXPECT_TRUE(cell(11) == blank) << "the name ends after b";
}

struct centrecase {
  const char* user;
  int left;  // where "PLAYER:" and the name start on the line below the playfield
};

TEST_F(StatusPrompt, CentredTextStartsAtHalfItsLengthLeftOfTheMiddle) {
  const centrecase cases[] = {
      {"abcdefghijklmn", 240},   // 21 characters
      {"abcdefghijklmno", 232},  // 22 characters
      {"ab", 320 - 8 * 4},       // 9 characters: the odd one is cut off the half
  };
  for (const centrecase& c : cases) {
    gamerun g;
    g.home = makehome({walklevel()});
    g.env = {std::string("USER=") + c.user};
    ASSERT_TRUE(g.start()) << c.user;
    g.frames(4);
    const std::vector<uint8_t> demo = g.grab();
    const std::vector<uint8_t> menu = tostill(g, ksspace);
    EXPECT_EQ(g.quit(), 0);
    // the same text in the menu starts at x = 100, so its glyph offset cancels out
    const int offset = inkspan(menu, 150).first - 100;
    ASSERT_GE(offset, 0) << c.user;
    ASSERT_LT(offset, 8) << c.user;
    EXPECT_EQ(inkspan(demo, 444).first - offset, c.left) << c.user;
  }
}

}  // namespace
