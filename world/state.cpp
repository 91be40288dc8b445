// The whole state of play in one value: what a search over the rules copies to try a move and
// take it back, and what tests keep to play the same moment twice.
#include <type_traits>

#include "world/worldlocal.h"

static_assert(std::is_trivially_copyable_v<worldstate>, "a world state is copied as plain bytes");

// The pointers kept (entity sprites, cells and holes, the flash, the movie position) point into
// the world's own fixed arrays, so they stay right when the arrays are put back.
void saveworld(worldstate& s) {
  s.levelbuff = levelbuff;
  s.levelback = levelback;
  s.movings = movings;
  s.seed = seed;
  s.entities = entities;
  s.numenemies = numenemies;
  s.spritelist = spritelist;
  s.marks = marks;
  s.markpoint = markpoint;
  s.flashat = flashat;
  s.flashsprite = flashsprite;
  s.flashx = flashx;
  s.flashy = flashy;
  s.flashtimer = flashtimer;
  s.movie = movie;
  s.mpoint = mpoint;
  s.mend = mend;
  s.moviebytes = moviebytes;
  s.recording = recording;
  s.randcount = randcount;
  s.bestscore = bestscore;
  s.bestname = bestname;
  s.freezing = freezing;
  s.wonflag = wonflag;
  s.lostflag = lostflag;
  s.playflags = playflags;
  s.score = score;
  s.time1 = time1;
  s.time2 = time2;
  s.mtflag = mtflag;
  s.numgold = numgold;
  s.hiddens = hiddens;
  s.hiddennum = hiddennum;
  s.heroon = heroon;
  s.tickaction = tickaction;
  s.diggings = diggings;
  s.digsound = digsound;
  s.fallsound = fallsound;
  s.enterableo = enterableo;
  s.cantascend = cantascend;
  s.cantdescend = cantdescend;
  s.stable = stable;
  s.upgoal = upgoal;
  s.downgoal = downgoal;
  s.aboveplayer = aboveplayer;
  s.belowplayer = belowplayer;
  s.herocol = herocol;
  s.herorow = herorow;
  s.calced = calced;
  s.aboveenemy = aboveenemy;
  s.belowenemy = belowenemy;
  s.mask = mask;
  s.bestdist = bestdist;
  s.bestdir = bestdir;
  s.thisdir = thisdir;
  s.rotnum = rotnum;
}

void restoreworld(const worldstate& s) {
  levelbuff = s.levelbuff;
  levelback = s.levelback;
  movings = s.movings;
  seed = s.seed;
  entities = s.entities;
  numenemies = s.numenemies;
  spritelist = s.spritelist;
  marks = s.marks;
  markpoint = s.markpoint;
  flashat = s.flashat;
  flashsprite = s.flashsprite;
  flashx = s.flashx;
  flashy = s.flashy;
  flashtimer = s.flashtimer;
  movie = s.movie;
  mpoint = s.mpoint;
  mend = s.mend;
  moviebytes = s.moviebytes;
  recording = s.recording;
  randcount = s.randcount;
  bestscore = s.bestscore;
  bestname = s.bestname;
  freezing = s.freezing;
  wonflag = s.wonflag;
  lostflag = s.lostflag;
  playflags = s.playflags;
  score = s.score;
  time1 = s.time1;
  time2 = s.time2;
  mtflag = s.mtflag;
  numgold = s.numgold;
  hiddens = s.hiddens;
  hiddennum = s.hiddennum;
  heroon = s.heroon;
  tickaction = s.tickaction;
  diggings = s.diggings;
  digsound = s.digsound;
  fallsound = s.fallsound;
  enterableo = s.enterableo;
  cantascend = s.cantascend;
  cantdescend = s.cantdescend;
  stable = s.stable;
  upgoal = s.upgoal;
  downgoal = s.downgoal;
  aboveplayer = s.aboveplayer;
  belowplayer = s.belowplayer;
  herocol = s.herocol;
  herorow = s.herorow;
  calced = s.calced;
  aboveenemy = s.aboveenemy;
  belowenemy = s.belowenemy;
  mask = s.mask;
  bestdist = s.bestdist;
  bestdir = s.bestdir;
  thisdir = s.thisdir;
  rotnum = s.rotnum;
}
