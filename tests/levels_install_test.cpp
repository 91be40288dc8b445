// What cmake --install puts in place for a person installing the game: the programs, the
// default library, the manual pages, the desktop entry and its icons drawn from the hero.
#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "files/files.h"
#include "support/support.h"

namespace {

struct rgba {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
};

// decodes an 8-bit RGBA PNG from f; false for anything else
bool decode(FILE* f, rgba& im) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  const bool ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGBA && png_get_bit_depth(png, info) == 8;
  if (ok) {
    im.w = int(png_get_image_width(png, info));
    im.h = int(png_get_image_height(png, info));
    im.px.resize(size_t(im.w) * im.h * 4);
    for (int y = 0; y < im.h; ++y) png_read_row(png, im.px.data() + size_t(y) * im.w * 4, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}

rgba readrgba(const std::string& path) {
  rgba im;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return im;
  if (!decode(f, im)) im = rgba{};
  std::fclose(f);
  return im;
}

// a gzip file's contents, "" when it cannot be read
std::string gunzip(const std::string& path) {
  std::string out;
  if (FILE* p = popen(("gzip -dc '" + path + "' 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(Install, PutsEverythingAPlayerNeedsInPlace) {
  const std::string prefix = maketempdir() + "/usr";
  const std::string cmd = "cmake --install '" + std::string(GROXER_BUILD_DIR) + "' --prefix '" + prefix +
                          "' >/dev/null 2>&1";
  const int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  // Debian's layout for games, under any prefix
  for (const char* f : {"games/groxer", "games/groxtool", "lib/games/groxer/vidideviri",
                        "share/games/groxer/redbrick.lbm", "share/doc/groxer/copyright",
                        "share/metainfo/org.groxer.groxer.metainfo.xml"})
    EXPECT_TRUE(fileexists(prefix + "/" + f)) << f;
  for (const char* f : {"bin", "share/groxer", "share/games/groxer/vidideviri"})
    EXPECT_FALSE(fileexists(prefix + "/" + f)) << f;
  EXPECT_EQ(readfile(prefix + "/share/games/groxer/levels.gxl"),
            readfile(std::string(GROXER_BUILD_LIB) + "/levels.gxl"));

  // the manual pages are compressed, and name the library directory of the configured prefix
  const std::string man6 = gunzip(prefix + "/share/man/man6/groxer.6.gz");
  EXPECT_EQ(man6.rfind(".TH GROXER 6", 0), 0u);
  EXPECT_EQ(man6.find('@'), std::string::npos) << "an unfilled placeholder";
  EXPECT_NE(man6.find(GROXER_INSTALL_LIB "/"), std::string::npos);
  // and the sources read as they are (man -l) show no placeholder either
  for (const char* page : {"/doc/groxer.6", "/doc/groxtool.1"}) {
    const std::string src = readfile(std::string(GROXER_SOURCE_DIR) + page);
    ASSERT_FALSE(src.empty()) << page;
    for (size_t at = src.find('@'); at != std::string::npos; at = src.find('@', at + 1)) {
      const size_t end = src.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_", at + 1);
      EXPECT_FALSE(end != std::string::npos && end > at + 1 && src[end] == '@') << page << ": " << src.substr(at, end - at + 1);
    }
  }
  const std::string man1 = gunzip(prefix + "/share/man/man1/groxtool.1.gz");
  EXPECT_EQ(man1.rfind(".TH GROXTOOL 1", 0), 0u);
  for (const char* verb : {"list", "show", "export", "import", "verify", "render", "replay"})
    EXPECT_NE(man1.find(std::string(".B groxtool ") + verb), std::string::npos) << verb;

  const std::string desktop = readfile(prefix + "/share/applications/groxer.desktop");
  for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=X Groxer\n", "\nExec=groxer\n",
                           "\nIcon=groxer\n", "\nStartupWMClass=Groxer\n", "\nCategories=Game;ArcadeGame;\n"})
    EXPECT_NE(desktop.find(line), std::string::npos) << line;

  // the icons are the hero's climbing figure of the default pictures, scaled, transparent around
  const std::string hero = std::string(GROXER_BUILD_LIB) + "/regularguy.lbm";
  ASSERT_EQ(readiff(hero.c_str()), nullptr);
  const int fig = 72, sx = 24 * (fig % 12), sy = 24 * (fig / 12);
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string path =
        prefix + "/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/groxer.png";
    const rgba im = readrgba(path);
    ASSERT_EQ(im.w, size) << path;
    ASSERT_EQ(im.h, size);
    // the largest whole zoom that fits, centred; below 24 pixels the middle at zoom 1
    const int k = std::max(1, size / 24), at = (size - 24 * k) / 2;
    int wrong = 0, opaque = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const int fx = x - at, fy = y - at;
        const bool inside = fx >= 0 && fy >= 0 && fx < 24 * k && fy < 24 * k;
        const int c = inside ? picloc[(sy + fy / k) * picw + sx + fx / k] : 0;
        const uint8_t* p = &im.px[(size_t(y) * size + x) * 4];
        if (!c) {
          wrong += p[3] != 0;
          continue;
        }
        ++opaque;
        wrong += p[3] != 255 || p[0] != colormap[3 * c] || p[1] != colormap[3 * c + 1] || p[2] != colormap[3 * c + 2];
      }
    EXPECT_EQ(wrong, 0) << path;
    EXPECT_GT(opaque, size * size / 6) << "a figure, not an empty square";
  }
}

}  // namespace
