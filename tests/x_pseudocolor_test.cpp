// Colours on an 8-bit PseudoColor display, where the editor's colormap has writable cells.
#include "x_visuals.h"

TEST(pseudocolor, figuresandeditorpalette) {
  startxvfb("1024x768x8");
  checkcolours(true);
}
