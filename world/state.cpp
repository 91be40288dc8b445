// The whole state of play in one value: what a search over the rules copies to try a move and
// take it back, and what tests keep to play the same moment twice.
#include <type_traits>

#include "world/worldlocal.h"

static_assert(std::is_trivially_copyable_v<worldstate>, "a world state is copied as plain bytes");

namespace {

// Calls each(kept, live) for every field of s with the global it keeps; S is worldstate or
// const worldstate, so one list serves both directions. The pointers kept (entity sprites,
// cells and holes, the flash, the movie position) point into the world's own fixed arrays, so
// they stay right when the arrays are put back.
template <typename S, typename F>
void eachfield(S& s, F each) {
  each(s.levelbuff, levelbuff);
  each(s.levelback, levelback);
  each(s.movings, movings);
  each(s.seed, seed);
  each(s.entities, entities);
  each(s.numenemies, numenemies);
  each(s.spritelist, spritelist);
  each(s.marks, marks);
  each(s.markpoint, markpoint);
  each(s.flashat, flashat);
  each(s.flashsprite, flashsprite);
  each(s.flashx, flashx);
  each(s.flashy, flashy);
  each(s.flashtimer, flashtimer);
  each(s.movie, movie);
  each(s.mpoint, mpoint);
  each(s.mend, mend);
  each(s.moviebytes, moviebytes);
  each(s.recording, recording);
  each(s.randcount, randcount);
  each(s.bestscore, bestscore);
  each(s.bestname, bestname);
  each(s.freezing, freezing);
  each(s.wonflag, wonflag);
  each(s.lostflag, lostflag);
  each(s.playflags, playflags);
  each(s.score, score);
  each(s.time1, time1);
  each(s.time2, time2);
  each(s.mtflag, mtflag);
  each(s.numgold, numgold);
  each(s.hiddens, hiddens);
  each(s.hiddennum, hiddennum);
  each(s.heroon, heroon);
  each(s.tickaction, tickaction);
  each(s.diggings, diggings);
  each(s.digsound, digsound);
  each(s.fallsound, fallsound);
  each(s.enterableo, enterableo);
  each(s.cantascend, cantascend);
  each(s.cantdescend, cantdescend);
  each(s.stable, stable);
  each(s.upgoal, upgoal);
  each(s.downgoal, downgoal);
  each(s.aboveplayer, aboveplayer);
  each(s.belowplayer, belowplayer);
  each(s.herocol, herocol);
  each(s.herorow, herorow);
  each(s.calced, calced);
  each(s.aboveenemy, aboveenemy);
  each(s.belowenemy, belowenemy);
  each(s.mask, mask);
  each(s.bestdist, bestdist);
  each(s.bestdir, bestdir);
  each(s.thisdir, thisdir);
  each(s.rotnum, rotnum);
}

}  // namespace

void saveworld(worldstate& s) {
  eachfield(s, [](auto& kept, const auto& live) { kept = live; });
}

void restoreworld(const worldstate& s) {
  eachfield(s, [](const auto& kept, auto& live) { live = kept; });
}
