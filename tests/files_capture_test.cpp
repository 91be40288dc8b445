// Screen captures: the writer on frames of its own, and the frame read back from a private
// Xvfb; saving the edited picture set.
#include "core/grox.h"
#include "files/files.h"
#include "support/support.h"
#include "x/x.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

uint32_t be32at(const std::string& b, size_t o) {
  return uint32_t(uint8_t(b[o])) << 24 | uint32_t(uint8_t(b[o + 1])) << 16 |
         uint32_t(uint8_t(b[o + 2])) << 8 | uint8_t(b[o + 3]);
}

// A plain ILBM decoder of its own, to check the file as any reader would see it: the whole
// picture as RGB through its palette. Empty when the file is not a picture of w x h.
bytes decodergb(const std::string& f, int w, int h) {
  if (f.size() < 12 || f.compare(0, 4, "FORM") || f.compare(8, 4, "ILBM")) return {};
  std::string cmap, body;
  int fw = 0, fh = 0, planes = 0;
  for (size_t at = 12; at + 8 <= f.size();) {
    const std::string id = f.substr(at, 4);
    const uint32_t len = be32at(f, at + 4);
    const std::string data = f.substr(at + 8, len);
    if (id == "BMHD") {
      fw = uint8_t(data[0]) << 8 | uint8_t(data[1]);
      fh = uint8_t(data[2]) << 8 | uint8_t(data[3]);
      planes = uint8_t(data[8]);
    }
    if (id == "CMAP") cmap = data;
    if (id == "BODY") body = data;
    at += 8 + len + (len & 1);
  }
  if (fw != w || fh != h || planes != 8 || cmap.size() != 768) return {};
  bytes rgb(size_t(3 * w * h));
  const int bpr = (w + 7) / 8;
  size_t in = 0;
  std::vector<uint8_t> row(size_t(bpr * 8));
  for (int y = 0; y < h; ++y) {
    for (int p = 0; p < 8; ++p) {
      int out = 0;
      while (out < bpr && in < body.size()) {
        const int c = int8_t(body[in++]);
        if (c >= 0) for (int i = 0; i <= c; ++i) row[size_t(p * bpr + out++)] = uint8_t(body[in++]);
        else if (c != -128) {
          const uint8_t v = uint8_t(body[in++]);
          for (int i = 0; i < 1 - c; ++i) row[size_t(p * bpr + out++)] = v;
        }
      }
    }
    for (int x = 0; x < w; ++x) {
      int idx = 0;
      for (int p = 0; p < 8; ++p) idx |= (row[size_t(p * bpr + x / 8)] >> (7 - x % 8) & 1) << p;
      for (int c = 0; c < 3; ++c) rgb[size_t(3 * (y * w + x) + c)] = uint8_t(cmap[size_t(3 * idx + c)]);
    }
  }
  return rgb;
}

// The whole picture of a PNG file as RGB, through libpng; empty when it is not a w x h PNG.
bytes decodepng(const std::string& path, int w, int h) {
  png_image im{};
  im.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&im, path.c_str())) return {};
  if (int(im.width) != w || int(im.height) != h) {
    png_image_free(&im);
    return {};
  }
  im.format = PNG_FORMAT_RGB;
  bytes rgb(PNG_IMAGE_SIZE(im));
  if (!png_image_finish_read(&im, nullptr, rgb.data(), 0, nullptr)) return {};
  return rgb;
}

// Before any display is open (each case runs in a process of its own): no frame, no file.
TEST(capturescreen, nothingwithoutadisplay) {
  const std::string dir = maketempdir();
  char buf[4096];
  const std::string olddir = getcwd(buf, sizeof buf);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  capturescreen();
  EXPECT_TRUE(listdir(dir).empty());
  ASSERT_EQ(chdir(olddir.c_str()), 0);
}

class capture : public ::testing::Test {
 protected:
  std::string dir, olddir;
  static void SetUpTestSuite() {
    startxvfb();
    openxtest();
    colormapon();
  }
  void SetUp() override {
    filesreset();
    dir = maketempdir();
    char buf[4096];
    olddir = getcwd(buf, sizeof buf);
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(olddir.c_str()), 0); }

  // squares of n colours (n <= 256 per palette load), shifted by seed
  static void paint(int n, int seed) {
    std::array<uint8_t, 768> pal{};
    for (int i = 0; i < 256; ++i) {
      pal[size_t(3 * i)] = uint8_t(i * 3 + seed);
      pal[size_t(3 * i + 1)] = uint8_t(255 - i);
      pal[size_t(3 * i + 2)] = uint8_t(i * 7 + 2 * seed);
    }
    palette(pal.data());
    for (int i = 0; i < n; ++i) drawfillrect(40 * (i % 16), 24 * (i / 16) + (seed ? 240 : 0), 20, i);
  }
};

