// The level text format, movie text and the headless play of a record, shared by groxtool's
// verbs and the route finder. A level text is a "name:" line and 15 rows of 24 characters.
#ifndef GROX_LEVTEXT_H
#define GROX_LEVTEXT_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "edit/edit.h"   // levelbonus
#include "world/world.h"

// one character per placeable cell code 0..11, in code order
constexpr std::array<char, 12> cellchars = {'.', '#', '@', 'H', '-', '%', '^', '$', 'E', 'P', '&', '*'};
// the code of a level text character; -1 when it stands for no placeable code
int chartocell(char c);

struct leveltext {
  grid g{};              // rows 1..15, columns 2..25 filled; the border 15
  std::string name;      // the name line's text
  std::string hint;      // the first comment line's text, after its ";" (the level's hint)
};
// Reads a level text; empty string on success, else "line N: what is wrong".
std::string readleveltext(const std::string& text, leveltext& out);
// The level text of g with the given name (and the hint as a comment line before it, when
// there is one), every row ending in a newline.
std::string formatleveltext(const grid& g, const std::string& name, const std::string& hint = "");

// Action letters of the movie text: n none, u up, d down, l left, r right, L dig left, R dig right.
constexpr std::array<char, 7> actionchars = {'n', 'u', 'd', 'l', 'r', 'L', 'R'};
struct movietext {
  int32_t score = 0;           // the best score the game earned
  std::string holder;          // at most 16 bytes
  int start = 0;               // randcount at the start, 0..23
  std::vector<uint8_t> runs;   // count, action pairs as stored
};
std::string readmovietext(const std::string& text, movietext& out);
std::string formatmovietext(const movietext& m);
// The stored movie record of m (21-byte head, then the runs).
std::vector<uint8_t> movierecord(const movietext& m);

// What a headless play of a record came to.
struct playresult {
  bool won = false;
  bool caught = false;   // the hero was caught on the way (a recorded game never is)
  int ticks = 0;         // ticks on which play advanced
  int32_t score = 0;     // at the win, before the end-of-level bonuses
  int time1 = 0;         // bonus clock at the end
  int flags = 0;         // playflags
  int32_t total() const; // score with the bonuses the tally adds
};
// Plays level n of the current resource file with its stored movie, frame by frame as the
// game's loop does (movement, holes, bonus clock); false when level or movie is missing.
// eachtick, when given, is called with data after every tick on which play advanced.
bool playstored(int n, playresult& r, void (*eachtick)(void*) = nullptr, void* data = nullptr);
// One frame of play with action a given directly (the route finder's step).
void playframe(int a);

// A text file read whole, at most maxtextfile bytes: the text, and why empty; else why says
// what is wrong (the system's reason, or that it is too large) and the text is empty.
constexpr int maxtextfile = 1024 * 1024;
std::string readwholefile(const char* path, std::string& why);
// s with control bytes (and the backslash) written as \xNN (and \\), fit to print.
std::string printable(const std::string& s);

#endif
