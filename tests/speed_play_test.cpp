// The game speed in this process against a window on Xvfb, its frames paced by the timer
// thread: every step records the same game, which replays to the same score; a game won below
// normal speed counts as won but is not stored as the best; the keys step the speed in the menu
// and in play, the attract demo keeps normal speed, and the rc file keeps the step.
#include <map>

#include "play_helpers.h"
#include "core/groxlocal.h"

using namespace flowtest;
using namespace playtest;

namespace {

class Speed : public windowsuite {
 public:
  static void SetUpTestSuite() {
    setenv("GROXER_TESTSPEED", "4", 1);   // the timer four times as fast: each step keeps its ratio
    windowsuite::SetUpTestSuite();
  }
  void TearDown() override { setspeed(2); }
};

bool keyssent = false;

// one frame as the timer paces it, the keys sent before it in its scan
void frame() {
  if (keyssent) xsettle();
  keyssent = false;
  iterate();
}

void key(unsigned k, int down) {
  xkey(k, down);
  keyssent = true;
}

void tapkey(unsigned k) {
  key(k, 1);
  key(k, 0);
  frame();
}

// Level "gold walk": the hero, a gold piece and a ladder on the top row, a stone behind it:
// right takes the gold on the way, up climbs out.
levelrows goldwalklevel() {
  levelrows r = emptyrows();
  r[0] = "9732" + std::string(20, '0');
  r[1] = std::string(24, '1');
  return r;
}

struct stepcase {
  int step;
  int rate;            // ticks a second the timer is asked for in play
  const char* says;    // the tally's line where the high score would be
  bool stored;
};

TEST_F(Speed, EveryStepRecordsTheSameGameAndOnlyNormalOrFasterIsStored) {
  const std::string high = "YOU JUST GOT THE HIGH SCORE FOR LEVEL 0001!!!";
  const std::string slow = "PLAYED BELOW NORMAL SPEED - GAME NOT STORED";
  const stepcase cases[] = {
      {0, 16, slow.c_str(), false}, {1, 24, slow.c_str(), false}, {2, 32, high.c_str(), true},
      {3, 40, high.c_str(), true},  {4, 48, high.c_str(), true},
  };
  std::vector<uint8_t> first;   // the movie of the first case: every other one is the same
  for (const stepcase& c : cases) {
    SCOPED_TRACE(speedrate(c.step));
    const std::string home = makehome({goldwalklevel()});
    setspeed(c.step);
    startgameat(home, 1, 9);
    frame();
    EXPECT_EQ(pacerate(), c.rate) << "play runs at the step's rate";
    key(kpright, 1);
    for (int i = 0; i < 40; i++) frame();
    key(kpup, 1);
    for (int i = 0; i < 200 && mode == mode1; i++) frame();
    key(kpup, 0);
    key(kpright, 0);
    ASSERT_EQ(mode, mode8) << "the level was not passed";
    const std::vector<uint8_t> won(movie.data(), mpoint + 2);
    const int32_t final = score;
    for (int i = 0; i < 3 && storepending(); i++) frame();
    frame();
    EXPECT_EQ(pacerate(), 32) << "the tally runs at normal speed";
    const std::vector<uint8_t> tally = xgrab(win);
    EXPECT_TRUE(saysat(tally, highscorey, c.says)) << inkspan(tally, highscorey).first;
    const std::vector<uint8_t> stored = readmovie(home, 1);
    if (c.stored) {
      ASSERT_GT(stored.size(), static_cast<size_t>(moviehead));
      EXPECT_EQ(moviescore(stored), final);
    } else {
      EXPECT_TRUE(stored.empty()) << "a game won below normal speed was stored as the best";
    }
    // the win counts for the player's progress at every speed
    std::array<uint8_t, levelrecsize> rec;
    packlevel(levelback, rec.data());
    EXPECT_EQ(haswon(1, levelsum(rec.data())), 1);

    // the same keys frame by frame give the same game, whatever its pace
    if (first.empty()) first = won;
    EXPECT_EQ(std::vector<uint8_t>(won.begin() + 20, won.end()), std::vector<uint8_t>(first.begin() + 20, first.end()));
    // and it replays, from its start value, to the score the tally gave it
    const replayed r = replaymovie(home, 1, won);
    EXPECT_EQ(r.won, 1);
    EXPECT_EQ(r.ticks, movieticks(won));
    EXPECT_EQ(r.final, final);
    EXPECT_EQ(r.gold, 0) << "the game took its gold";
  }
}

// The band of the menu's speed line.
constexpr int speedliney = 102;
std::vector<uint8_t> speedband() {
  const std::vector<uint8_t> rgb = xgrab(windowsuite::win);
  std::vector<uint8_t> band;
  for (int y = speedliney; y < speedliney + 12; y++)
    for (int x = 0; x < winw; x++) band.push_back(static_cast<uint8_t>(rgbat(rgb, x, y) & 0xFF));
  return band;
}

TEST_F(Speed, TheKeysStepTheSpeedInTheMenuAndInPlayAndTheDemoKeepsNormal) {
  constexpr unsigned ksminus = 0x2D, ksequal = 0x3D;
  const std::string home = makehome({walklevel()});
  worldreset();
  corereset();
  xreset();
  useresources(home);
  mode = mode3;
  tomode3();
  frame();
  // the menu's line for each step as it first shows it; a step seen again shows the same
  std::map<int, std::vector<uint8_t>> shown;
  shown[2] = speedband();
  struct press {
    unsigned keysym;
    int step;
  };
  const press presses[] = {
      {ksminus, 1}, {kskpsubtract, 0}, {ksminus, 0},   // no step below the slowest
      {ksequal, 1}, {kskpadd, 2}, {ksequal, 3}, {kskpadd, 4}, {ksequal, 4},
      {ksminus, 3},
  };
  for (const press& p : presses) {
    SCOPED_TRACE(p.keysym);
    tapkey(p.keysym);
    frame();
    EXPECT_EQ(speedat(), p.step);
    EXPECT_EQ(pacerate(), 32) << "the menu runs at normal speed";
    const std::vector<uint8_t> band = speedband();
    if (shown.count(p.step)) {
      EXPECT_EQ(band, shown[p.step]);
    }
    for (const auto& [step, other] : shown) {
      if (step == p.step) continue;
      EXPECT_NE(band, other) << "the line does not tell step " << step << " from " << p.step;
    }
    shown[p.step] = band;
  }
  pathname rc;
  makercname(rc.data());
  EXPECT_NE(readfile(rc.data()).find("\nspeed=fast\n"), std::string::npos);

  // in play: the step's pace, and the keys say the new speed below the playfield
  clevel = 1;
  ASSERT_EQ(loadlevel(1), 1);
  mode = mode1;
  startgame();
  frame();
  EXPECT_EQ(pacerate(), 40);
  tapkey(ksequal);
  frame();
  EXPECT_EQ(speedat(), 4);
  EXPECT_EQ(pacerate(), 48);
  EXPECT_TRUE(saysat(xgrab(win), 444, "SPEED FASTEST"));
  tapkey(kskpsubtract);
  frame();
  EXPECT_EQ(pacerate(), 40);
  // a movement key the player put on - keeps its meaning alone
  movekeys[4] = static_cast<int>(ksminus);
  tapkey(ksminus);
  frame();
  EXPECT_EQ(speedat(), 3);
  movekeys[4] = 0xFF95;

  // the attract demo runs at normal speed, whatever the step
  endplay();
  initdemo();
  frame();
  EXPECT_EQ(mode, mode0);
  EXPECT_EQ(speedat(), 3);
  EXPECT_EQ(pacerate(), 32);
}

TEST_F(Speed, TheRcFileKeepsTheStep) {
  struct rcline {
    const char* text;
    int step;
  };
  const rcline lines[] = {
      {"speed=SLOWEST\n", 0}, {"speed=slow\n", 1}, {"speed=fastest\n", 4},
      {"speed=warp\n", 2},    // no step's name: normal
      {"upkey=ff97\n", 2},    // no line: normal
  };
  pathname rc;
  makercname(rc.data());
  for (const rcline& l : lines) {
    SCOPED_TRACE(l.text);
    gamespeed.fill(0);
    ASSERT_TRUE(writefile(rc.data(), l.text, 0644));
    getconfig();
    EXPECT_EQ(speedat(), l.step);
  }
  EXPECT_EQ(setspeed(3), 1);
  EXPECT_EQ(textlines(readfile(rc.data())).back(), "speed=fast");
  EXPECT_EQ(setspeed(3), 0) << "the same step again changes nothing";
  EXPECT_EQ(setspeed(9), 1);
  EXPECT_EQ(speedat(), 4) << "no step past the fastest";
}

}  // namespace