TEST_F(capture, filesshowtheframe) {
  clear();
  paint(60, 0);
  xsync();
  std::vector<uint8_t> frame(size_t(3 * winw * winh));
  ASSERT_EQ(readframe(frame.data()), 1);

  capturescreen();
  const std::string first = readfile(dir + "/CAP000.lbm");
  EXPECT_EQ(decodergb(first, winw, winh), frame);
  EXPECT_EQ(filemode(dir + "/CAP000.lbm"), 0600);
  EXPECT_EQ(decodepng(dir + "/CAP000.png", winw, winh), frame);
  EXPECT_EQ(filemode(dir + "/CAP000.png"), 0600);

  // the next free name; an existing file or link is never written through
  writefile(dir + "/outside", "keep");
  ASSERT_EQ(symlink((dir + "/outside").c_str(), (dir + "/CAP001.lbm").c_str()), 0);
  ASSERT_EQ(symlink((dir + "/nowhere").c_str(), (dir + "/CAP002.lbm").c_str()), 0);
  capturescreen();
  EXPECT_EQ(readfile(dir + "/outside"), "keep");
  EXPECT_FALSE(fileexists(dir + "/nowhere"));
  EXPECT_EQ(decodergb(readfile(dir + "/CAP003.lbm"), winw, winh), frame);
  EXPECT_EQ(decodepng(dir + "/CAP003.png", winw, winh), frame);
  EXPECT_EQ(readfile(dir + "/CAP000.lbm"), first);
  // a number counts as taken when either of its names is: both pictures share the next one
  writefile(dir + "/CAP004.png", "mine");
  capturescreen();
  EXPECT_EQ(readfile(dir + "/CAP004.png"), "mine");
  EXPECT_FALSE(fileexists(dir + "/CAP004.lbm"));
  EXPECT_EQ(decodergb(readfile(dir + "/CAP005.lbm"), winw, winh), frame);
  EXPECT_EQ(decodepng(dir + "/CAP005.png", winw, winh), frame);
  EXPECT_EQ(listdir(dir).size(), 10u);   // 000, 003, 005 twice, the two links, outside, 004.png
}

TEST_F(capture, morethan256colours) {
  clear();
  paint(200, 0);
  paint(200, 1);   // another 200 colours below the first
  xsync();
  std::vector<uint8_t> frame(size_t(3 * winw * winh));
  ASSERT_EQ(readframe(frame.data()), 1);
  writecapture(frame.data());
  const bytes got = decodergb(readfile(dir + "/CAP000.lbm"), winw, winh);
  ASSERT_EQ(got.size(), frame.size());
  const std::string file = readfile(dir + "/CAP000.lbm");
  const std::string cmap = file.substr(48, 768);
  auto dist = [](const uint8_t* a, const uint8_t* b) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d += (a[c] - b[c]) * (a[c] - b[c]);
    return d;
  };
  int exact = 0, near = 0, worse = 0;
  for (size_t i = 0; i < frame.size(); i += 3) {
    if (!memcmp(&got[i], &frame[i], 3)) { ++exact; continue; }
    int best = 1 << 30;
    for (int k = 0; k < 256; ++k) best = std::min(best, dist(&frame[i], reinterpret_cast<const uint8_t*>(&cmap[size_t(3 * k)])));
    if (dist(&frame[i], &got[i]) == best) ++near; else ++worse;
  }
  EXPECT_EQ(worse, 0);
  EXPECT_GT(near, 0);
  EXPECT_GT(exact, near);
  // the PNG holds every colour as shown
  EXPECT_EQ(decodepng(dir + "/CAP000.png", winw, winh), frame);
}

// The writer alone, on a frame of its own with no display: stripes of 256 distinct colours.
// The ILBM's palette lists them in order of first appearance; both files show the frame.
TEST(writecapture, writesthegivenframe) {
  const std::string dir = maketempdir();
  char buf[4096];
  const std::string olddir = getcwd(buf, sizeof buf);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  bytes frame(size_t(3 * capw * caph));
  auto colourof = [](int i, int c) { return uint8_t(c == 0 ? i : c == 1 ? 255 - i : (i * 37) & 0xFF); };
  for (int y = 0; y < caph; ++y)
    for (int x = 0; x < capw; ++x)
      for (int c = 0; c < 3; ++c) frame[size_t(3 * (y * capw + x) + c)] = colourof((x / 2 + y) % 256, c);
  writecapture(frame.data());
  const std::string lbm = readfile(dir + "/CAP000.lbm");
  EXPECT_EQ(decodergb(lbm, capw, caph), frame);
  EXPECT_EQ(decodepng(dir + "/CAP000.png", capw, caph), frame);
  ASSERT_GE(lbm.size(), 48u + 768u);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(uint8_t(lbm[size_t(48 + 3 * i + c)]), colourof(i, c)) << i;
  writecapture(frame.data());   // the next number
  EXPECT_EQ(readfile(dir + "/CAP001.lbm"), lbm);
  EXPECT_EQ(listdir(dir).size(), 4u);
  ASSERT_EQ(chdir(olddir.c_str()), 0);
}

