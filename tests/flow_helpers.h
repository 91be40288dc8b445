// Shared by the flow, menu and status tests: small levels of our own, a home with its own
// resource file, movie records, and looking at regions of window grabs.
#ifndef GROX_TESTS_FLOW_HELPERS_H
#define GROX_TESTS_FLOW_HELPERS_H

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/grox.h"
#include "support.h"
#include "x/x.h"

namespace flowtest {

// A level as 15 rows of 24 hexadecimal cell codes (columns 2 to 25), like a level table.
using levelrows = std::vector<std::string>;

// In this process, a fresh home and the game's window with the real pictures and font, set up
// as the program's start does; returns the window, 0 when a picture set does not load.
inline unsigned long openlikestart() {
  const std::string home = maketempdir();
  setenv("HOME", home.c_str(), 1);
  setenv("GROXER_LIB", GROXER_BUILD_LIB, 1);
  finddata();
  const unsigned long win = openxtest();
  getconfig();
  fontinit();
  maketables();
  dumpgfx();
  for (int n = 0; n < 4; n++) {
    const char* msg = getgfx(n);
    EXPECT_EQ(msg, nullptr) << "picture set " << n;
    if (msg) return 0;
    createinout(n);
  }
  getcolors();
  getfigures();
  xfocus(win);
  xsettle();
  return win;
}

// A suite whose cases drive the frame loop in this process, giving each frame its tick
// themselves: the game's window as the program's start opens it.
class windowonly : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    win = openlikestart();
    ASSERT_NE(win, 0u);
  }
  static void TearDownTestSuite() { closex(); }
  static inline unsigned long win = 0;
};

// The same with the timer thread that gives the frames their ticks.
class windowsuite : public windowonly {
 public:
  static void SetUpTestSuite() {
    windowonly::SetUpTestSuite();
    ASSERT_NE(win, 0u);
    timer = std::thread(itimerthread);
  }
  static void TearDownTestSuite() {
    killme.store(1);
    timer.join();
    windowonly::TearDownTestSuite();
  }
  static inline std::thread timer;
};

inline levelrows emptyrows() { return levelrows(15, std::string(24, '0')); }

// Level "walk": the hero in the top row beside a ladder with a stone behind it, and no gold:
// walking right and pressing up wins.
inline levelrows walklevel() {
  levelrows r = emptyrows();
  r[0] = "932" + std::string(21, '0');
  r[1] = "111" + std::string(21, '0');
  return r;
}

// Level "chase": hero and one enemy on a brick floor; the enemy walks over and catches him.
inline levelrows chaselevel() {
  levelrows r = emptyrows();
  r[13] = "9000800" + std::string(17, '0');
  r[14] = std::string(24, '1');
  return r;
}

// Level "trap": a ladder up the left edge, the hero beside it, an enemy further right. The
// hero digs right, the enemy falls into the hole, the hero climbs out before it escapes.
inline levelrows traplevel() {
  levelrows r = emptyrows();
  for (int i = 0; i < 13; i++) r[i][0] = '3';
  r[13] = "3900080" + std::string(17, '0');
  r[14] = std::string(24, '1');
  return r;
}

inline std::vector<uint8_t> packrows(const levelrows& rows) {
  grid g;
  g.fill(cborder);
  for (int row = 0; row < 15; row++)
    for (int col = 0; col < 24; col++) {
      const char c = rows[row][col];
      g[(row + 1) * gridw + col + 2] =
          static_cast<uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
  std::vector<uint8_t> rec(levelrecsize);
  packlevel(g, rec.data());
  return rec;
}

// A movie record: best score, name, start value of randcount, then (count, action) runs.
inline std::vector<uint8_t> movierecord(int32_t best, const char* name,
                                        const std::vector<std::pair<int, int>>& runs) {
  moviehdr h;
  h.score = best;
  std::memcpy(h.name.data(), name, std::min(std::strlen(name), h.name.size()));
  std::vector<uint8_t> m(moviehead);
  writemoviehdr(h, m.data());
  for (auto [count, action] : runs) {
    m.push_back(static_cast<uint8_t>(count));
    m.push_back(static_cast<uint8_t>(action));
  }
  return m;
}

// The progress file of a home: a line for each (player, level, the level's rows) won, with a
// score of 1000 and 100 ticks.
struct wonrow {
  const char* player;
  int level;
  levelrows rows;
};
inline void writeprogress(const std::string& home, const std::vector<wonrow>& wins) {
  std::string text = "groxer progress 1\n";
  for (const wonrow& w : wins) {
    const std::vector<uint8_t> rec = packrows(w.rows);
    char line[128];
    std::snprintf(line, sizeof line, "%s\t%d\t%08x\t1000\t100\t2024-05-01\n", w.player, w.level,
                  static_cast<unsigned>(levelsum(rec.data())));
    text += line;
  }
  mkdir((home + "/.groxer").c_str(), 0700);
  ASSERT_TRUE(writefile(home + "/.groxer/progress", text, 0600));
}

// From a helper thread while frames run in this one: space every third frame until done, to
// leave the tally (or any screen waiting for space).
inline void pressspace(const std::atomic<bool>& done) {
  while (!done.load()) {
    xtap(ksspace);
    xsettle();
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * framems));
  }
}

