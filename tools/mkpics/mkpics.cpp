// Picture maker: reads the art sources, draws the four picture sets and writes them as ILBM
// through the game's own writer; also packs the first level file and renders previews.
#include "mkpics.h"
#include "files/files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

// Set 0 holds the background and sets 1 to 3 the figures. Sets 0 and 2 are drawn several times in
// one run, so a picture must be used before the next palette replaces its set.
std::array<artset, 4> sets;
std::map<std::string, pattern> patterns;

// Does not return, so callers go on to use a map iterator or a stream straight after the check
// that calls it.
void die(const std::string& why) {
  std::fprintf(stderr, "mkpics: %s\n", why.c_str());
  std::exit(1);
}

// Resolves a colour name in one set's own palette; the same name may have another index in another
// set, so an index must not be carried across sets.
int col(int set, const std::string& name) {
  auto it = sets[set].names.find(name);
  if (it == sets[set].names.end()) die("set " + std::to_string(set) + " has no colour " + name);
  return it->second;
}

// A name already in the set keeps its first colour and index, and the new r, g, b are ignored.
// Otherwise it takes the next index, 253 being the highest given out.
int addcolor(int set, const std::string& name, int r, int g, int b) {
  artset& s = sets[set];
  auto it = s.names.find(name);
  if (it != s.names.end()) return it->second;
  while (s.next < 256 && s.next >= 254) s.next++;   // 254 and 255 are the editor's own
  if (s.next >= 254) die("palette of set " + std::to_string(set) + " is full");
  int i = s.next++;
  s.pal[3 * i] = uint8_t(r);
  s.pal[3 * i + 1] = uint8_t(g);
  s.pal[3 * i + 2] = uint8_t(b);
  s.names[name] = i;
  return i;
}

// Clips to the whole sheet. A negative colour leaves the pixel alone, while 0 is written and makes
// it transparent.
void putpx(int set, int x, int y, int c) {
  if (x < 0 || y < 0 || x >= artw || y >= arth || c < 0) return;
  sets[set].px[y * artw + x] = uint8_t(c);
}

// Figures lie 12 to a row in cells of 24 by 24, so figure 65 starts at x 120, y 120. Clipping to
// the cell keeps a drawing from spilling into the neighbouring figure; the looks rely on this when
// they draw blocks shifted by 24 either way.
void put(int set, int fig, int x, int y, int c) {
  if (x < 0 || y < 0 || x > 23 || y > 23) return;
  putpx(set, 24 * (fig % 12) + x, 24 * (fig / 12) + y, c);
}

// Outside the cell the answer is 0, the same as for a transparent pixel, so edge pixels can be
// compared with their neighbours without a bounds check.
int get(int set, int fig, int x, int y) {
  if (x < 0 || y < 0 || x > 23 || y > 23) return 0;
  return sets[set].px[(24 * (fig / 12) + y) * artw + 24 * (fig % 12) + x];
}

const pattern& pat(const std::string& name) {
  auto it = patterns.find(name);
  if (it == patterns.end()) die("no pattern " + name);
  return it->second;
}

// Characters without a legend entry leave the pixel as it was, so patterns can be laid over
// earlier drawing. Colour names are looked up in the target set at draw time, which lets one
// pattern appear in several palettes. Flipped, column 0 of a pattern 5 wide lands at x0 + 4.
void drawpattern(int set, int fig, int x0, int y0, const std::string& name, bool flip) {
  const pattern& p = pat(name);
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      auto it = p.legend.find(p.rows[y][x]);
      if (it == p.legend.end()) continue;
      put(set, fig, x0 + (flip ? p.w - 1 - x : x), y0 + y, col(set, it->second));
    }
}