// A fresh home with an empty .groxer and a library directory beside it, the files module
// pointed at both; "" when they cannot be made.
std::string freshhome() {
  filesreset();
  const std::string home = maketempdir();
  snprintf(localname.data(), localname.size(), "%s", home.c_str());
  snprintf(localdirname.data(), localdirname.size(), ".groxer");
  snprintf(libname.data(), libname.size(), "%s/lib", home.c_str());
  if (mkdir((home + "/.groxer").c_str(), 0700) != 0 || mkdir((home + "/lib").c_str(), 0700) != 0) return "";
  return home;
}

TEST(savegfx, writesthelocalcopy) {
  const std::string home = freshhome();
  ASSERT_FALSE(home.empty());
  writefile(home + "/lib/hero.lbm", "library copy");
  snprintf(gfxname1.data(), 256, "hero.lbm");
  std::vector<uint8_t> pixels(picsize);
  for (int i = 0; i < picsize; ++i) pixels[size_t(i)] = uint8_t(i % 251);
  gfxsets[1].pixels = pixels.data();
  for (size_t i = 0; i < 768; ++i) gfxsets[1].pal[i] = uint8_t(i / 3);
  for (int set : {-1, 4}) EXPECT_EQ(savegfx(set), 1) << set;   // no such set: nothing written
  EXPECT_TRUE(listdir(home + "/.groxer").empty());
  ASSERT_EQ(savegfx(1), 0);
  ASSERT_EQ(doiff("hero.lbm"), nullptr);   // the local copy now hides the library's
  EXPECT_EQ(memcmp(picloc, pixels.data(), picsize), 0);
  EXPECT_EQ(colormap, gfxsets[1].pal);
  EXPECT_EQ(readfile(home + "/lib/hero.lbm"), "library copy");
  EXPECT_EQ(filemode(home + "/.groxer/hero.lbm"), 0600);
  gfxsets[1].pixels = nullptr;
}

// A set counts as unsaved while its pixels or palette differ from what was last loaded into it
// or saved from it; a failed save leaves it unsaved. Only that set's bit is set.
TEST(savegfx, unsavedsetsfollowloadsandsaves) {
  const std::string home = freshhome();
  ASSERT_FALSE(home.empty());
  std::vector<uint8_t> pixels(picsize, 7);
  gfxsets[2].pixels = pixels.data();
  gfxsets[2].pal.fill(9);
  snprintf(gfxname2.data(), 256, "enemy.lbm");
  ASSERT_EQ(savegfx(2), 0);
  EXPECT_EQ(unsavedsets(), 0);
  pixels[1000] = 8;
  EXPECT_EQ(unsavedsets(), 1 << 2);
  pixels[1000] = 7;   // drawn back as it was: nothing to lose
  EXPECT_EQ(unsavedsets(), 0);
  gfxsets[2].pal[5] = 1;
  EXPECT_EQ(unsavedsets(), 1 << 2);
  ASSERT_EQ(mkdir((home + "/.groxer/lost.lbm").c_str(), 0700), 0);   // a save that cannot land
  snprintf(gfxname2.data(), 256, "lost.lbm");
  EXPECT_NE(savegfx(2), 0);
  EXPECT_EQ(unsavedsets(), 1 << 2);
  snprintf(gfxname2.data(), 256, "enemy.lbm");
  ASSERT_EQ(savegfx(2), 0);
  EXPECT_EQ(unsavedsets(), 0);
  pixels[0] = 3;
  ASSERT_EQ(getgfx(2), nullptr);   // loading the saved file again takes the edit back
  EXPECT_EQ(pixels[0], 7);
  EXPECT_EQ(unsavedsets(), 0);
  gfxsets[2].pixels = nullptr;
  filesreset();
}

}  // namespace

namespace {

// The real game on a first start: the three setting-up messages, then a capture of the
// still menu screen that decodes to exactly what the window shows.
TEST(game, firststartandcapture) {
  startxvfb();
  gamerun g;
  ASSERT_TRUE(g.start());
  const std::string local = g.home + "/.groxer";
  EXPECT_EQ(g.out().rfind("No " + local + "/!!! Setting one up...\nNo " + local +
                              "/levels.gxl, setting one up...\nTrying to copy ", 0), 0u)
      << g.out();
  EXPECT_NE(g.out().find("...copied.\nNo " + local + "/groxrc, setting one up...\n"),
            std::string::npos) << g.out();
  EXPECT_EQ(filemode(local), 0700);
  EXPECT_EQ(filemode(local + "/levels.gxl"), 0600);
  EXPECT_TRUE(fileexists(local + "/groxrc"));

  g.key(ksspace);   // the menu: nothing moves there
  g.frames(10);
  g.key(ksprint);
  g.frames(10);
  const std::vector<uint8_t> shown = g.grab();
  const std::string cap = readfile(g.cwd + "/CAP000.lbm");
  ASSERT_FALSE(cap.empty());
  EXPECT_EQ(decodergb(cap, winw, winh), shown);
  EXPECT_EQ(decodepng(g.cwd + "/CAP000.png", winw, winh), shown);   // the same pixels in both
  EXPECT_EQ(g.quit(), 0) << g.out() << g.err();
}

}  // namespace