// Points the files module at the resource file of a home (created empty when missing).
inline std::string useresources(const std::string& home) {
  const std::string dir = home + "/.groxer";
  mkdir(dir.c_str(), 0700);
  const std::string path = dir + "/levels.gxl";
  if (!fileexists(path)) writefile(path, std::string("GROX\0\0\0\0", 8), 0600);
  std::snprintf(resourcename.data(), resourcename.size(), "%s", path.c_str());
  return path;
}

// A game of level (in the grid's resource file) as play leaves it when the hero climbs out,
// played by "tallyman": one recorded run of seven ticks to the right, the score, bonus clock
// and playflags given. Answers whether the level loaded.
inline bool endofplay(int level, int32_t points, int bonus, int flags) {
  worldreset();
  playername.fill(0);
  std::memcpy(playername.data(), "tallyman", 8);
  clevel = level;
  if (!loadlevel(clevel)) return false;
  playing = 1;
  recording = 1;
  mode = mode1;
  initplay(clevel, randcount2);
  movie[21] = 7;
  movie[22] = aright;
  score = points;
  time1 = bonus;
  playflags = flags;
  return true;
}

// A fresh home whose resource file holds the given levels as levels 1, 2, ...
inline std::string makehome(const std::vector<levelrows>& levels) {
  const std::string home = maketempdir();
  useresources(home);
  for (std::size_t i = 0; i < levels.size(); i++) {
    const std::vector<uint8_t> rec = packrows(levels[i]);
    EXPECT_EQ(putresource(static_cast<int>(2 * i), rec.data(), levelrecsize), 0);
  }
  return home;
}

inline void putmovie(const std::string& home, int level, const std::vector<uint8_t>& m) {
  useresources(home);
  EXPECT_EQ(putresource(2 * level - 1, m.data(), static_cast<int>(m.size())), 0);
}

// The movie record of a level in a home; empty when there is none.
inline std::vector<uint8_t> readmovie(const std::string& home, int level) {
  useresources(home);
  std::vector<uint8_t> m(moviesize);
  const int n = getresource(2 * level - 1, m.data(), moviemax);
  m.resize(n > 0 ? n : 0);
  return m;
}

inline int32_t moviescore(const std::vector<uint8_t>& m) {
  moviehdr h;
  readmoviehdr(m.data(), static_cast<int>(m.size()), h);
  return h.score;
}

// Ticks a record holds: the sum of its run counts.
inline int movieticks(const std::vector<uint8_t>& m) {
  int t = 0;
  for (std::size_t i = 21; i + 1 < m.size(); i += 2) t += m[i];
  return t;
}

// Where two grabs differ: the bounding box as "x0,y0-x1,y1", "" when they are equal.
// Only the rectangle x, y, w, h is compared.
inline std::string diffbox(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                           int rx = 0, int ry = 0, int rw = winw, int rh = winh) {
  if (a.size() != b.size() || a.size() < static_cast<std::size_t>(winw * winh * 3))
    return "unequal sizes";
  int x0 = winw, y0 = winh, x1 = -1, y1 = -1;
  for (int y = ry; y < ry + rh; y++)
    for (int x = rx; x < rx + rw; x++)
      if (rgbat(a, x, y) != rgbat(b, x, y)) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  if (x1 < 0) return "";
  return std::to_string(x0) + "," + std::to_string(y0) + "-" + std::to_string(x1) + "," +
         std::to_string(y1);
}

// The playfield, and its lower rows 10 to 15 (empty in the walk level, so they tell level 0
// from it).
inline std::string fielddiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  return diffbox(a, b, 32, 60, 576, 360);
}
inline std::string lowerdiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  return diffbox(a, b, 32, 276, 576, 144);
}

// Leftmost and rightmost x in the text band y..y+11 whose colour differs from the band's
// colour at x = blankx (a cleared column); {-1, -1} when the band is blank.
inline std::pair<int, int> inkspan(const std::vector<uint8_t>& rgb, int y, int blankx = 0) {
  int lo = -1, hi = -1;
  for (int j = y; j < y + 12; j++) {
    const uint32_t blank = rgbat(rgb, blankx, j);
    for (int x = 0; x < winw; x++)
      if (rgbat(rgb, x, j) != blank) {
        if (lo < 0 || x < lo) lo = x;
        if (x > hi) hi = x;
      }
  }
  return {lo, hi};
}

// Waits up to ms until pred holds for a fresh grab; returns that grab, or empty.
template <typename P>
std::vector<uint8_t> waitgrab(gamerun& g, P pred, int ms = 8000) {
  for (int waited = 0; waited <= ms; waited += 4 * framems) {
    std::vector<uint8_t> rgb = g.grab();
    if (!rgb.empty() && pred(rgb)) return rgb;
    g.frames(4);
  }
  return {};
}

