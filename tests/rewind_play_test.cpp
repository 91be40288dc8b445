// Rewind in play, frame by frame in this process against a window on Xvfb: going back and
// playing the same keys again gives the world and the picture of the straight run, a long
// attempt reaches back as well, and a win after a rewind from the caught beat counts, replays
// from its recording, and is not stored as the best.
#include <algorithm>
#include <memory>

#include "play_helpers.h"
#include "core/groxlocal.h"
#include "world_compare.h"

using namespace flowtest;
using namespace playtest;
using namespace worldcompare;

namespace {

class Rewind : public windowonly {};

bool keyssent = false;   // keys went to the server since the last frame

// one frame with its tick already given, the keys sent before it in its scan
void frame() {
  if (keyssent) xsettle();
  keyssent = false;
  itimerflag.store(1);
  iterate();
}

void key(unsigned k, int down) {
  xkey(k, down);
  keyssent = true;
}

unsigned heldkey = 0;

// Holds the movement key of action a (none for anone), letting go of the one held before.
void hold(int a) {
  const unsigned k = a == anone ? 0 : static_cast<unsigned>(movekeys[static_cast<size_t>(a - 1)]);
  if (k == heldkey) return;
  if (heldkey) key(heldkey, 0);
  if (k) key(k, 1);
  heldkey = k;
}

// The action of every tick of a movie record's runs.
std::vector<int> actionsof(const uint8_t* m, int n) {
  std::vector<int> a;
  for (int i = moviehead; i + 1 < n; i += 2) a.insert(a.end(), m[i], m[i + 1]);
  return a;
}

// A fresh game of level n of home, no key held.
void startat(const std::string& home, int n, int start) {
  hold(anone);
  startgameat(home, n, start);
}

// Plays ticks from + 1 to upto of the actions, a frame each.
void playticks(const std::vector<int>& acts, int from, int upto) {
  for (int t = from + 1; t <= upto; t++) {
    hold(acts[static_cast<size_t>(t - 1)]);
    frame();
  }
}

// Backspace held for frames frames (the first one begins the rewind), then let go.
void rewindframes(int frames) {
  key(ksbackspace, 1);
  frame();
  hold(anone);
  for (int i = 1; i < frames; i++) frame();
  key(ksbackspace, 0);
  frame();
}

// What a tick of the straight run left: the world and the window.
struct checkpoint {
  worldstate world;
  std::vector<uint8_t> picture;
};

void take(checkpoint& c) {
  saveworld(c.world);
  framergb();   // a round trip on the game's own connection: its drawing is done
  c.picture = xgrab(Rewind::win);
}

// The world and the window now against a checkpoint: "" when they are the same.
std::string against(const checkpoint& c) {
  framergb();
  const std::vector<uint8_t> now = xgrab(Rewind::win);
  std::string why = rowsapart(c.world);
  if (!why.empty()) why = "world rows:" + why;
  if (const std::string d = fielddiff(now, c.picture); !d.empty()) why += " playfield " + d;
  if (const std::string d = diffbox(now, c.picture, 0, 24, winw, 12); !d.empty()) why += " status line " + d;
  return why;
}

struct rewindcase {
  const char* what;
  int level;                  // 0: the built-in level, played with the built-in game's actions
  int upto;                   // ticks played before Backspace; its first frame plays one more
  int frames;                 // frames Backspace is held, the first of them beginning the rewind
};

// Level "pace": the hero between two ladders, no enemy, so he stands as long as he likes.
levelrows pacelevel() {
  levelrows r = emptyrows();
  r[13] = "3900003" + std::string(17, '0');
  r[14] = std::string(24, '1');
  return r;
}

// Back and forth on the floor of "pace", in runs of 37 ticks.
std::vector<int> pacing(int ticks) {
  std::vector<int> a;
  for (int t = 0; t < ticks; t++) a.push_back((t / 37) % 3 == 0 ? aright : (t / 37) % 3 == 1 ? aleft : anone);
  return a;
}

TEST_F(Rewind, GoingBackAndPlayingTheSameKeysGivesTheStraightRun) {
  const rewindcase cases[] = {
      // the built-in level played as its stored game plays it: holes, enemies, gold
      {"100 ticks back in the built-in level", 0, 1399, 26},
      {"back to the start, and held there", 0, 59, 30},
      // past the ring's first fill, its snapshots thinned to every 64 ticks
      {"100 ticks back after 11000 ticks", 1, 10999, 26},
  };
  const std::string home = makehome({pacelevel()});
  const std::vector<int> demo = actionsof(demomovie0.data(), demomovie0size);
  std::unique_ptr<checkpoint> before = std::make_unique<checkpoint>();
  std::unique_ptr<checkpoint> end = std::make_unique<checkpoint>();
  for (const rewindcase& c : cases) {
    SCOPED_TRACE(c.what);
    const int played = c.upto + 1;   // with the tick of Backspace's first frame
    const std::vector<int> acts = c.level == 0 ? demo : pacing(played);
    const int start = c.level == 0 ? demomovie0[20] : 5;
    const int at = std::max(0, played - 4 * (c.frames - 1));

    // the straight run, with the world and picture at the tick the rewind goes back to
    startat(home, c.level, start);
    playticks(acts, 0, at);
    take(*before);
    int holes = 0, taken = 0;
    const int32_t score0 = score;
    for (int t = at + 1; t <= played; t++) {
      playticks(acts, t - 1, t);
      for (const digging& d : diggings) holes += d.timer != 0;
    }
    taken = score - score0;
    ASSERT_EQ(mode, mode1);
    ASSERT_EQ(attemptticks(), played);
    take(*end);
    if (c.level == 0 && at > 0) {
      EXPECT_GT(holes, 0) << "the stretch gone back over digs";
      EXPECT_GT(taken, 0) << "and takes gold";
    }

    // the same again, then back
    startat(home, c.level, start);
    playticks(acts, 0, c.upto);
    hold(acts[static_cast<size_t>(c.upto)]);   // the key of the tick that Backspace's frame plays
    rewindframes(c.frames);
    ASSERT_EQ(mode, mode1);
    EXPECT_EQ(attemptticks(), at);
    // the recording is cut where play goes on: its runs hold exactly the ticks played
    EXPECT_EQ(movieticks(std::vector<uint8_t>(movie.data(), mpoint + 2)), at);
    EXPECT_EQ(against(*before), "") << "at tick " << at;
    playticks(acts, at, played);
    EXPECT_EQ(attemptticks(), played);
    EXPECT_EQ(against(*end), "") << "at tick " << played;
  }
  hold(anone);
}

// Level "race": the hero on the floor beside a ladder up and out, an enemy coming from the
// right: waiting gets him caught, right and then up wins.
levelrows racelevel() {
  levelrows r = emptyrows();
  for (int i = 0; i < 13; i++) r[i][1] = '3';
  r[13] = "93000080" + std::string(16, '0');
  r[14] = std::string(24, '1');
  return r;
}

TEST_F(Rewind, CaughtHeroGoesBackAndHisWinCountsButIsNotStored) {
  const std::string home = makehome({racelevel()});
  startat(home, 1, 7);
  // left into the wall ends the freeze; then he waits for the enemy
  hold(aleft);
  frame();
  hold(anone);
  for (int i = 0; i < 400 && mode == mode1; i++) frame();
  ASSERT_EQ(mode, mode7) << "never caught";
  const int caught = attemptticks();
  frame();
  EXPECT_EQ(mode, mode7);   // the beat stands

  // held in the beat: every frame after the first goes back four ticks, to 20 or so
  const int jumps = (caught - 20) / 4;
  ASSERT_GT(jumps, 2);
  rewindframes(jumps + 1);
  ASSERT_EQ(mode, mode1);
  EXPECT_EQ(lostflag, 0);
  EXPECT_EQ(playing, 1);
  EXPECT_EQ(attemptticks(), caught - 4 * jumps);

  // and then the way out before the enemy comes: right, then up
  hold(aright);
  for (int i = 0; i < 12; i++) frame();
  hold(aup);
  for (int i = 0; i < 400 && mode == mode1; i++) frame();
  hold(anone);
  ASSERT_EQ(mode, mode8) << "the level was not passed";
  const std::vector<uint8_t> won(movie.data(), mpoint + 2);
  const int32_t final = score;   // as the tally made it
  const int wonticks = attemptticks();
  for (int i = 0; i < 3; i++) frame();
  const std::vector<uint8_t> tally = xgrab(win);
  EXPECT_TRUE(saysat(tally, highscorey, "REWIND WAS USED - GAME NOT STORED")) << inkspan(tally, highscorey).first;
  EXPECT_TRUE(readmovie(home, 1).empty()) << "a rewound game was stored as the best";
  std::array<uint8_t, levelrecsize> rec;
  packlevel(levelback, rec.data());
  EXPECT_EQ(haswon(1, levelsum(rec.data())), 1) << "the win counts for the player's progress";

  // the recording, cut at the rewind, replays from its start value to the same win
  EXPECT_EQ(movieticks(won), wonticks);
  const replayed r = replaymovie(home, 1, won);
  EXPECT_EQ(r.won, 1);
  EXPECT_EQ(r.lost, 0);
  EXPECT_EQ(r.ticks, wonticks);
  EXPECT_EQ(r.final, final);
}

}  // namespace
