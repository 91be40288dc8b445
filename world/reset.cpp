// One reset for the whole world module, so every test case starts from start-up values.
#include "world/worldlocal.h"

// Puts the grids, entities, sprites, movie state, counters and route tables back to start-up
// values, clearing the pointers into those arrays along with them.
void worldreset() {
  // This also sets seed back to 1 and refills randoms, so neither needs a line below.
  maketables();
  levelbuff.fill(cborder);
  levelback.fill(0);
  movings.fill(0);
  entities.fill(entity{});
  numenemies = 0;
  spritelist.fill(sprite{});
  marks.fill(markpair{});
  markpoint = 0;
  flashat = nullptr;
  flashsprite = nullptr;
  flashx = flashy = flashtimer = 0;

  movie.fill(0);
  // Recorded runs begin after the moviehead bytes, so an empty movie starts there too.
  mpoint = movie.data() + moviehead;
  mend = movie.data() + moviemax;
  moviebytes = 0;
  recording = 0;
  randcount = 0;
  bestscore = 0;
  bestname.fill(0);
  freezing = 0;
  wonflag = lostflag = 0;
  playflags = 0;
  score = 0;
  time1 = 100;
  time2 = 0;
  mtflag = 0;
  numgold = 0;
  hiddens.fill(0);
  hiddennum = 0;
  heroon = 0;
  tickaction = 0;

  diggings.fill(digging{});
  digsound = fallsound = 0;

  enterableo.fill(0);
  cantascend.fill(0);
  cantdescend.fill(0);
  stable.fill(0);
  upgoal.fill(0);
  downgoal.fill(0);
  aboveplayer = belowplayer = 0;
  herocol = herorow = 0;
  calced = 0;
  aboveenemy = belowenemy = mask = bestdist = bestdir = thisdir = 0;
  rotnum = 0;
}
