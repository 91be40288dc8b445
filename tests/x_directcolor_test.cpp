// Colours on a 24-bit DirectColor display: writable ramps per channel, values from the masks.
#include "x_visuals.h"

TEST(directcolor, figuresandeditorpalette) {
  startxvfb("1024x768x24 -cc 5");
  checkcolours(false);
}
