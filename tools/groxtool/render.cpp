// groxtool render and figure: pictures of a level, or of one figure, as PNG files (libpng).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unistd.h>
#include <string>
#include <vector>

#include "core/grox.h"
#include "tools/groxtool/groxtool.h"
#include "tools/groxtool/levtext.h"
#include "x/x.h"

namespace {

constexpr std::array<const char*, 4> setfiles = {"redbrick.lbm", "regularguy.lbm", "badguy.lbm", "spiralthing.lbm"};

// the picture set's file: the user's own copy first, as the game reads it, then the library;
// like the game, a local directory that another user could have filled is not read (why says so)
std::string findpicture(int set, const char*& why) {
  std::vector<std::string> dirs;
  why = nullptr;
  if (const char* home = std::getenv("HOME"); home && *home) {
    dirs.push_back(std::string(home) + "/.groxer");
    if ((why = untrusted(dirs.back().c_str()))) return "";
  }
  findlib();
  dirs.push_back(libname.data());
  for (const std::string& d : dirs) {
    const std::string p = d + "/" + setfiles[set];
    const int fd = openregular(p.c_str());
    if (fd >= 0) {
      close(fd);
      return p;
    }
    if (fd != openmissing) return p;   // the reader names what is wrong with it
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
      if (p && x + u >= 0 && y + v >= 0 && x + u < c.w && y + v < c.h) c.px[(y + v) * c.w + x + u] = p;
    }
}

// writes a PNG picture of w by h pixels, chans 3 (RGB) or 4 (RGBA), whose rows fill gives
bool writepngrows(const char* path, int w, int h, int chans, const std::function<void(int, uint8_t*)>& fill) {
  auto row = [](uint8_t* dst, int y, void* ctx) { (*static_cast<const std::function<void(int, uint8_t*)>*>(ctx))(y, dst); };
  return writepng(path, w, h, chans, row, const_cast<std::function<void(int, uint8_t*)>*>(&fill), 0666) == 0;
}

bool writepng(const char* path, const canvas& c, bool alpha) {
  const int chans = alpha ? 4 : 3;
  return writepngrows(path, c.w, c.h, chans, [&](int y, uint8_t* row) {
    for (int x = 0; x < c.w; ++x) {
      const uint8_t p = c.px[y * c.w + x];
      for (int k = 0; k < 3; ++k) row[x * chans + k] = c.pal[3 * p + k];
      if (alpha) row[x * chans + 3] = p ? 255 : 0;
    }
  });
}

bool loadset(const char* verbname, int set, const char* given) {
  const char* why = nullptr;
  const std::string path = given ? std::string(given) : findpicture(set, why);
  if (why) {
    std::fprintf(stderr, "groxtool %s: %s\n", verbname, why);
    return false;
  }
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

// The playfield and its frame, painted as the game paints a level (look variants, shadows,
// tiles, frame), from x 8 and y 36 of the game window.
constexpr int renderx = 8, rendery = 36, renderw = 624, renderh = 408;

// Paints levelbuff and its frame into c (renderw by renderh) as the game paints a level.
void paintlevelon(canvas& c) {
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
}

// The contact sheet: every level of the library, a third of its size, in rows of ten, each
// under its number in the game's font.
constexpr int sheetcolumns = 10, sheetshrink = 3, sheetgap = 8, sheetlabel = 16;
constexpr int thumbw = 576 / sheetshrink, thumbh = 360 / sheetshrink;

int rendersheet(const char* out, const char* pictures) {
  int count = 0;
  while (count < maxresources / 2 && loadlevel(count + 1)) ++count;
  if (!count) {
    std::fprintf(stderr, "groxtool render: %s holds no levels\n", resourcename.data());
    return exitfail;
  }
  if (!loadset("render", 0, pictures)) return exitfail;
  fontinit();
  const int rows = (count + sheetcolumns - 1) / sheetcolumns;
  const int cellw = thumbw + sheetgap, cellh = sheetlabel + thumbh + sheetgap;
  const int w = sheetgap + sheetcolumns * cellw, h = sheetgap + rows * cellh;
  std::vector<uint8_t> rgb(size_t(w) * h * 3, 0);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = colormap[i % 3];  // the picture's colour 0
  canvas c{renderw, renderh, std::vector<uint8_t>(size_t(renderw) * renderh, 0), colormap};
  for (int n = 1; n <= count; ++n) {
    loadlevel(n);
    std::fill(c.px.begin(), c.px.end(), 0);
    paintlevelon(c);
    const int ox = sheetgap + (n - 1) % sheetcolumns * cellw, oy = sheetgap + (n - 1) / sheetcolumns * cellh;
    const std::string label = std::to_string(n);
    for (size_t k = 0; k < label.size(); ++k) {
      const int g = fmap[uint8_t(label[k])];
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 8; ++x) {
          const uint8_t p = picloc[(120 + 12 * (g / 9) + y) * picw + 216 + 8 * (g % 9) + x];
          uint8_t* d = &rgb[(size_t(oy + y) * w + ox + 8 * k + x) * 3];
          for (int j = 0; j < 3; ++j) d[j] = colormap[3 * p + j];
        }
    }
    // each thumbnail pixel is the mean of a square of the playfield (which starts 24 in)
    for (int y = 0; y < thumbh; ++y)
      for (int x = 0; x < thumbw; ++x) {
        std::array<int, 3> sum{};
        for (int v = 0; v < sheetshrink; ++v)
          for (int u = 0; u < sheetshrink; ++u) {
            const uint8_t p = c.px[(24 + sheetshrink * y + v) * renderw + 24 + sheetshrink * x + u];
            for (int j = 0; j < 3; ++j) sum[j] += colormap[3 * p + j];
          }
        uint8_t* d = &rgb[(size_t(oy + sheetlabel + y) * w + ox + x) * 3];
        for (int j = 0; j < 3; ++j) d[j] = uint8_t(sum[j] / (sheetshrink * sheetshrink));
      }
  }
  // the report keeps off standard output when the picture itself may be going there
  FILE* report = outinplace(out) ? stderr : stdout;
  if (!writepngrows(out, w, h, 3, [&](int y, uint8_t* row) { std::copy_n(&rgb[size_t(y) * w * 3], w * 3, row); }))
    return cannotwrite("render", out);
  std::fprintf(report, "%d levels drawn into %s\n", count, out);
  return 0;
}

}  // namespace

