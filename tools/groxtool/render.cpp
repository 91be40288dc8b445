// groxtool render and figure: pictures of a level, or of one figure, as PNG files (libpng).
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "core/grox.h"
#include "tools/groxtool/groxtool.h"
#include "tools/groxtool/levtext.h"

namespace {

constexpr std::array<const char*, 4> setfiles = {"redbrick.lbm", "regularguy.lbm", "badguy.lbm", "spiralthing.lbm"};

// whether this groxtool is the one in the build tree (whose library is the build's own)
bool inbuildtree() {
  std::array<char, 4096> exe{};
  const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
  if (n <= 0) return false;
  std::string tree = GROXER_BUILD_LIB;
  tree.resize(tree.size() - std::strlen("/share/groxer"));
  return std::string(exe.data(), size_t(n)).rfind(tree + "/", 0) == 0;
}

// the picture set's file: the user's own copy first, as the game reads it, then the library
std::string findpicture(int set) {
  std::vector<std::string> dirs;
  if (const char* home = std::getenv("HOME"); home && *home) dirs.push_back(std::string(home) + "/.groxer");
  if (const char* lib = std::getenv("GROXER_LIB"); lib && *lib) dirs.push_back(lib);
  if (inbuildtree()) dirs.push_back(GROXER_BUILD_LIB);
  dirs.push_back(GROXER_INSTALL_LIB);
  for (const std::string& d : dirs) {
    const std::string p = d + "/" + setfiles[set];
    if (FILE* f = std::fopen(p.c_str(), "rb")) {
      std::fclose(f);
      return p;
    }
  }
  return "";
}

// An indexed canvas in the colours of one picture set.
struct canvas {
  int w, h;
  std::vector<uint8_t> px;
  std::array<uint8_t, 768> pal{};
};

// draws figure fig of the picture in picloc at (x, y); colour 0 is transparent, as in the game
void drawfigure(canvas& c, int x, int y, int fig, int scale = 1) {
  const int sx = 24 * (fig % 12), sy = 24 * (fig / 12);
  for (int v = 0; v < 24 * scale; ++v)
    for (int u = 0; u < 24 * scale; ++u) {
      const uint8_t p = picloc[(sy + v / scale) * picw + sx + u / scale];
      if (p && x + u < c.w && y + v < c.h) c.px[(y + v) * c.w + x + u] = p;
    }
}

bool writepng(const char* path, const canvas& c, bool alpha) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(f);
    std::remove(path);
    return false;
  }
  png_init_io(png, f);
  const int chans = alpha ? 4 : 3;
  png_set_IHDR(png, info, c.w, c.h, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(c.w) * chans);
  for (int y = 0; y < c.h; ++y) {
    for (int x = 0; x < c.w; ++x) {
      const uint8_t p = c.px[y * c.w + x];
      for (int k = 0; k < 3; ++k) row[x * chans + k] = c.pal[3 * p + k];
      if (alpha) row[x * chans + 3] = p ? 255 : 0;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

bool loadset(const char* verbname, int set, const char* given) {
  const std::string path = given ? std::string(given) : findpicture(set);
  if (path.empty()) {
    std::fprintf(stderr, "groxtool %s: no picture %s found; name one with --pictures FILE\n", verbname, setfiles[set]);
    return false;
  }
  if (const char* err = readiff(path.c_str())) {
    std::fprintf(stderr, "groxtool %s: %s:%s\n", verbname, path.c_str(), err);
    return false;
  }
  return true;
}

}  // namespace

// The playfield and its frame, painted as the game paints a level (look variants, shadows,
// tiles, frame), from x 8 and y 36 of the game window.
constexpr int renderx = 8, rendery = 36, renderw = 624, renderh = 408;

int renderverb(int argc, char** argv) {
  const char* levels = nullptr;
  const char* pictures = nullptr;
  std::vector<const char*> words;
  for (int i = 0; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--levels") && i + 1 < argc) levels = argv[++i];
    else if (!std::strcmp(argv[i], "--pictures") && i + 1 < argc) pictures = argv[++i];
    else if (argv[i][0] == '-' && argv[i][1]) words.push_back(nullptr);
    else words.push_back(argv[i]);
  }
  if (words.size() != 2 || !words[0] || !words[1]) {
    std::fprintf(stderr, "usage: groxtool render N OUT.png [--levels FILE] [--pictures FILE]\n");
    return exitusage;
  }
  const int n = parselevel(words[0]);
  if (n < 0 || n > maxresources / 2) {
    std::fprintf(stderr, "groxtool render: \"%s\" is not a level number 0 to %d\n", words[0], maxresources / 2);
    return exitusage;
  }
  corereset();
  worldreset();
  maketables();
  if (n != 0 && !useresourcefile(levels)) return exitfail;
  if (!loadlevel(n)) {
    std::fprintf(stderr, "groxtool render: %s holds no level %d\n", resourcename.data(), n);
    return exitfail;
  }
  if (!loadset("render", 0, pictures)) return exitfail;
  canvas c{renderw, renderh, std::vector<uint8_t>(size_t(renderw) * renderh, 0), colormap};
  auto at = [&](int i, int fig) { drawfigure(c, 24 * (i % gridw) - 16 - renderx, 24 * (i / gridw) + 36 - rendery, fig); };
  auto walls = [](uint8_t v) { return v == cbrick || v == cstone || v == cfalse || v == chidden; };
  for (int r = 1; r <= 15; ++r)
    for (int col = 2; col <= 25; ++col) {
      const int i = gridw * r + col;
      if (walls(levelbuff[i])) continue;
      at(i, 12 * randoms[i]);
      const int m = smap[levelbuff[i - gridw]] + 2 * smap[levelbuff[i - gridw - 1]] + 4 * smap[levelbuff[i - 1]];
      if (m) at(i, 48 + m);
    }
  for (int r = 1; r <= 15; ++r)
    for (int col = 2; col <= 25; ++col) {
      const int i = gridw * r + col;
      if (levelbuff[i]) at(i, levelbuff[i] + 12 * randoms[i]);
    }
  for (int col = 2; col <= 25; ++col) {
    drawfigure(c, 24 * col - 16 - renderx, 0, 73);
    drawfigure(c, 24 * col - 16 - renderx, 420 - rendery, 79);
  }
  for (int r = 1; r <= 15; ++r) {
    drawfigure(c, 0, 24 * r, 75);
    drawfigure(c, 608 - renderx, 24 * r, 77);
  }
  drawfigure(c, 0, 0, 72);
  drawfigure(c, 608 - renderx, 0, 74);
  drawfigure(c, 608 - renderx, 420 - rendery, 80);
  drawfigure(c, 0, 420 - rendery, 78);
  if (!writepng(words[1], c, false)) {
    std::fprintf(stderr, "groxtool render: cannot write %s\n", words[1]);
    return exitfail;
  }
  return 0;
}

int figureverb(int argc, char** argv) {
  const char* pictures = nullptr;
  int scale = 1;
  std::vector<const char*> words;
  for (int i = 0; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--pictures") && i + 1 < argc) pictures = argv[++i];
    else if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) scale = std::atoi(argv[++i]);
    else words.push_back(argv[i]);
  }
  const int set = words.size() == 3 ? parselevel(words[0]) : -1;
  const int fig = words.size() == 3 ? parselevel(words[1]) : -1;
  if (set < 0 || set > 3 || fig < 0 || fig > 95 || scale < 1 || scale > 16) {
    std::fprintf(stderr, "usage: groxtool figure SET(0-3) FIGURE(0-95) OUT.png [--scale 1-16] [--pictures FILE]\n");
    return exitusage;
  }
  filesreset();
  if (!loadset("figure", set, pictures)) return exitfail;
  canvas c{24 * scale, 24 * scale, std::vector<uint8_t>(size_t(576) * scale * scale, 0), colormap};
  drawfigure(c, 0, 0, fig, scale);
  if (!writepng(words[2], c, true)) {
    std::fprintf(stderr, "groxtool figure: cannot write %s\n", words[2]);
    return exitfail;
  }
  return 0;
}
