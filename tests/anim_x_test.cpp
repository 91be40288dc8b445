// Graphics editor in the real program on Xvfb: F2 from the demo, mouse and keys by XTest,
// the saved pictures read back with our reader, and the window's pixels.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "anim/anim.h"
#include "files/files.h"
#include "support.h"
#include "x/x.h"

namespace {

constexpr unsigned kss = 0x73, ksl = 0x6C, ksu = 0x75, ksf = 0x66, ksb = 0x62,
                   ksbracketr = 0x5D, ks2 = 0x32;

// Our own pictures: one palette whose red byte is the index, so every colour is told apart,
// and every figure one flat colour of its own.
std::array<uint8_t, 768> testpal() {
  std::array<uint8_t, 768> p{};
  for (int i = 0; i < 256; ++i) {
    p[3 * i] = static_cast<uint8_t>(i);
    p[3 * i + 1] = static_cast<uint8_t>(i * 7);
    p[3 * i + 2] = static_cast<uint8_t>(255 - i);
  }
  return p;
}

uint32_t rgbof(const std::array<uint8_t, 768>& p, int i) {
  return (uint32_t{p[3 * i]} << 16) | (uint32_t{p[3 * i + 1]} << 8) | p[3 * i + 2];
}

uint32_t col(int i) { return rgbof(testpal(), i); }

int figcolour(int set, int n) { return set == 0 ? 20 + n : 130 + n; }

// Colour of font glyph g: each glyph one flat colour, so the window shows which one is drawn.
int glyphcolour(int g) { return 160 + g; }

std::vector<uint8_t> testpixels(int set) {
  std::vector<uint8_t> px(picsize, 3);
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 288; ++x) px[picw * y + x] = static_cast<uint8_t>(figcolour(set, x / 24 + 12 * (y / 24)));
  if (set == 0)
    for (int y = 120; y < 192; ++y)
      for (int x = 216; x < 288; ++x) px[picw * y + x] = static_cast<uint8_t>(glyphcolour((x - 216) / 8 + 9 * ((y - 120) / 12)));
  return px;
}

const uint8_t* rowsource = nullptr;
void picrow(uint8_t* dst, int y) { std::memcpy(dst, rowsource + picw * y, picw); }

const char* const picnames[4] = {"redbrick.lbm", "regularguy.lbm", "badguy.lbm", "spiralthing.lbm"};

// Window position of view pixel (x, y), of box n's middle, of the swatch and of slider k.
int viewx(int x) { return 381 + 8 * x + 4; }
int viewy(int y) { return 33 + 8 * y + 4; }
int boxx(int n) { return 64 + 25 * (n % 12) + 12; }
int boxy(int n) { return 32 + 25 * (n / 12) + 12; }
int sliderx(int k) { return 300 + 16 * k + 8; }

struct picture {
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 768> pal{};
  int w = 0, h = 0;
  // colour of pixel (x, y) of figure n
  int at(int n, int x, int y) const { return pixels[picw * (24 * (n / 12) + y) + 24 * (n % 12) + x]; }
};

class animx : public ::testing::Test {
 protected:
  void SetUp() override {
    startxvfb();
    lib = maketempdir();
    const auto pal = testpal();
    for (int s = 0; s < 4; ++s) {
      orig[s] = testpixels(s);
      rowsource = orig[s].data();
      ASSERT_EQ(writeiff((lib + "/" + picnames[s]).c_str(), picw, pich, picrow, pal.data()), 0);
    }
    // an empty resource file: the demo plays the built-in level
    ASSERT_TRUE(writefile(lib + "/levels.gxl", std::string("GROX\0\0\0\0", 8)));
    g.env = {"GROXER_LIB=" + lib};
    ASSERT_TRUE(g.start()) << g.out() << g.err();
    g.frames(6);
    enter();
  }

  void enter() {
    g.key(ksf2);
    // the view outline in colour 255 shows the editor is up
    ASSERT_TRUE(waitpixel(380, 100, col(255))) << g.out() << g.err();
    g.frames(2);
  }

