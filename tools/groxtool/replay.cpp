// groxtool replay: plays a level's stored movie headless, tick by tick as the frame loop would.
#include <cstdio>
#include <cstring>

#include "core/grox.h"
#include "tools/groxtool/groxtool.h"
#include "tools/groxtool/levtext.h"

namespace {

// Prints the state after a tick: the hero's position and flags from entities[0], the score, gold
// and random counters, then four numbers for each enemy from entities[1] on. The line grows with
// numenemies, and replayverb has already printed the tick number at its start.
void traceline() {
  const entity& h = entities[0];
  std::printf("%d %d %d %d %d %d %d", tickaction, h.x, h.y, h.flags, score, numgold, randcount);
  for (int k = 1; k <= numenemies; ++k) {
    const entity& e = entities[k];
    std::printf(" %d %d %d %d", e.x, e.y, e.flags, e.counter);
  }
  std::printf("\n");
}

}  // namespace

int replayverb(int argc, char** argv) {
  int level = -1;
  const char* levels = nullptr;
  bool trace = false;
  // A --levels with nothing after it, or a second level number, matches no earlier branch and ends
  // in the usage message.
  for (int i = 0; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--trace")) {
      trace = true;
    } else if (!std::strcmp(argv[i], "--levels") && i + 1 < argc) {
      levels = argv[++i];
    } else if (level < 0 && argv[i][0] != '-') {
      level = parselevel(argv[i]);
      if (level < 0) {
        std::fprintf(stderr, "groxtool replay: \"%s\" is not a level number\n", argv[i]);
        return exitusage;
      }
    } else {
      std::fprintf(stderr, "groxtool replay: unexpected argument \"%s\"\n", argv[i]);
      std::fprintf(stderr, "usage: groxtool replay LEVEL [--levels FILE] [--trace]\n");
      return exitusage;
    }
  }
  if (level < 0) {
    std::fprintf(stderr, "usage: groxtool replay LEVEL [--levels FILE] [--trace]\n");
    return exitusage;
  }

  corereset();
  worldreset();
  if (!uselevel("replay", levels, level)) return exitfail;
  clevel = level;
  recording = 0;
  playing = 1;
  initplay(clevel, randcount2);
  // The movie and the hero are checked only once initplay has run, and each reason for having
  // nothing to replay gets its own message.
  if (moviebytes <= 0) {
    std::fprintf(stderr, "groxtool replay: %s holds no movie for level %d\n", resourcename.data(), level);
    return exitfail;
  }
  if (!moviemore()) {
    std::fprintf(stderr, "groxtool replay: the movie of level %d holds no input\n", level);
    return exitfail;
  }
  if (!heroon) {
    std::fprintf(stderr, "groxtool replay: level %d has no hero\n", level);
    return exitfail;
  }

  // one frame of play: the game step, the holes, the bonus clock
  int ticks = 0;
  // A win ends the loop even with movie input left; otherwise it stops when the input runs out.
  while (!wonflag && moviemore()) {
    movement();
    dodiggings();
    dectime();
    // A frozen pass has run all three steps but is neither counted nor traced: after five frozen
    // passes, the sixth is tick 1.
    if (freezing) continue;  // play has not begun yet
    ++ticks;
    if (trace) {
      std::printf("%d ", ticks);
      traceline();
    }
  }
  if (wonflag)
    std::printf("level %d: won on tick %d, score %d, bonus time %d, final %d\n", level, ticks, score,
                time1, levelbonus(time1, playflags) + score);
  else
    std::printf("level %d: not won after %d ticks, score %d, bonus time %d\n", level, ticks, score, time1);
  return wonflag ? 0 : 1;
}
