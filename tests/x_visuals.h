// Shared check of the colour regimes on one kind of display: figures through the default
// colormap, the editor's palette shown exactly, and the figures unchanged after the editor.
#ifndef GROX_TESTS_X_VISUALS_H
#define GROX_TESTS_X_VISUALS_H

#include <gtest/gtest.h>

#include <vector>

#include "files/files.h"
#include "support/support.h"
#include "x/x.h"

inline std::array<uint8_t, 3> rgbof(const std::vector<uint8_t>& f, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * winw + x) * 3;
  return {f[i], f[i + 1], f[i + 2]};
}

// pixelindex: the editor's colormap has writable cells, palette index i is pixel i
inline void checkcolours(bool pixelindex) {
  ASSERT_NE(openxtest(), 0u);
  // figure 0 of set 0 in one colour, figure 1 half in another and half transparent
  std::vector<uint8_t> pic(picsize, 0);
  for (auto& g : gfxsets) g.pixels = nullptr;
  gfxsets[0].pixels = pic.data();
  gfxsets[0].pal.fill(0);
  const std::array<uint8_t, 3> c1 = {200, 16, 64}, c2 = {8, 120, 250};
  std::copy(c1.begin(), c1.end(), &gfxsets[0].pal[3]);
  std::copy(c2.begin(), c2.end(), &gfxsets[0].pal[6]);
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 24; x++) {
      pic[y * picw + x] = 1;
      pic[y * picw + 24 + x] = x < 12 ? 2 : 0;
    }
  dumpgfx();
  createinout(0);
  getcolors();
  getfigures();
  clear();
  puttile(0, 0, 0);
  puttile(0, 0, 1);
  auto f = framergb();
  EXPECT_EQ(rgbof(f, 3, 3), c2);
  EXPECT_EQ(rgbof(f, 15, 3), c1);
  // transparent pixels show the cleared frame (pixel 0, whatever colour that is here)
  EXPECT_EQ(rgbof(f, 30, 3), rgbof(f, 600, 400));

  std::array<uint8_t, 768> pal;
  for (int i = 0; i < 768; i++) pal[i] = static_cast<uint8_t>(i * 7 + 3);
  colormapon();
  palette(pal.data());
  for (int i = 0; i < 256; i++) {
    if (pixelindex) {
      EXPECT_EQ(xcolors[i], static_cast<unsigned long>(i));
    }
    drawfillrect(2 * (i % 64), 100 + 2 * (i / 64), 2, i);
  }
  f = framergb();  // read through the editor's colormap in force
  for (int i = 0; i < 256; i++)
    ASSERT_EQ(rgbof(f, 2 * (i % 64), 100 + 2 * (i / 64)),
              (std::array<uint8_t, 3>{pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]}))
        << i;
  colormapoff();
  // back in the default colormap the figures look as before
  f = framergb();
  EXPECT_EQ(rgbof(f, 15, 3), c1);
  gfxsets[0].pixels = nullptr;
}

#endif