  bool waitfor(const std::function<bool(const std::vector<uint8_t>&)>& ok, int ms = 4000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
      shot = g.grab();
      if (!shot.empty() && ok(shot)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  bool waitpixel(int x, int y, uint32_t rgb, int ms = 4000) {
    return waitfor([&](const std::vector<uint8_t>& s) { return rgbat(s, x, y) == rgb; }, ms);
  }
  uint32_t pixel(int x, int y) { return rgbat(g.grab(), x, y); }

  // The coordinate display shows a and b (99: blank); digits are glyphs 26..35, space 48.
  bool shows(int a, int b) {
    auto glyphs = [](int n) { return n > 98 ? std::pair{48, 48} : std::pair{26 + n / 10, 26 + n % 10}; };
    const auto [a1, a2] = glyphs(a);
    const auto [b1, b2] = glyphs(b);
    // plain copies: clang 14 cannot capture structured bindings in a lambda
    const std::array<uint32_t, 4> want = {col(glyphcolour(a1)), col(glyphcolour(a2)), col(glyphcolour(b1)),
                                          col(glyphcolour(b2))};
    return waitfor([&](const std::vector<uint8_t>& s) {
      return rgbat(s, 463, 21) == want[0] && rgbat(s, 471, 21) == want[1] && rgbat(s, 487, 21) == want[2] &&
             rgbat(s, 495, 21) == want[3];
    });
  }
  // Pointer to view pixel (x, y), once the game has seen it there.
  void toview(int x, int y) {
    g.move(viewx(x), viewy(y));
    EXPECT_TRUE(shows(x, y)) << "pointer at " << x << "," << y;
  }
  // A press in the view, held until the game shows the drag size 1 x 1, then released.
  void viewpress(int b, int x, int y) {
    toview(x, y);
    g.button(b, 1);
    if (x == 1 && y == 1) g.frames(4);
    else EXPECT_TRUE(shows(1, 1)) << "button held at " << x << "," << y;
    g.button(b, 0);
    EXPECT_TRUE(shows(x, y));
  }
  // A press elsewhere, held for a few frames.
  void press(int b, int x, int y) {
    g.move(x, y);
    g.frames(3);
    g.button(b, 1);
    g.frames(4);
    g.button(b, 0);
    g.frames(4);
  }
  // Box n shows as the current one: both its side edges in colour 0 (each is shared with
  // one neighbour only).
  bool current(int n) {
    const int x = 64 + 25 * (n % 12), y = 42 + 25 * (n / 12);
    return waitfor([&](const std::vector<uint8_t>& s) { return rgbat(s, x, y) == col(0) && rgbat(s, x + 25, y) == col(0); });
  }
  // A press on box n with button 1, held until the box shows as current.
  void boxpress(int n) {
    g.move(boxx(n), boxy(n));
    g.frames(2);
    g.button(1, 1);
    EXPECT_TRUE(current(n)) << "box " << n;
    g.button(1, 0);
    g.frames(2);
  }
  // A key with a modifier held: each event in a frame of its own, as a typist would.
  void chord(unsigned modifier, unsigned ks) {
    g.keydown(modifier);
    g.frames(2);
    g.key(ks);
    g.frames(2);
    g.keyup(modifier);
    g.frames(1);
  }
  void shifted(unsigned ks) { chord(ksshiftl, ks); }

  // The editor's message line shows text (its glyphs, then blanks to its end).
  bool says(const std::string& text) {
    fontinit();
    return waitfor([&](const std::vector<uint8_t>& s) {
      for (int i = 0; i < saylen; ++i) {
        const int ch = i < int(text.size()) ? text[size_t(i)] : ' ';
        if (rgbat(s, sayx + 8 * i + 3, sayy + 5) != col(glyphcolour(fmap[size_t(ch)]))) return false;
      }
      return true;
    });
  }

  std::string savedpath(int set) { return g.home + "/.groxer/" + picnames[set]; }

  // Shift-S, then the picture it wrote, read back with our reader.
  picture save(int set = 0) {
    unlink(savedpath(set).c_str());
    shifted(kss);
    picture p;
    for (int i = 0; i < 200 && !fileexists(savedpath(set)); ++i) g.frames(1);
    EXPECT_TRUE(fileexists(savedpath(set)));
    if (const char* msg = readiff(savedpath(set).c_str())) {
      ADD_FAILURE() << msg;
      return p;
    }
    p.pixels.assign(picloc, picloc + picsize);
    p.pal = colormap;
    p.w = bmw;
    p.h = bmh;
    return p;
  }

  // Icon k of the tool column shows inverted (the icon figures are flat colours 104..107).
  int inverted(const std::vector<uint8_t>& s, int k) {
    const uint32_t plain = col(figcolour(0, 84 + k / 4));
    const uint32_t here = rgbat(s, 592 + 12 * (k % 2) + 3, 32 + 12 * (k / 2) + 3);
    if (here == plain) return 0;
    if (here == (plain ^ 0xFFFFFFu)) return 1;
    return -1;
  }

  std::string lib;
  std::array<std::vector<uint8_t>, 4> orig;
  std::vector<uint8_t> shot;
  gamerun g;
};

TEST_F(animx, firstentrystate) {
  const std::vector<uint8_t> s = g.grab();
  // figure 0 of the background set is current: its box outline in colour 0, the others 255
  EXPECT_EQ(rgbat(s, 64, 44), col(0));
  EXPECT_EQ(rgbat(s, 64, 69), col(255));
  EXPECT_EQ(rgbat(s, 120, 32), col(255));
  EXPECT_EQ(rgbat(s, viewx(0), viewy(0)), col(figcolour(0, 0)));
  EXPECT_EQ(rgbat(s, 70, 40), col(figcolour(0, 0)));
  EXPECT_EQ(rgbat(s, 70 + 25, 40), col(figcolour(0, 1)));
  // foreground 1 framed in the colour grid, background 0 in the swatch's ring
  EXPECT_EQ(rgbat(s, 408, 262), col(255));
  EXPECT_EQ(rgbat(s, 396, 262), col(0));
  EXPECT_EQ(rgbat(s, 402, 262), col(0));
  EXPECT_EQ(rgbat(s, 414, 262), col(1));
  EXPECT_EQ(rgbat(s, 605, 197), col(1));
  EXPECT_EQ(rgbat(s, 597, 189), col(0));
  // slider markers of colour 1 = (1, 7, 254): one pixel row above 427 - v/2 ... at 426 - v/2
  EXPECT_EQ(rgbat(s, 306, 426), col(255));
  EXPECT_EQ(rgbat(s, 322, 423), col(255));
  EXPECT_EQ(rgbat(s, 338, 299), col(255));
  // the draw tool (icon 6) and brush 1 (icon 8) are shown inverted, no other icon
  for (int k = 0; k < 16; ++k) EXPECT_EQ(inverted(s, k), k == 6 || k == 8 ? 1 : 0) << "icon " << k;
  // the title is written in colour 255
  int titlepixels = 0;
  for (int y = 4; y < 22; ++y)
    for (int x = 4; x < 300; ++x) titlepixels += rgbat(s, x, y) == col(255);
  EXPECT_GT(titlepixels, 20);

  // a press in the view stamps one pixel of colour 1 into figure 0 of the background set
  viewpress(1, 2, 3);
  picture p = save();
  EXPECT_EQ(p.w, 320);
  EXPECT_EQ(p.h, 200);
  std::vector<uint8_t> want = orig[0];
  want[picw * 3 + 2] = 1;
  EXPECT_EQ(p.pixels, want);
  EXPECT_EQ(p.pal, testpal());

  // the user brush is empty: selecting it and pressing paints nothing
  shifted(ksb);
  viewpress(1, 6, 6);
  EXPECT_EQ(save().pixels, want);
}

TEST_F(animx, drawingwritesbackandundotwice) {
  toview(1, 1);
  g.button(1, 1);
  g.frames(4);
  g.move(viewx(1), viewy(3));
  ASSERT_TRUE(shows(1, 3));   // held: the display shows the dragged size
  g.move(viewx(4), viewy(3));
  ASSERT_TRUE(shows(4, 3));
  g.button(1, 0);
  ASSERT_TRUE(shows(4, 3));
  g.frames(2);
  g.move(10, 470);   // out of the view: no preview left in it
  // written back in the same frame: the view and the thumbnail show it
  ASSERT_TRUE(waitpixel(65 + 4, 33 + 3, col(1)));
  EXPECT_EQ(rgbat(shot, viewx(1), viewy(3)), col(1));
  EXPECT_EQ(rgbat(shot, 65 + 1, 33 + 1), col(1));
  EXPECT_EQ(rgbat(shot, 65 + 1, 33 + 2), col(1));   // the frames' points are joined
  EXPECT_EQ(rgbat(shot, 65 + 3, 33 + 3), col(1));
  EXPECT_EQ(rgbat(shot, 65 + 2, 33 + 2), col(figcolour(0, 0)));
  std::vector<uint8_t> drawn = orig[0];
  for (auto [x, y] : {std::pair{1, 1}, std::pair{1, 2}, std::pair{1, 3}, std::pair{2, 3},
                      std::pair{3, 3}, std::pair{4, 3}})
    drawn[picw * y + x] = 1;
  EXPECT_EQ(save().pixels, drawn);

  g.key(ksu);   // back to before the stroke
  ASSERT_TRUE(waitpixel(viewx(1), viewy(3), col(figcolour(0, 0))));
  EXPECT_EQ(rgbat(shot, 65 + 4, 33 + 3), col(figcolour(0, 0)));
  EXPECT_EQ(save().pixels, orig[0]);
  g.key(ksu);   // and the stroke again
  ASSERT_TRUE(waitpixel(viewx(1), viewy(3), col(1)));
  EXPECT_EQ(save().pixels, drawn);
}

TEST_F(animx, buttonthreedragcopiesfigure) {
  g.move(boxx(5), boxy(5));
  g.frames(2);
  g.button(3, 1);
  ASSERT_TRUE(current(5));
  g.move(boxx(10), boxy(10));
  g.frames(2);
  g.move(boxx(17), boxy(17));
  g.frames(3);
  g.button(3, 0);
  // figure 17 is current and shows figure 5
  ASSERT_TRUE(current(17));
  EXPECT_EQ(rgbat(shot, 64 + 25 * 6, 44), col(255));
  EXPECT_EQ(rgbat(shot, boxx(17), boxy(17)), col(figcolour(0, 5)));
  EXPECT_EQ(rgbat(shot, boxx(5), boxy(5)), col(figcolour(0, 5)));
  EXPECT_EQ(rgbat(shot, viewx(9), viewy(9)), col(figcolour(0, 5)));
  picture p = save();
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      ASSERT_EQ(p.at(17, x, y), figcolour(0, 5));
      ASSERT_EQ(p.at(5, x, y), figcolour(0, 5));
    }
  std::vector<uint8_t> want = orig[0];
  for (int y = 24; y < 48; ++y)
    for (int x = 5 * 24; x < 6 * 24; ++x) want[picw * y + x] = static_cast<uint8_t>(figcolour(0, 5));
  EXPECT_EQ(p.pixels, want);

  g.key(ksu);   // undo gives the target its old pixels back
  ASSERT_TRUE(waitpixel(boxx(17), boxy(17), col(figcolour(0, 17))));
  EXPECT_EQ(save().pixels, orig[0]);

  press(3, boxx(30), boxy(30));   // press and release on one box only selects it
  ASSERT_TRUE(current(30));
  EXPECT_EQ(save().pixels, orig[0]);
}

TEST_F(animx, swatchpicks) {
  for (int i = 0; i < 4; ++i) {   // foreground 5
    g.key(ksbracketr);
    g.frames(2);
  }
  ASSERT_TRUE(waitpixel(605, 197, col(5)));
  viewpress(1, 4, 4);                              // a pixel of colour 5 to pick from
  g.key(ksbracketr);                               // foreground 6
  ASSERT_TRUE(waitpixel(605, 197, col(6)));

  press(3, 610, 200);               // button 3 on the swatch arms a background pick
  toview(4, 4);
  press(1, viewx(4), viewy(4));     // picks colour 5 there and draws nothing
  ASSERT_TRUE(waitpixel(597, 189, col(5)));
  EXPECT_EQ(rgbat(shot, 605, 197), col(6));
  std::vector<uint8_t> want = orig[0];
  want[picw * 4 + 4] = 5;
  EXPECT_EQ(save().pixels, want);

  press(1, 610, 200);               // button 1 arms a foreground pick
  toview(4, 4);
  press(1, viewx(4), viewy(4));
  ASSERT_TRUE(waitpixel(605, 197, col(5)));
  EXPECT_EQ(rgbat(shot, 597, 189), col(5));
  viewpress(1, 8, 8);               // the next press draws with the picked colour
  want[picw * 8 + 8] = 5;
  EXPECT_EQ(save().pixels, want);
}

TEST_F(animx, slidersrangechangesthepaletteentry) {
  viewpress(1, 0, 0);   // a view pixel of colour 1 = (1, 7, 254)
  g.move(sliderx(0), 400);
  g.frames(2);
  g.button(1, 1);
  g.frames(3);
  struct step { int y, red; };
  for (const step st : {step{400, 54}, step{350, 154}, step{470, 0}, step{428, 0}, step{427, 0},
                        step{300, 254}, step{299, 255}, step{250, 255}, step{380, 94}}) {
    g.move(sliderx(0) + 60, st.y);   // the slider of the press, wherever the cursor goes
    const uint32_t want = (uint32_t(st.red) << 16) | (7 << 8) | 254;
    // the new colour shows at once everywhere: swatch, view pixel, colour grid cell
    ASSERT_TRUE(waitpixel(605, 197, want)) << "y " << st.y << std::hex << " " << pixel(605, 197);
    EXPECT_EQ(rgbat(shot, viewx(0), viewy(0)), want);
    EXPECT_EQ(rgbat(shot, 65, 33), want);
    EXPECT_EQ(rgbat(shot, 397 + 12 + 5, 257 + 5), want);
    EXPECT_EQ(rgbat(shot, 306, 426 - st.red / 2), col(255)) << "marker for " << st.red;
  }
  g.button(1, 0);
  g.frames(2);
  g.move(sliderx(2), 300);   // after the release a move changes nothing
  g.frames(4);
  EXPECT_EQ(pixel(605, 197), (94u << 16) | (7 << 8) | 254);
  g.button(1, 1);   // blue 2 * (427 - 364) = 126
  g.move(sliderx(2), 364);
  ASSERT_TRUE(waitpixel(605, 197, (94u << 16) | (7 << 8) | 126));
  g.button(1, 0);
  g.frames(2);
  picture p = save();
  EXPECT_EQ(p.pal[3], 94);
  EXPECT_EQ(p.pal[4], 7);
  EXPECT_EQ(p.pal[5], 126);
  auto pal = testpal();
  pal[3] = 94;
  pal[5] = 126;
  EXPECT_EQ(p.pal, pal);
}

TEST_F(animx, savedpicturereadsbackandreloads) {
  viewpress(1, 12, 20);
  const picture first = save();
  std::vector<uint8_t> want = orig[0];
  want[picw * 20 + 12] = 1;
  for (int i = 0; i < picsize; ++i) ASSERT_EQ(first.pixels[i], want[i]) << i % picw << "," << i / picw;
  EXPECT_EQ(first.pal, testpal());
  const std::string bytes = readfile(savedpath(0));
  EXPECT_GT(bytes.size(), 824u);
  EXPECT_EQ(bytes.substr(0, 4), "FORM");

  viewpress(1, 13, 20);   // not saved: the reload below forgets it
  ASSERT_TRUE(waitpixel(viewx(13), viewy(20), col(1)));
  shifted(ksl);
  g.move(10, 470);
  ASSERT_TRUE(waitpixel(viewx(13), viewy(20), col(figcolour(0, 0))));
  EXPECT_EQ(rgbat(shot, viewx(12), viewy(20)), col(1));
  // written again after the reload, the file is the same byte for byte
  EXPECT_EQ(save().pixels, want);
  EXPECT_EQ(readfile(savedpath(0)), bytes);
}

// Shift-S says what it came to, between the title and the coordinates, for a while.
TEST_F(animx, savesayssavedorfailed) {
  save();
  EXPECT_TRUE(says("SAVED"));
  g.frames(saytime + 10);
  EXPECT_TRUE(says(""));
  // a directory where the picture goes: nothing is written, and the screen says so
  unlink(savedpath(0).c_str());
  ASSERT_EQ(mkdir(savedpath(0).c_str(), 0700), 0);
  shifted(kss);
  EXPECT_TRUE(says("SAVE FAILED"));
  for (const std::string& n : listdir(g.home + "/.groxer")) EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
}

// A figure changed and not saved makes Alt-X ask on the editor's line, and the Alt-X that
// asks ends its frame: its x does not mirror the figure. Saved, Alt-X quits.
TEST_F(animx, altxaskswhileapictureisunsaved) {
  viewpress(1, 2, 3);
  chord(ksaltl, ksx);
  ASSERT_TRUE(g.running()) << "quit with the picture unsaved";
  EXPECT_TRUE(says("ALT-X AGAIN"));
  std::vector<uint8_t> want = orig[0];
  want[picw * 3 + 2] = 1;
  EXPECT_EQ(save().pixels, want) << "the figure changed with the question";
  chord(ksaltl, ksx);
  EXPECT_EQ(g.wait(), 0) << "saved, and Alt-X did not quit";
}

// The line below the playfield (the demo's, the menu's), as the window shows it.
std::vector<uint8_t> bottomline(const std::vector<uint8_t>& rgb) {
  const size_t row = size_t(winw) * 3;
  if (rgb.size() < 456 * row) return {};
  return std::vector<uint8_t>(rgb.begin() + 444 * row, rgb.begin() + 456 * row);
}

// With a picture unsaved the quit question shows over the pause and lapses there while it is
// on screen; one the pause line covers does not lapse, and stands again after the pause.
TEST_F(animx, thequitquestionstandsoverthepause) {
  viewpress(1, 2, 3);
  g.key(ksescape);   // names the unsaved set and stays
  g.frames(4);
  g.key(ksescape);   // leaves: the demo of the built-in level plays on
  g.frames(8);
  g.key(kspause);
  g.frames(4);
  const std::vector<uint8_t> paused = bottomline(g.grab());
  chord(ksaltl, ksx);
  ASSERT_TRUE(g.running()) << "quit with the picture unsaved";
  const std::vector<uint8_t> asked = bottomline(g.grab());
  EXPECT_NE(asked, paused) << "no question while paused";
  g.frames(96 + 8);
  EXPECT_EQ(bottomline(g.grab()), paused) << "the question did not lapse while shown";
  chord(ksaltl, ksx);
  ASSERT_TRUE(g.running()) << "a lapsed question quit";
  EXPECT_EQ(bottomline(g.grab()), asked);
  g.key(kspause);   // on, the question standing; paused again, the pause line covers it
  g.frames(4);
  EXPECT_EQ(bottomline(g.grab()), asked);
  g.key(kspause);
  g.frames(150);
  g.key(kspause);
  g.frames(4);
  EXPECT_EQ(bottomline(g.grab()), asked) << "the question lapsed under the pause line";
  chord(ksaltl, ksx);
  EXPECT_EQ(g.wait(), 0) << "the standing question did not quit";
}

// F7 in the menu with the background edited and not saved asks first; F7 again discards the
// edit and steps to the next background, after which Alt-X quits at once.
TEST_F(animx, f7asksbeforediscardingthebackground) {
  ASSERT_TRUE(writefile(lib + "/icecave.lbm", readfile(lib + "/" + picnames[0])));
  viewpress(1, 2, 3);
  g.key(ksescape);   // names the unsaved set and stays
  g.frames(4);
  g.key(ksescape);
  g.frames(8);
  g.key(ksspace);
  g.frames(8);
  const std::string rc = g.home + "/.groxer/groxrc";
  const std::string before = readfile(rc);
  const std::vector<uint8_t> menu = bottomline(g.grab());
  g.key(ksf7);
  g.frames(4);
  EXPECT_EQ(readfile(rc), before) << "F7 discarded the edit at once";
  EXPECT_NE(bottomline(g.grab()), menu) << "F7 did not ask";
  g.key(ksf7);
  g.frames(4);
  EXPECT_NE(readfile(rc).find("background=icecave.lbm\n"), std::string::npos) << readfile(rc);
  EXPECT_EQ(bottomline(g.grab()), menu) << "the question stayed";
  g.keydown(ksaltl);
  g.frames(1);
  g.key(ksx);
  g.frames(1);
  g.keyup(ksaltl);
  EXPECT_EQ(g.wait(), 0) << "the discarded edit still counted as unsaved";
}

TEST_F(animx, setswitchkeepsthefigure) {
  boxpress(7);
  ASSERT_TRUE(waitpixel(viewx(5), viewy(5), col(figcolour(0, 7))));
  chord(ksaltl, ks2);
  ASSERT_TRUE(waitpixel(viewx(5), viewy(5), col(figcolour(1, 7))));
  EXPECT_EQ(rgbat(shot, 64 + 25 * 7, 44), col(0));
  viewpress(1, 5, 5);
  std::vector<uint8_t> want = orig[1];
  want[picw * 5 + 24 * 7 + 5] = 1;
  EXPECT_EQ(save(1).pixels, want);
  EXPECT_FALSE(fileexists(savedpath(0)));
}

TEST_F(animx, leavingputstheeditedfigureintothegame) {
  // the top-left corner of the playfield frame is figure 72
  g.key(ksescape);
  ASSERT_TRUE(waitpixel(20, 48, col(figcolour(0, 72)))) << std::hex << pixel(20, 48);
  enter();
  boxpress(72);
  g.key(ksf);
  viewpress(1, 3, 3);   // fill the flat figure with colour 1
  ASSERT_TRUE(waitpixel(viewx(20), viewy(20), col(1)));
  // the set is not saved: the first Escape names it and stays, the second leaves
  g.key(ksescape);
  g.frames(6);
  ASSERT_TRUE(waitpixel(viewx(20), viewy(20), col(1))) << "left at the first Escape";
  g.key(ksescape);
  ASSERT_TRUE(waitpixel(20, 48, col(1))) << std::hex << pixel(20, 48);
  EXPECT_EQ(rgbat(shot, 8, 36), col(1));
  EXPECT_EQ(rgbat(shot, 31, 59), col(1));

  // entering again shows the same figure, colours and tool
  enter();
  const std::vector<uint8_t> s = g.grab();
  EXPECT_EQ(rgbat(s, 64, 32 + 25 * 6 + 10), col(0));
  EXPECT_EQ(rgbat(s, viewx(0), viewy(0)), col(1));
  EXPECT_EQ(rgbat(s, 605, 197), col(1));
  EXPECT_EQ(inverted(s, 4), 1);
  EXPECT_EQ(inverted(s, 6), 0);
  EXPECT_EQ(inverted(s, 8), 1);
  EXPECT_EQ(g.quit(), 0);
}

}  // namespace