namespace {

// Blank lines are kept so that a line's position still gives its number for error messages.
std::vector<std::string> readlines(const std::string& path) {
  std::ifstream f(path);
  if (!f) die("cannot read " + path);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

}  // namespace

// Each colour line is a name, red, green and blue, then optionally @INDEX. A "set N" line must
// come before the first colour; sets the file does not name keep their pixels and colours.
void loadpalettes(const std::string& path) {
  int set = -1, n = 0;
  for (const std::string& line : readlines(path)) {
    n++;
    if (line.empty() || line[0] == ';') continue;
    std::istringstream in(line);
    std::string name;
    in >> name;
    if (name == "set") {
      if (!(in >> set) || set < 0 || set > 3) die(path + ":" + std::to_string(n) + ": bad set");
      sets[set] = artset{};   // a set is drawn afresh in the colours of its new palette
      continue;
    }
    int r, g, b;
    if (set < 0 || !(in >> r >> g >> b) || r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
      die(path + ":" + std::to_string(n) + ": bad colour line");
    std::string at;
    if (in >> at) {
      // atoi gives 0 when no number follows the @, and the range check below then rejects it.
      // Index 0 is refused too, because it means transparent.
      int i = at.size() > 1 && at[0] == '@' ? std::atoi(at.c_str() + 1) : 0;
      if (i < 1 || i > 255) die(path + ":" + std::to_string(n) + ": bad index");
      artset& s = sets[set];
      s.pal[3 * i] = uint8_t(r);
      s.pal[3 * i + 1] = uint8_t(g);
      s.pal[3 * i + 2] = uint8_t(b);
      s.names[name] = i;
    } else {
      addcolor(set, name, r, g, b);
    }
  }
}

namespace {

// Pattern files: "legend C name" lines, then "pattern NAME W H" followed by H rows, or
// "sheet NAME COLS ROWS W H" followed by ROWS blocks of H lines, each line COLS cells of W
// characters separated by one space (blank lines between blocks); a sheet's cells become the
// patterns NAME.0, NAME.1, ... in reading order. Lines starting with ';' are comments.
void loadpatterns(const std::string& path) {
  std::vector<std::string> lines = readlines(path);
  // The legend starts empty for each file. Every pattern copies it as it stands at that point, so
  // a later legend line changes only the patterns after it.
  std::map<char, std::string> legend;
  size_t i = 0;
  auto where = [&](size_t k) { return path + ":" + std::to_string(k + 1) + ": "; };
  // Skips blank and comment lines between rows, so a row can be neither empty nor start with ';'.
  // The reference it returns stays good because lines is not changed after loading.
  auto nextrow = [&]() -> const std::string& {
    while (i < lines.size() && (lines[i].empty() || lines[i][0] == ';')) i++;
    if (i >= lines.size()) die(path + ": unexpected end");
    return lines[i++];
  };
  while (i < lines.size()) {
    const std::string line = lines[i];
    if (line.empty() || line[0] == ';') { i++; continue; }
    std::istringstream in(line);
    std::string word, name;
    in >> word;
    if (word == "legend") {
      // The character is taken by position, just after "legend ", so it may itself be a space,
      // which >> would skip.
      char c = line.size() > 7 ? line[7] : 0;
      std::istringstream rest(line.substr(8));
      rest >> name;
      if (!c || name.empty()) die(where(i) + "bad legend");
      legend[c] = name;
      i++;
    } else if (word == "pattern") {
      pattern p;
      if (!(in >> name >> p.w >> p.h) || p.w < 1 || p.h < 1 || p.w > 24 || p.h > 24)
        die(where(i) + "bad pattern header");
      i++;
      p.legend = legend;
      for (int y = 0; y < p.h; y++) {
        size_t at = i;
        const std::string& row = nextrow();
        if (int(row.size()) != p.w) die(where(at) + "row of " + name + " is not " + std::to_string(p.w) + " wide");
        p.rows.push_back(row);
      }
      patterns[name] = p;
    } else if (word == "sheet") {
      int cols, rows, w, h;
      if (!(in >> name >> cols >> rows >> w >> h) || cols < 1 || rows < 1 || w < 1 || h < 1)
        die(where(i) + "bad sheet header");
      i++;
      for (int r = 0; r < rows; r++) {
        // One text line holds a row of every cell in the block, so the cells of a block are filled
        // side by side and stored only when all h lines are read.
        std::vector<pattern> cells(cols);
        for (pattern& p : cells) { p.w = w; p.h = h; p.legend = legend; }
        for (int y = 0; y < h; y++) {
          size_t at = i;
          const std::string& row = nextrow();
          // Nine cells of width 8 need 9 * 9 - 1 = 80 characters, as no separator follows the
          // last; cell 2 then starts at character 18.
          if (int(row.size()) != cols * (w + 1) - 1) die(where(at) + "sheet row of wrong width");
          for (int c = 0; c < cols; c++) cells[c].rows.push_back(row.substr(c * (w + 1), w));
        }
        for (int c = 0; c < cols; c++) patterns[name + "." + std::to_string(r * cols + c)] = cells[c];
      }
    } else {
      die(where(i) + "unknown line");
    }
  }
}

// The row callback has no argument for the set, so this pointer must be set before writeiff is
// called.
const artset* writing = nullptr;
void rowsource(uint8_t* dst, int y) { std::memcpy(dst, writing->px.data() + y * artw, artw); }

// Entry 0 stays empty because the background's file name comes from its look.
constexpr const char* picnames[4] = {"", "regularguy.lbm", "badguy.lbm", "spiralthing.lbm"};

// ---- the first level file ----------------------------------------------------------------

// Level text: 15 lines of 24 hexadecimal cell codes (';' starts a comment line).
std::array<uint8_t, 180> readlevel(const std::string& path) {
  // Two cells share a byte, the left one in the high half: "1a" becomes 0x1a. Fifteen rows of 12
  // bytes fill the 180, and the record must start at zero because the halves are or-ed in.
  std::array<uint8_t, 180> rec{};
  int row = 0, n = 0;
  for (const std::string& line : readlines(path)) {
    n++;
    if (line.empty() || line[0] == ';') continue;
    if (row >= 15 || line.size() != 24) die(path + ":" + std::to_string(n) + ": want 15 rows of 24 cells");
    for (int c = 0; c < 24; c++) {
      char ch = line[c];
      int v = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'b' ? ch - 'a' + 10 : -1;
      if (v < 0) die(path + ":" + std::to_string(n) + ": cell code must be 0-9, a or b");
      rec[row * 12 + c / 2] |= uint8_t(c % 2 ? v : v << 4);
    }
    row++;
  }
  if (row != 15) die(path + ": want 15 rows");
  return rec;
}

// ---- previews (PPM, for looking at the art while drawing it) ------------------------------

void rgbof(int set, int c, uint8_t* rgb) {
  std::memcpy(rgb, &sets[set].pal[3 * c], 3);
}

// The four sets side by side, magnified by 3, transparency shown as a dark checkerboard.
void previewsets(const std::string& out) {
  // The sets are stacked downwards, set s starting at output row s * arth * z.
  constexpr int z = 3, W = artw * z, H = arth * z * 4;
  std::vector<uint8_t> img(W * H * 3);
  for (int s = 0; s < 4; s++)
    for (int y = 0; y < arth * z; y++)
      for (int x = 0; x < W; x++) {
        int px = x / z, py = y / z, c = sets[s].px[py * artw + px];
        uint8_t* d = &img[((s * arth * z + y) * W + x) * 3];
        if (c) rgbof(s, c, d);
        else {
          uint8_t v = ((px / 2 + py / 2) % 2) ? 70 : 50;
          d[0] = d[1] = d[2] = v;
        }
        // Magenta lines one output pixel wide mark the 12 by 8 figure cells; the limits 289 and
        // 193 let the closing lines at 288 and 192 be drawn.
        if ((px % 24 == 0 && x % z == 0 && py < 192 && px < 289) || (py % 24 == 0 && y % z == 0 && px < 288 && py < 193)) {
          d[0] = 255; d[1] = 0; d[2] = 255;
        }
      }
  FILE* f = std::fopen(out.c_str(), "wb");
  if (!f) die("cannot create " + out);
  std::fprintf(f, "P6\n%d %d\n255\n", W, H);
  std::fwrite(img.data(), 1, img.size(), f);
  std::fclose(f);
}

// A level painted the way the game paints it, with a few sprites and a line of text.
void previewscene(const std::string& levelsrc, const std::string& out) {
  std::array<uint8_t, 180> rec = readlevel(levelsrc);
  // The level sits in rows 1 to 15 and columns 2 to 25 inside a border of 15s, so looking at the
  // cell above or to the left never leaves the array.
  int g[17][28];
  for (auto& r : g) for (int& c : r) c = 15;
  for (int r = 0; r < 15; r++)
    for (int c = 0; c < 24; c++) g[r + 1][c + 2] = (rec[r * 12 + c / 2] >> (c % 2 ? 0 : 4)) & 15;
  // a dug hole, a gold and a treasure to look at
  g[13][5] = 14;
  std::vector<uint8_t> img(640 * 480 * 3, 0);
  // Figures are numbered through all sets, 96 to each: 291 is figure 3 of set 3. Colour 0 leaves
  // what is already painted, so the order of calls decides what lies on top.
  auto tile = [&](int x0, int y0, int fig) {
    int s = fig / 96, f = fig % 96;
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 24; x++) {
        int c = get(s, f, x, y);
        if (c && x0 + x >= 0 && x0 + x < 640 && y0 + y >= 0 && y0 + y < 480)
          rgbof(s, c, &img[((y0 + y) * 640 + x0 + x) * 3]);
      }
  };
  // A fixed seed gives the same variants on every run. The value 0 to 3 is taken from bits 16 and
  // 17, as the low bits of such a generator repeat quickly; each variant is one sheet row, or 12
  // figures, further on.
  uint32_t seed = 7;
  int var[17][28];
  for (auto& r : var) for (int& v : r) { seed = seed * 1103515245u + 12345u; v = (seed >> 16) & 3; }
  auto sm = [](int c) { return c == 1 || c == 2 || c == 5 || c == 10 || c == 14 ? 1 : 0; };
  for (int r = 1; r <= 15; r++)
    for (int c = 2; c <= 25; c++) {
      // Cell (1, 2) lands at x 32, y 60, and the level ends at x 607, y 419, which leaves the
      // frame pieces their places at 8 and 608, 36 and 420.
      int code = g[r][c], x = 24 * c - 16, y = 24 * r + 36;
      if (code == 1 || code == 2 || code == 5 || code == 10) continue;
      tile(x, y, 12 * var[r][c]);
      // Adds 1 for a marked cell above, 2 for above left and 4 for left, which picks one of the
      // overlays 49 to 55. Marked cells above and to the left, but not diagonally, give 5 and so
      // figure 53.
      int m = sm(g[r - 1][c]) + 2 * sm(g[r - 1][c - 1]) + 4 * sm(g[r][c - 1]);
      if (m) tile(x, y, 48 + m);
    }
  for (int r = 1; r <= 15; r++)
    for (int c = 2; c <= 25; c++) {
      int code = g[r][c], x = 24 * c - 16, y = 24 * r + 36;
      // A dug hole is painted as figure 1 in its variant with figure 68 over it.
      if (code == 14) { tile(x, y, 1 + 12 * var[r][c]); tile(x, y, 68); }
      else if (code) tile(x, y, code + 12 * var[r][c]);
    }
  for (int c = 2; c <= 25; c++) { tile(24 * c - 16, 36, 73); tile(24 * c - 16, 420, 79); }
  for (int r = 1; r <= 15; r++) { tile(8, 24 * r + 36, 75); tile(608, 24 * r + 36, 77); }
  tile(8, 36, 72); tile(608, 36, 74); tile(608, 420, 80); tile(8, 420, 78);
  // sprites: hero running, on a rope, climbing; enemies; a hole being dug; the sparkle
  tile(24 * 6 - 16, 24 * 3 + 36, 96 + 24 + 3);
  tile(24 * 9 - 16, 24 * 3 + 36, 96 + 60);
  tile(24 * 12 - 16, 24 * 9 + 36, 96 + 36 + 4);
  tile(24 * 3 - 16, 24 * 5 + 36, 96 + 72 + 2);
  tile(24 * 18 - 16, 24 * 7 + 36, 192 + 12 + 5);
  tile(24 * 20 - 16, 24 * 7 + 36, 288 + 24 + 8);
  tile(24 * 5 - 16, 24 * 12 + 36, 192 + 72 + 6);
  tile(24 * 7 - 16, 24 * 13 + 36, 1);
  tile(24 * 7 - 16, 24 * 13 + 36, 65);
  tile(24 * 8 - 16, 24 * 13 + 36, 76);
  tile(24 * 9 - 16, 24 * 13 + 36, 7);
  tile(24 * 9 - 16, 24 * 13 + 36, 59);
  const char* text = "SCORE 0012345  LEVEL 001  GOLD:3 LEFT! 0123456789 .:!?#/\\*-,<>=";
  const char* font = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.:!?#/\\*-,>< =_";
  for (int i = 0; text[i]; i++) {
    const char* p = std::strchr(font, text[i]);
    // Glyphs of 8 by 12 lie nine to a row from x 216, y 120 in set 0. '0' is at position 26, so
    // row 2, column 8, at x 280, y 144. A character not in the font string takes glyph 53.
    int gl = p ? int(p - font) : 53;
    for (int y = 0; y < 12; y++)
      for (int x = 0; x < 8; x++) {
        int c = sets[0].px[(120 + 12 * (gl / 9) + y) * artw + 216 + 8 * (gl % 9) + x];
        // There is no clipping here: from x 32 the text has room for 76 characters.
        uint8_t* d = &img[((24 + y) * 640 + 32 + 8 * i + x) * 3];
        if (c) rgbof(0, c, d); else d[0] = d[1] = d[2] = 0;
      }
  }
  FILE* f = std::fopen(out.c_str(), "wb");
  if (!f) die("cannot create " + out);
  std::fprintf(f, "P6\n640 480\n255\n");
  std::fwrite(img.data(), 1, img.size(), f);
  std::fclose(f);
}

}  // namespace

// Patterns hold colour names rather than indices, so they are loaded once and serve the palettes
// loaded later.
void loadart(const std::string& dir) {
  loadpalettes(dir + "/palettes.txt");
  for (const char* f : {"font.txt", "icons.txt", "heads.txt", "items.txt"}) loadpatterns(dir + "/" + f);
}


// The first look must stay first: drawall takes its colours from palettes.txt without loading the
// look's own palette, and hands out the figure sets right after it.
const std::array<const backlook*, 4> backlooks = {&redbricklook, &templelook, &icecavelook, &contrastlook};

namespace {

// The second enemy: a different figure in its own palette, chosen with the rc file's enemy line.
constexpr const char* mummypicture = "mummy.lbm";
constexpr const char* mummypalette = "palette-mummy.txt";
// the enemy of the high-contrast look, which F7 brings with that background
constexpr const char* contrastguypicture = "contrastguy.lbm";
constexpr const char* contrastguypalette = "palette-contrastguy.txt";

void writeset(int s, const std::string& dir, const char* name) {
  writing = &sets[s];
  std::string path = dir + "/" + name;
  // The palette is passed along with the row callback, which reads the set chosen above; any
  // result but 0 counts as failure.
  if (writeiff(path.c_str(), artw, arth, rowsource, sets[s].pal.data()) != 0) die("cannot write " + path);
  // the writer makes private files; the library's pictures are for every user to read
  if (chmod(path.c_str(), 0644) != 0) die("cannot make " + path + " readable");
}

}  // namespace

// Draws every picture set; out(set, file name) is called as each one is finished.
template <class F>
static void drawall(const std::string& art, F out) {
  // The figures are drawn before the first background is handed out, so a preview made at that
  // moment already has its sprites.
  loadart(art);
  for (int s = 1; s <= 3; s++) drawcharacter(s, figurekind(s));
  for (const backlook* look : backlooks) {
    if (look != backlooks[0]) loadpalettes(art + "/" + look->palette);
    drawbackground(*look);
    out(0, look->picture);
    if (look == backlooks[0])
      for (int s = 1; s <= 3; s++) out(s, picnames[s]);
  }
  // Set 2 is used again here, which is possible because its first figure has already been passed
  // to out.
  loadpalettes(art + "/" + mummypalette);
  drawcharacter(2, mummyfigure);
  out(2, mummypicture);
  loadpalettes(art + "/" + contrastguypalette);
  drawcharacter(2, contrastfigure);
  out(2, contrastguypicture);
}

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--preview") == 0) {
    const std::string level = argv[3], prefix = argv[4];
    drawall(argv[2], [&](int s, const char* name) {
      // Both previews read all the sets at once, so one for each new background or second figure
      // is enough.
      if (s != 0 && s != 2) return;
      // Cuts the four characters of ".lbm", turning "temple.lbm" into "temple".
      std::string stem = std::string(name).substr(0, std::strlen(name) - 4);
      previewsets(prefix + stem + "-sets.ppm");
      previewscene(level, prefix + stem + "-scene.ppm");
    });
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: mkpics ARTDIR OUTDIR        draw the picture sets into OUTDIR\n"
                 "       mkpics --preview ARTDIR LEVEL PREFIX   write PPM previews\n");
    // Wrong usage returns 2, while a failure during the work ends with 1 through die.
    return 2;
  }
  const std::string dir = argv[2];
  drawall(argv[1], [&](int s, const char* name) { writeset(s, dir, name); });
  return 0;
}
