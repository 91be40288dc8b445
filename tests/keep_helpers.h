// Shared by the drawing comparisons (with the XFIXES extension and without it): frames played
// with the drawing shortcuts and without them on a real X server at zoom 2, the server's pixels
// of the window and the frame compared after every frame.
#ifndef GROX_TESTS_KEEP_HELPERS_H
#define GROX_TESTS_KEEP_HELPERS_H

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/grox.h"
#include "flow_helpers.h"
#include "support/support.h"
#include "world/world.h"
#include "x/x.h"

namespace keeptest {

constexpr int zoomed = 2;

inline uint64_t hashof(const std::vector<uint8_t>& v) {
  uint64_t h = 1469598103934665603ull;
  for (const uint8_t b : v) h = (h ^ b) * 1099511628211ull;
  return h ^ v.size();
}

// what one pass showed: the window and the 640x480 frame after every frame, and the requests
struct seen {
  std::vector<uint64_t> window, frame;
  unsigned long requests = 0;
};

inline unsigned long win = 0;

inline void look(seen& s) {
  s.window.push_back(hashof(xgrabsize(win, winw * zoomed, winh * zoomed)));
  s.frame.push_back(hashof(framergb()));
}

inline void startlevel() {
  resetrules();
  playing = 1;
  clevel = 0;
  recording = 0;
  ASSERT_EQ(loadlevel(0), 1);
  initplay(clevel, 0);
  clear();
  paintfield();
  copyup();
  xsync();
}

// One pass of frames with the shortcuts or without: start runs once on the fresh level, frame
// is one frame's own work (its copy to the window included); after each the window and the
// frame are looked at, and the requests of the frames (not of the looking) are counted.
inline seen pass(bool plain, int frames, const std::function<void()>& start,
          const std::function<void(int)>& frame) {
  xplaindraw(plain);
  seen s;
  startlevel();
  start();
  const unsigned long r0 = xrequests();
  unsigned long looked = 0;
  for (int f = 0; f < frames; ++f) {
    frame(f);
    const unsigned long r = xrequests();
    look(s);
    looked += xrequests() - r;
  }
  s.requests = xrequests() - r0 - looked;
  xplaindraw(false);
  return s;
}

// The built-in demo's frames, as the frame loop runs them
inline seen demo(bool plain, int frames) {
  return pass(plain, frames, [] {}, [](int) {
    restoresprites();
    playtick();
    changesprites();
    storesprites();
    drawsprites();
    copyframe();
  });
}

// Sprites moved by a script over a plain background, with drawing under and over them: a tile
// drawn beneath a sprite between its restore and its store, a box drawn over one after the
// frame's copy (the next restore takes it off again), sprites meeting and parting, one
// hidden and its entry taken again at the same place with the same figure, and a new one
// appearing over a standing one, which then walks away; and a frame that stores without drawing.
// Also a tile and a box over parts of sprites' squares outside their figures, text and a square
// over sprites, a slot stored over a standing figure, a slot put back elsewhere than it was
// stored, the window's pixels lost and copied whole again, a copy of part of a figure's square,
// and the restore of a figure drawn over another one.
inline seen scripted(bool plain) {
  std::array<sprite*, 5> sp{};
  std::array<uint8_t, 576> square;
  for (int i = 0; i < 576; ++i) square[i] = static_cast<uint8_t>(i % 7 + 3);
  const auto start = [&sp] {
    spritesoff();
    restoresprites();
    copyframe();
    for (int i = 0; i < 5; ++i) {
      sp[i] = newsprite();
      sp[i]->x = 100 + 60 * i;
      sp[i]->y = 200;
      sp[i]->figure = 96 + 24 + 2 * i;  // the hero running: every one has pixels
    }
  };
  const auto frame = [&sp, &square](int f) {
    restoresprites();
    if (f == 35) {  // a frame that takes the sprites off and stores, but draws none
      storesprites();
      copyup();
      return;
    }
    // sprite 1 walks into sprite 2, which stands, and out again; sprite 3 changes figure only
    if (f >= 10 && f < 40) sp[1]->x += f < 25 ? 3 : -3;
    if (f % 7 == 0) sp[3]->figure = 96 + 36 + (f / 7) % 4;
    if (f >= 52) sp[0]->x += 4;
    if (f == 20) puttile(sp[0]->x, sp[0]->y, 2);  // beneath a standing sprite
    if (f == 45) sp[4]->flags &= ~sprshown;
    if (f == 46) {
      sprite* again = newsprite();
      again->x = 340;
      again->y = 200;
      again->figure = 96 + 24 + 2 * 4;
      sp[4] = again;
    }
    if (f == 50) {
      sprite* over = newsprite();
      over->x = sp[0]->x + 2;
      over->y = sp[0]->y + 1;
      over->figure = 192 + 24;
    }
    storesprites();
    // a tile over part of a standing sprite's square, between its store and its draw
    if (f == 25) puttile(sp[2]->x + 13, sp[2]->y + 14, 2);
    drawsprites();
    copyframe();
    if (f == 33) {  // a thin box over a corner of a standing sprite's square, after the copy
      drawbox2(sp[4]->x, sp[4]->y, 5, 3, 7);
      mark(sp[4]->x, sp[4]->y);
      copyframe();
    }
    if (f == 37) {  // a line of text across the sprites and a square over one, after the copy
      drawstring("OVER", sp[0]->x + 26, sp[0]->y - 4, 9);  // where sprite 0 walks later
      drawsquare(sp[3]->x + 6, sp[3]->y - 10, square.data());
      copyupxysize(0, sp[2]->y - 30, winw, 80);
    }
    if (f == 44) store(sp[2]->x + 5, sp[2]->y + 3, 18);  // a square holding a standing figure
    if (f == 45) {
      restore(sp[2]->x + 5, sp[2]->y + 3, 18);
      mark(sp[2]->x + 5, sp[2]->y + 3);
    }
    if (f == 48) {  // over the figure of sprite 0, which then walks over where it stood
      drawfillrect(sp[0]->x + 6, sp[0]->y + 6, 10, 4);
      mark(sp[0]->x, sp[0]->y);
      copyframe();
    }
    if (f == 40) {  // a slot put back elsewhere than it was stored, on squares nothing marked
      store(420, 120, 19);
      puttile(420, 120, 96 + 24);
      restore(437, 131, 19);
      mark(420, 120);
      mark(437, 131);
    }
    if (f == 27) {  // the window loses its pixels; the whole copy an exposure asks repairs them
      xexpose(win);
      copyup();
    }
    if (f == 53) {
      // two figures of slots of their own, the second over the first; then a copy of part of
      // a third figure's square only, which the window shows as cut
      store(100, 300, 16);
      store(110, 305, 17);
      putsprite(100, 300, 96 + 24, 16);
      putsprite(110, 305, 96 + 26, 17);
      store(300, 300, 18);
      putsprite(300, 300, 96 + 28, 18);
      copyframe();
      copyupxysize(100, 300, 40, 40);
      copyupxysize(300, 300, 12, 24);
    }
    if (f == 54) {  // the second one's restore alone: it takes the first one's part in its square
      restore(110, 305, 17);
      mark(110, 305);
      copyframe();
    }
    if (f == 30) {
      drawfillrect(sp[2]->x + 4, sp[2]->y + 4, 8, 5);  // over a standing sprite, after the copy
      mark(sp[2]->x, sp[2]->y);
      copyframe();
    }
  };
  return pass(plain, 60, start, frame);
}

inline void same(const seen& fast, const seen& plain) {
  ASSERT_EQ(fast.window.size(), plain.window.size());
  for (size_t f = 0; f < fast.window.size(); ++f) {
    ASSERT_EQ(fast.frame[f], plain.frame[f]) << "frame " << f;
    ASSERT_EQ(fast.window[f], plain.window[f]) << "window after frame " << f;
  }
  // the shortcuts did take effect: fewer requests reached the server
  EXPECT_LT(fast.requests, plain.requests);
}

// the suite's X server (its screen and arguments), the game's window at zoom 2 on it
inline void openkeep(const char* screen) {
  startxvfb(screen);
  setzoom(zoomed);
  win = flowtest::openlikestart();
  ASSERT_NE(win, 0u);
}

inline void closekeep() {
  closex();
  setzoom(1);
}

}  // namespace keeptest

#endif