// A key tap that lands in a frame of its own.
inline void tap(gamerun& g, unsigned keysym) {
  g.key(keysym);
  g.frames(3);
}

// A tap, then waiting (at most ms) until the picture differs from the one before it; for keys
// that change the screen this paces the next key to the program's own speed.
inline std::vector<uint8_t> tapchange(gamerun& g, unsigned keysym, int ms = 5000) {
  const std::vector<uint8_t> before = g.grab();
  g.key(keysym);
  std::vector<uint8_t> after =
      waitgrab(g, [&](const std::vector<uint8_t>& rgb) { return diffbox(rgb, before) != ""; }, ms);
  g.frames(2);
  return after;
}

// The picture once it has stopped changing (a menu, a tally, a frozen game); empty if it keeps
// changing for ms.
inline std::vector<uint8_t> settled(gamerun& g, int ms = 8000) {
  std::vector<uint8_t> last = g.grab();
  for (int waited = 0; waited <= ms; waited += 4 * framems) {
    g.frames(4);
    std::vector<uint8_t> now = g.grab();
    if (!now.empty() && diffbox(now, last).empty()) return now;
    last = std::move(now);
  }
  return {};
}

// A tap, then the first picture that differs from the one before it.
inline std::vector<uint8_t> leave(gamerun& g, unsigned keysym, const std::vector<uint8_t>& from) {
  g.key(keysym);
  std::vector<uint8_t> rgb =
      waitgrab(g, [&](const std::vector<uint8_t>& now) { return diffbox(now, from) != ""; });
  EXPECT_FALSE(rgb.empty()) << "key " << std::hex << keysym << " changed nothing";
  return rgb;
}

// Whether the band of text at y (12 rows) differs between two grabs.
inline bool bandchanged(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int y) {
  return !diffbox(a, b, 0, y, winw, 12).empty();
}

// Waits (at most ms) until the band at y differs from (changed) or equals (!changed) the band
// of ref; returns that grab, or empty.
inline std::vector<uint8_t> waitband(gamerun& g, const std::vector<uint8_t>& ref, int y, bool changed,
                                     int ms = 8000) {
  return waitgrab(g, [&](const std::vector<uint8_t>& rgb) { return bandchanged(rgb, ref, y) == changed; }, ms);
}

// Escape or q in play asks first: a tap, the question on the line below the playfield (which
// then differs from that of from), and a second tap; the first picture after it, as leave.
inline std::vector<uint8_t> leaveplay(gamerun& g, unsigned keysym, const std::vector<uint8_t>& from) {
  g.key(keysym);
  const std::vector<uint8_t> asked = waitband(g, from, 444, true, 3000);
  EXPECT_FALSE(asked.empty()) << "key " << std::hex << keysym << " asked nothing";
  return leave(g, keysym, asked);
}

// A tap (none for key 0), then the picture once it stands still (the menu, a frozen game).
inline std::vector<uint8_t> tostill(gamerun& g, unsigned keysym) {
  if (keysym) g.key(keysym);
  std::vector<uint8_t> rgb = settled(g);
  EXPECT_FALSE(rgb.empty()) << "after key " << std::hex << keysym << " the picture kept moving";
  return rgb;
}

// Presses two keys so that both go down within one scan of the program.
inline void together(unsigned a, unsigned b) {
  xchord(a, b);
  xsettle();
}

// The y of the tally's line "YOU JUST GOT THE HIGH SCORE FOR LEVEL ...".
constexpr int highscorey = 150 + 7 * 16;

// The tally is up: a blank status band and text at y = 150.
inline bool tallyshown(const std::vector<uint8_t>& rgb) {
  return inkspan(rgb, 24).first == -1 && inkspan(rgb, 150).first != -1;
}

// The line at y shows a centred text of this many characters (the tally's lines, whose first
// and last glyphs have ink in their cells).
bool saysat(const std::vector<uint8_t>& rgb, int y, const std::string& text) {
  const int len = static_cast<int>(text.size());
  const int x0 = 320 - 8 * (len / 2);
  const auto [lo, hi] = inkspan(rgb, y);
  return lo >= x0 && lo < x0 + 8 && hi >= x0 + 8 * (len - 1) && hi < x0 + 8 * len;
}

// The default movement keys of a first start (keypad).
constexpr unsigned kpup = 0xFF97, kpleft = 0xFF96, kpright = 0xFF98, kpdigright = 0xFF9A;

// F1 from the demo, then level "walk" passed with the default keys: right, then up as well.
// Both keys are left held.
inline void walkout(gamerun& g) {
  tostill(g, ksf1);
  g.keydown(kpright);
  g.frames(20);
  g.keydown(kpup);
}

}  // namespace flowtest

#endif