int renderverb(int argc, char** argv) {
  const char* levels = nullptr;
  const char* pictures = nullptr;
  const char* sheet = nullptr;
  std::vector<const char*> words;
  for (int i = 0; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--levels") && i + 1 < argc) levels = argv[++i];
    else if (!std::strcmp(argv[i], "--pictures") && i + 1 < argc) pictures = argv[++i];
    else if (!std::strcmp(argv[i], "--sheet") && i + 1 < argc) sheet = argv[++i];
    else if (argv[i][0] == '-' && argv[i][1]) words.push_back(nullptr);
    else words.push_back(argv[i]);
  }
  if (sheet && words.empty()) {
    corereset();
    worldreset();
    maketables();
    return useresourcefile(levels) ? rendersheet(sheet, pictures) : exitfail;
  }
  if (words.size() != 2 || !words[0] || !words[1] || sheet) {
    std::fprintf(stderr, "usage: groxtool render N OUT.png [--levels FILE] [--pictures FILE]\n"
                         "       groxtool render --sheet OUT.png [--levels FILE] [--pictures FILE]\n");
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
  if (!uselevel("render", levels, n)) return exitfail;
  if (!loadset("render", 0, pictures)) return exitfail;
  canvas c{renderw, renderh, std::vector<uint8_t>(size_t(renderw) * renderh, 0), colormap};
  paintlevelon(c);
  if (!writepng(words[1], c, false)) return cannotwrite("render", words[1]);
  return 0;
}

namespace {

// an option's whole number of at least 1, else -1
int given(const char* text) {
  const int n = parselevel(text);
  return n > 0 ? n : -1;
}

}  // namespace

int figureverb(int argc, char** argv) {
  const char* pictures = nullptr;
  int scale = 0, size = 0;
  std::vector<const char*> words;
  for (int i = 0; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--pictures") && i + 1 < argc) pictures = argv[++i];
    // a value that is no whole number, or 0, fails the range check below rather than read as unset
    else if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) scale = given(argv[++i]);
    else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) size = given(argv[++i]);
    else words.push_back(argv[i]);
  }
  // a square picture of a given size: the largest whole zoom that fits, centred (below 24
  // pixels the middle of the figure at zoom 1), never a blurred scaling
  if (size && !scale) scale = std::max(1, size / 24);
  if (!scale) scale = 1;
  if (!size) size = 24 * scale;
  const int set = words.size() == 3 ? parselevel(words[0]) : -1;
  const int fig = words.size() == 3 ? parselevel(words[1]) : -1;
  if (set < 0 || set > 3 || fig < 0 || fig > 95 || scale < 1 || scale > 16 || size < 8 || size > 512) {
    std::fprintf(stderr, "usage: groxtool figure SET(0-3) FIGURE(0-95) OUT.png [--scale 1-16] [--size 8-512]"
                         " [--pictures FILE]\n");
    return exitusage;
  }
  filesreset();
  if (!loadset("figure", set, pictures)) return exitfail;
  canvas c{size, size, std::vector<uint8_t>(size_t(size) * size, 0), colormap};
  drawfigure(c, (size - 24 * scale) / 2, (size - 24 * scale) / 2, fig, scale);
  if (!writepng(words[2], c, true)) return cannotwrite("figure", words[2]);
  return 0;
}
