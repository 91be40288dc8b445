// The play part of one frame around one tick, as the frame loop runs it, without the timer,
// the input scan or the window: shared by the soak and the level fuzzer.
#ifndef GROX_PLAYFRAME_H
#define GROX_PLAYFRAME_H

#include "core/grox.h"

inline void playframe(int action) {
  restoresprites();
  playtick(action);
  dodiggings();
  dectime();
  if (mtflag) maketext();
  fixtext();
  changesprites();
  storesprites();
  drawsprites();
  domarks();
}

#endif
