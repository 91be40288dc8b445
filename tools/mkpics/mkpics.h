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

// Draws set 0: tiles, shadows, frame, holes, sparkle, icons and font.
void drawbackground();
// Draws the animation figures of one character set (1 hero, 2 enemy, 3 hidden enemy).
void drawcharacter(int set);
// Draws one standing figure of a character into a figure of another set, in that set's colours
// (the level editor's start markers).
void drawmarker(int set, int fig, int who);

#endif
