// Level editor: undo and redo of strokes, fills and loads, over a bounded history of grids.
#include "core/grox.h"
#include "edit/edit.h"
#include "edit/editlocal.h"
#include "x/x.h"

namespace {

constexpr int steps = 32;                // grids kept back; the oldest goes first
std::array<grid, steps> back;            // a ring: back[(head - 1) % steps] is the latest
std::array<grid, steps> ahead;           // undone grids, for redo: a stack
int head = 0, held = 0, aheadn = 0;

// The grid on screen becomes g: redrawn whole, counted as unsaved work.
void show(const grid& g) {
  levelbuff = g;
  erepaint = 2;
  eunsaved = 1;
  emodified = 1;
}

}  // namespace

void undoreset() {
  head = held = aheadn = 0;
}

void undopush() {
  back[size_t(head)] = levelbuff;
  head = (head + 1) % steps;
  if (held < steps) held++;
  aheadn = 0;   // a new change: what was undone cannot come back
}

void undokeys() {
  if (!checkdown(ekeyu)) return;
  if (checkpressed(ksshiftl) || checkpressed(ksshiftr)) {
    if (aheadn == 0) {
      centermsg("nothing to redo");
      return;
    }
    back[size_t(head)] = levelbuff;
    head = (head + 1) % steps;
    if (held < steps) held++;
    show(ahead[size_t(--aheadn)]);
    return;
  }
  if (held == 0) {
    centermsg("nothing to undo");
    return;
  }
  if (aheadn < steps) ahead[size_t(aheadn++)] = levelbuff;
  head = (head + steps - 1) % steps;
  held--;
  show(back[size_t(head)]);
}
