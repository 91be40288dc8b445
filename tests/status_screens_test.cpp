// The screens of their own (name prompt, tally, key remapping) run in the one frame loop: its
// keys Alt-X (with its question), F11 and the capture key work there as everywhere.

#include "flow_helpers.h"

using namespace flowtest;

namespace {

class StatusScreens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startxvfb(); }
};

constexpr int screenw = 1024;     // the private Xvfb's screen
constexpr unsigned kf = 0x66;
constexpr int prompty = 468, bottomy = 444;

struct screencase {
  const char* what;
  void (*open)(gamerun&);
  bool (*shown)(const std::vector<uint8_t>&);   // the screen stands, not the one before or after
};

const screencase screens[] = {
    {"name prompt",
     [](gamerun& g) {
       tostill(g, ksspace);
       tapchange(g, ksf5);
     },
     [](const std::vector<uint8_t>& rgb) { return inkspan(rgb, prompty).first != -1; }},
    {"tally",
     [](gamerun& g) {
       walkout(g);
       waitgrab(g, tallyshown);
       g.keyup(kpup);
       g.keyup(kpright);
       g.frames(2);
     },
     // its second line, where the menu has none
     [](const std::vector<uint8_t>& rgb) {
       return tallyshown(rgb) && inkspan(rgb, 150 + 16).first != -1;
     }},
    {"key remapping",
     [](gamerun& g) {
       tostill(g, ksspace);
       tapchange(g, ksf10);
     },
     // its first row on a cleared screen, where the menu has its lines
     [](const std::vector<uint8_t>& rgb) {
       return inkspan(rgb, 64, winw - 1).first != -1 && inkspan(rgb, 150).first == -1;
     }},
};

// Waits (at most ms) until the window is w pixels wide.
bool widthis(gamerun& g, int w, int ms = 3000) {
  for (int waited = 0; waited <= ms; waited += 4 * framems) {
    if (xfacts(g.win).w == w) return true;
    g.frames(4);
  }
  return false;
}

// Print writes a capture, F11 goes to full screen and back, the screen stands through all of it,
// and Alt-X quits at once; nothing of the screen's own result is written on the way.
TEST_F(StatusScreens, CaptureFullScreenAndAltXWorkOnEveryScreen) {
  for (const screencase& c : screens) {
    SCOPED_TRACE(c.what);
    gamerun g;
    g.home = makehome({walklevel()});
    ASSERT_TRUE(g.start());
    const std::string rc = g.home + "/.groxer/groxrc", name = g.home + "/.groxer/player.nam";
    const std::string rcbefore = readfile(rc), namebefore = readfile(name);
    c.open(g);
    ASSERT_FALSE(waitgrab(g, c.shown, 3000).empty()) << "the screen did not come up";

    tap(g, ksprint);
    EXPECT_TRUE(waitfile(g.cwd + "/CAP000.lbm", 3000)) << "no capture";
    g.key(ksf11);
    EXPECT_TRUE(widthis(g, screenw)) << "F11 gave no full screen";
    g.key(ksf11);
    EXPECT_TRUE(widthis(g, winw)) << "F11 again gave no window";
    EXPECT_FALSE(waitgrab(g, c.shown, 3000).empty()) << "the screen was left";

    EXPECT_EQ(g.quit(), 0) << "Alt-X did not quit";
    EXPECT_EQ(readfile(rc), rcbefore);
    EXPECT_EQ(readfile(name), namebefore);
  }
}

// With the level editor's work unsaved the first Alt-X asks on the line below the playfield,
// leaves the screen as it was (the prompt types no x), and a second one quits.
TEST_F(StatusScreens, AltXAsksFirstWithUnsavedWorkOnEveryScreen) {
  for (const screencase& c : screens) {
    SCOPED_TRACE(c.what);
    gamerun g;
    g.home = makehome({walklevel()});
    ASSERT_TRUE(g.start());
    // Alt-F fills the edited level: work written nowhere; Escape goes to the demo with it
    tostill(g, ksf3);
    g.keydown(ksaltl);
    g.frames(1);
    g.key(kf);
    g.frames(2);
    g.keyup(ksaltl);
    g.frames(2);
    leave(g, ksescape, g.grab());
    c.open(g);
    ASSERT_FALSE(waitgrab(g, c.shown, 3000).empty()) << "the screen did not come up";
    // Alt alone is a key like any other (the remapping may take it); the x with it is not
    g.keydown(ksaltl);
    g.frames(3);
    const std::vector<uint8_t> before = g.grab();
    ASSERT_TRUE(c.shown(before));
    ASSERT_EQ(inkspan(before, bottomy).first, -1) << "the line below is not blank";
    g.key(ksx);
    g.frames(4);
    ASSERT_TRUE(g.running()) << "quit with the level unsaved";
    const std::vector<uint8_t> asked =
        waitgrab(g, [](const std::vector<uint8_t>& rgb) { return inkspan(rgb, bottomy).first != -1; },
                 2000);
    ASSERT_FALSE(asked.empty()) << "no question on the line below";
    // "UNSAVED WORK - ALT-X AGAIN QUITS", 32 characters centred on x = 320
    EXPECT_GE(inkspan(asked, bottomy).first, 320 - 8 * 16);
    EXPECT_LT(inkspan(asked, bottomy).first, 320 - 8 * 15);
    EXPECT_EQ(diffbox(asked, before, 0, 0, winw, bottomy), "") << "the screen changed";
    EXPECT_EQ(diffbox(asked, before, 0, bottomy + 12, winw, winh - bottomy - 12), "")
        << "the screen changed below";
    g.key(ksx);
    g.frames(2);
    g.keyup(ksaltl);
    EXPECT_EQ(g.wait(), 0) << "the second Alt-X did not quit";
  }
}

}  // namespace
