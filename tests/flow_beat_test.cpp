// The caught hero's beat in this process, frame by frame against a window on Xvfb: the game
// step rests for a second with CAUGHT! below, and the attempt that follows records exactly the
// movie it would have recorded had the level restarted at once.
#include "flow_helpers.h"

using namespace flowtest;

namespace {

class FlowBeat : public windowonly {};

// The hero on the floor beside a ladder up and out, an enemy coming along the floor from the
// right: waiting gets him caught, right and then up wins.
levelrows racelevel() {
  levelrows r = emptyrows();
  for (int i = 0; i < 13; i++) r[i][1] = '3';
  r[13] = "93000080" + std::string(16, '0');
  r[14] = std::string(24, '1');
  return r;
}

// one frame with its tick already given
void frame() {
  xsettle();
  itimerflag.store(1);
  iterate();
}

// The movie as the attempt that won recorded it, taken at the win instead of the tally.
std::vector<uint8_t> wonmovie;
bool atonce = false;   // restart on a catch as before the beat: at once
void watchplay() {
  if (wonflag) {
    wonmovie.assign(movie.begin(), movie.begin() + (mpoint - movie.data()) + 2);
    endplay();
    mode = nullptr;
    return;
  }
  if (atonce && lostflag) {
    samelevel();
    return;
  }
  mode1();
  if (mode == mode1) mode = watchplay;
}

struct attempt {
  std::vector<uint8_t> movie;
  int caughtframes = 0;     // frames with the caught line, the field standing still
  bool fieldstill = true;
  int caughtline = -1;      // where the line below the playfield starts in the beat
};

// Plays the race level: wait until caught, then on the restart walk right and climb out.
attempt race(const std::string& home, bool restartatonce) {
  attempt a;
  worldreset();
  corereset();
  xreset();
  useresources(home);
  std::snprintf(playername.data(), playername.size(), "beat");
  atonce = restartatonce;
  wonmovie.clear();
  clevel = 1;
  EXPECT_EQ(loadlevel(1), 1);
  randcount2 = 7;
  mode = mode1;
  startgame();
  mode = watchplay;
  // left into the wall ends the freeze; the enemy comes over
  xkey(flowtest::kpleft, 1);
  frame();
  xkey(flowtest::kpleft, 0);
  int f = 0;
  while (f++ < 600 && mode != mode7 && !(atonce && freezing)) frame();
  EXPECT_LT(f, 600) << "never caught";
  std::vector<uint8_t> first(static_cast<size_t>(winw) * winh * 3), now(first.size());
  readframe(first.data());
  if (!restartatonce) a.caughtline = inkspan(first, 444).first;
  while (mode == mode7) {
    frame();
    if (mode != mode7) break;
    a.caughtframes++;
    readframe(now.data());
    if (fielddiff(now, first) != "") a.fieldstill = false;
  }
  if (mode == mode1) mode = watchplay;
  EXPECT_EQ(freezing, 1) << "the restart waits frozen";
  // the winning attempt: right onto the ladder, then up
  xkey(flowtest::kpright, 1);
  for (int k = 0; k < 12; k++) frame();   // 2 pixels a tick: one cell
  xkey(flowtest::kpup, 1);
  for (int k = 0; k < 600 && mode; k++) frame();
  xkey(flowtest::kpup, 0);
  xkey(flowtest::kpright, 0);
  frame();
  a.movie = wonmovie;
  return a;
}

TEST_F(FlowBeat, TheBeatHoldsASecondAndChangesNothingOfTheNextRecording) {
  const std::string home = makehome({racelevel()});
  const attempt beat = race(home, false);
  const attempt once = race(home, true);
  ASSERT_GE(beat.movie.size(), 23u) << "the attempt after the beat did not win";
  ASSERT_GE(once.movie.size(), 23u) << "the attempt after an immediate restart did not win";
  // a second of 32 frames: the catch's own frame and 31 more, "CAUGHT!" from x = 296
  EXPECT_EQ(beat.caughtframes, 31);
  EXPECT_GE(beat.caughtline, 296);
  EXPECT_LT(beat.caughtline, 304);
  EXPECT_TRUE(beat.fieldstill) << "the playfield moved during the beat";
  // the same start value and the same runs: the beat left no trace in the recording
  EXPECT_EQ(beat.movie, once.movie);
  EXPECT_EQ(beat.movie[moviehead + 1], aright);
}

}  // namespace
