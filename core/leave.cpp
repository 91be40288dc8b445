// Escape or q in play: the game step rests and the line below asks whether to leave the level.
#include "core/grox.h"
#include "core/groxlocal.h"
#include "x/x.h"

namespace {

constexpr const char* leavetext = "ESC AGAIN LEAVES THE LEVEL - P GOES ON";

uint8_t askcount2 = 0;   // randcount2 at the question: going on puts it back, as after a pause

}  // namespace

bool pausedown() { return checkdown(kspause) || addeddown(ksp); }

void askleave() {
  playing = 0;
  askcount2 = randcount2;
  holdbottom(leavetext);
  drawbottom();
  mode = mode11;
}

void mode11() {
  if (checkdown(ksq) || checkdown(ksescape)) {
    holdbottom(nullptr);
    endplay();
    initdemo();
    return;
  }
  if (pausedown()) {
    holdbottom(nullptr);
    randcount2 = askcount2;
    playing = 1;
    mode = mode1;
  }
  stepbottom();
  drawbottom();
}

void leavereset() { askcount2 = 0; }
