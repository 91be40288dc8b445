// Game pads: a virtual pad (SDL's virtual joystick) plugged in, pressed, pulled out and back
// during play, read by the same scans as the keyboard into the same keys.
#include <dirent.h>
#include <gtest/gtest.h>

#include <vector>

#include "core/grox.h"
#include "files/files.h"
#include "support/support.h"
#include "world/world.h"
#include "x/x.h"

namespace {

constexpr unsigned ksup = 0xFF52, ksdown = 0xFF54, ksleft = 0xFF51, ksright = 0xFF53;
constexpr unsigned ksf6 = 0xFFC3;

int threads() {
  int n = 0;
  DIR* d = opendir("/proc/self/task");
  if (!d) return -1;
  while (const dirent* e = readdir(d))
    if (e->d_name[0] != '.') n++;
  closedir(d);
  return n;
}

void scan() {
  xsettle();
  scaninput();
}

class pad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    startxvfb();
    ASSERT_NE(openxtest(), 0u);
  }
  void SetUp() override {
    resetrules();
    ASSERT_EQ(vpadattach(), 1);
    scan();
    ASSERT_EQ(padsopen(), 1);
  }
  void TearDown() override {
    vpaddetach();
    scan();
  }
};

TEST(padstart, startsnothreadandlooksforpadsonlywhenasked) {
  startxvfb();
  const int before = threads();
  ASSERT_NE(openxtest(), 0u);
  EXPECT_EQ(threads(), before) << "SDL's controller subsystem must start no thread";
  scan();
  EXPECT_EQ(padsopen(), 0);
  EXPECT_EQ(vpadattach(), 1);
  scan();
  EXPECT_EQ(padsopen(), 1) << "a pad plugged in after the start is found by the next scan";
  EXPECT_EQ(threads(), before);
  vpaddetach();
  scan();
  EXPECT_EQ(padsopen(), 0);
  closex();
}

// Each control, pressed alone: the keys that go down (in the order the prompts read them)
// and that are held while it stays down.
TEST_F(pad, eachcontrolgivesitscodeandthekeysitstandsfor) {
  struct controlcase {
    unsigned control;
    std::vector<unsigned> keys;
  };
  const controlcase cases[] = {
      {padup, {padup, ksup}},          {paddown, {paddown, ksdown}},
      {padleft, {padleft, ksleft}},    {padright, {padright, ksright}},
      {padsouth, {padsouth, ksreturn, ksspace}},
      {padeast, {padeast}},            {padwest, {padwest, ksf7}},
      {padnorth, {padnorth, ksf6}},    {padl1, {padl1}},
      {padr1, {padr1}},                {padback, {ksescape, padback}},
      {padstart, {padstart, kspause}},
  };
  for (const controlcase& c : cases) {
    SCOPED_TRACE(keyname(c.control));
    vpadbutton(c.control, 1);
    scan();
    ASSERT_EQ(anydown(), static_cast<int>(c.keys.size()));
    for (size_t i = 0; i < c.keys.size(); i++) {
      EXPECT_EQ(nthdown(static_cast<int>(i)), c.keys[i]);
      EXPECT_TRUE(checkpressed(c.keys[i]));
    }
    scan();
    EXPECT_EQ(anydown(), 0) << "held, not down again";
    EXPECT_TRUE(checkpressed(c.keys[0]));
    vpadbutton(c.control, 0);
    scan();
    for (unsigned k : c.keys) EXPECT_FALSE(checkpressed(k));
  }
}

TEST_F(pad, thestickmovesalongitsstrongeraxispastthedeadzone) {
  struct stickcase {
    int x, y;
    unsigned held;   // 0: none
  };
  const stickcase cases[] = {
      {12000, -12000, 0},   {-16000, 0, 0},        {30000, 0, padright},
      {-30000, 9000, padleft}, {8000, -25000, padup}, {20000, 26000, paddown},
  };
  for (const stickcase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    vpadstick(c.x, c.y);
    scan();
    for (unsigned d : {padup, paddown, padleft, padright})
      EXPECT_EQ(checkpressed(d), d == c.held ? 1 : 0) << keyname(d);
    vpadstick(0, 0);
    scan();
  }
}

// A little play on the built-in level: the D-pad walks the hero, South digs, and pulling the
// pad out lets go of everything it held; plugged in again it plays on.
TEST_F(pad, movesthehero_digs_andsurvivesbeingpulledoutandback) {
  ASSERT_EQ(loadlevel(0), 1);
  playing = 1;
  recording = 1;
  initplay(clevel, randcount2);
  entity& hero = entities[0];
  auto tick = [] {
    scan();
    movement();
    dodiggings();
  };
  const int x0 = hero.x;
  vpadbutton(padright, 1);
  for (int i = 0; i < 12; i++) tick();
  EXPECT_EQ(tickaction, aright);
  EXPECT_GT(hero.x, x0) << "the hero walks right";

  vpaddetach();   // pulled out with the button down
  tick();
  EXPECT_EQ(padsopen(), 0);
  EXPECT_FALSE(checkpressed(padright));
  EXPECT_FALSE(checkpressed(ksright));
  const int x1 = hero.x;
  freezing = 0;
  for (int i = 0; i < 12; i++) tick();
  EXPECT_EQ(hero.x, x1) << "nothing held any more";

  ASSERT_EQ(vpadattach(), 1);
  tick();
  ASSERT_EQ(padsopen(), 1);
  vpadbutton(padsouth, 1);
  tick();
  EXPECT_EQ(tickaction, adigleft);
  EXPECT_NE(hero.flags & hdigging, 0) << "South digs left";
  vpadbutton(padsouth, 0);
  for (int i = 0; i < 30; i++) tick();
  vpadbutton(padleft, 1);
  for (int i = 0; i < 12; i++) tick();
  EXPECT_EQ(tickaction, aleft);
  EXPECT_LT(hero.x, x1) << "the pad plugged in again walks him back";
}

// The remapping screen takes pad buttons as it takes keys; Back keeps the key as Escape does.
// A mapped pad button keeps its new meaning alone and survives the rc file.
TEST_F(pad, theremappingscreentakespadbuttons) {
  const std::string home = maketempdir();
  setenv("HOME", home.c_str(), 1);
  setenv("GROXER_LIB", GROXER_BUILD_LIB, 1);
  finddata();
  const std::array<int, 6> before = movekeys;
  static int done = 0;
  done = 0;
  remapkeys([] { done = 1; });
  const unsigned presses[] = {padnorth, padback, padwest, padeast, padl1, padsouth};
  for (unsigned p : presses) {
    vpadbutton(p, 1);
    scan();
    mode10();
    vpadbutton(p, 0);
    scan();
  }
  ASSERT_EQ(done, 1);
  EXPECT_EQ(movekeys[0], static_cast<int>(padnorth));
  EXPECT_EQ(movekeys[1], before[1]) << "Back leaves the key as it was";
  EXPECT_EQ(movekeys[5], static_cast<int>(padsouth));
  EXPECT_STREQ(keyname(padsouth), "Pad_South");

  ASSERT_EQ(loadlevel(0), 1);
  playing = 1;
  recording = 1;
  initplay(clevel, randcount2);
  vpadbutton(padsouth, 1);
  scan();
  movement();
  EXPECT_EQ(tickaction, adigright) << "South now digs right only";
  vpadbutton(padsouth, 0);
  scan();

  const std::array<int, 6> mapped = movekeys;
  filesreset();
  finddata();
  getconfig();
  EXPECT_EQ(movekeys, mapped) << "the rc file keeps the pad codes";
}

}  // namespace
