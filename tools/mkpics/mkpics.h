// Picture maker: draws the four default picture sets from the art sources and writes them.
#ifndef GROX_MKPICS_H
#define GROX_MKPICS_H

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

constexpr int artw = 320, arth = 200;

// One picture set being drawn: palette, named colours and 320x200 colour indices.
struct artset {
  std::array<uint8_t, 768> pal{};
  std::array<uint8_t, artw * arth> px{};
  std::map<std::string, int> names;
  int next = 1;            // next free colour index
};
extern std::array<artset, 4> sets;

// A hand-drawn pattern: rows of characters, each mapped through the legend to a colour name;
// characters without a legend entry ('.') are left undrawn.
struct pattern {
  int w = 0, h = 0;
  std::vector<std::string> rows;
  std::map<char, std::string> legend;
};
extern std::map<std::string, pattern> patterns;

[[noreturn]] void die(const std::string& why);
// Colour index of a named colour of a set; dies when the palette lacks it.
int col(int set, const std::string& name);
// Adds a colour to a set's palette under a name (no-op when the name exists); returns its index.
int addcolor(int set, const std::string& name, int r, int g, int b);
// Pixel access inside figure fig (0..95) of a set; x, y outside 0..23 are ignored.
void put(int set, int fig, int x, int y, int c);
int get(int set, int fig, int x, int y);
// Pixel access in picture coordinates.
void putpx(int set, int x, int y, int c);
// Draws a pattern into a figure at (x0, y0), mirrored left to right when flip is set.
void drawpattern(int set, int fig, int x0, int y0, const std::string& name, bool flip = false);
const pattern& pat(const std::string& name);

// Reads palettes.txt and the pattern files of the art directory.
void loadart(const std::string& dir);
// Reads one more palette file of the same form; the sets it names start from empty.
void loadpalettes(const std::string& path);

// small deterministic generator, so that every build draws the same pictures
struct lcg {
  uint32_t s;
  int next(int n) {
    s = s * 1664525u + 1013904223u;
    return int((s >> 16) % uint32_t(n));
  }
};

// One style of background set: the pieces that differ from look to look. Gold, treasure,
// sparkle, holes, shadows, the escape ladder, icons and font are drawn alike by every style
// in the colours of its own palette, with the same colour names.
struct backlook {
  const char* picture;                        // the file it is written to
  const char* palette;                        // its palette file in the art directory
  int (*wall)(int x, int y);                  // back wall: 0 face, 1 joint, 2 lit edge
  void (*empty)(int fig, int v);              // the back wall of look v
  void (*brick)(int fig, int v);              // brick, also false brick and hidden enemy
  void (*stone)(int fig, int v);
  void (*ladder)(int fig, int v);
  void (*rope)(int fig, int v);
  // relief of the playfield's frame at depth d (0 its outer edge, 23 its inner) across the
  // band, rx, ry from the middle of the piece
  double (*frame)(int d, double rx, double ry);
};
extern const backlook redbricklook, templelook, icecavelook, contrastlook;

// The back wall of a style painted into a figure, in the colours of the given roles.
void paintwall(int fig, int (*wall)(int, int), const char* face, const char* joint, const char* lit);

// Draws set 0: tiles, shadows, frame, holes, sparkle, icons and font.
void drawbackground(const backlook& look);

// Kinds of character figure: the shape, not the colours, which are the set's palette.
enum figurekind { herofigure = 1, goblinfigure, spiralfigure, mummyfigure, contrastfigure };
// Draws the animation figures of a character set (1 hero, 2 enemy, 3 hidden enemy).
void drawcharacter(int set, figurekind kind);
// Draws one standing figure of a character into a figure of another set, in that set's colours
// (the level editor's start markers).
void drawmarker(int set, int fig, int who);

// the background styles that are drawn, and the extra enemy
extern const std::array<const backlook*, 4> backlooks;

#endif
