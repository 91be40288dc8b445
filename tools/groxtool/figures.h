// Figures of a level library: how hard each level's winning game is, and how the levels differ
// from one another. groxtool's list and stats verbs print them and the library test holds them.
#ifndef GROX_FIGURES_H
#define GROX_FIGURES_H

#include <array>
#include <string>
#include <vector>

#include "world/world.h"

// What the winning game of a level takes, measured by replaying it under the rules.
struct levelfigures {
  int ticks = 0;     // ticks of play to the win
  int digs = 0;      // holes dug
  int turns = 0;     // changes from one way of moving (up, down, left, right) to another
  int close = 0;     // times an enemy comes within a cell and a half of the hero
  int gold = 0;      // gold at the start, flashing gold included
  int enemies = 0;   // enemy starts and hidden enemies
  int difficulty = 0;
};
// The difficulty of those figures: ticks / 40 + 2 digs + turns / 2 + 3 close + gold + 3 enemies.
int difficultyof(const levelfigures& f);
// Replays the stored movie of level n of the current resource file; false when the level has
// no movie that wins it without the hero being caught.
bool measurelevel(int n, levelfigures& f);

// Cells of a and b that hold the same non-empty code in the same place; either is set to the
// number of cells non-empty in a or in b.
int samecells(const grid& a, const grid& b, int& either);
// Whether samecells is more than half of either: the two levels are too much alike.
bool alike(const grid& a, const grid& b);
// Rows of g that are at least three quarters brick or stone.
int bandrows(const grid& g);
constexpr int bandlimit = 4;   // a level with this many such rows is built of horizontal bands
// Spearman's rank correlation of x and y (ties share their mean rank); 0 when either is constant.
double rankcorrelation(const std::vector<double>& x, const std::vector<double>& y);

// The difficulty of the level whose record has checksum sum, from the difficulty file beside
// the resource file or, with none there for it, beside the library; -1 when neither has it.
int knowndifficulty(uint32_t sum);
// The checksum of g's record, as the name and difficulty files key a level.
uint32_t gridsum(const grid& g);
// The difficulty of each level gs[k]: the difficulty files' where they know it, else what the
// agents find playing it on cores cores (0: every core), given[k] the ticks of a game known to
// win it (0: none).
std::vector<int> difficultiesof(const std::vector<grid>& gs, const std::vector<int>& given, int cores);
// Writes the difficulty file beside the library at path: a line for each sum with its
// difficulty. 0, or -1 (errno says why) and the old file as it was.
int writedifficulties(const char* library, const std::vector<uint32_t>& sums, const std::vector<int>& difficulty);

// The figures of every level of the current resource file and how the library as a whole
// meets the rules of a varied library in rising order.
struct levelreport {
  int level = 0;
  bool measured = false;   // it has a movie that wins it
  levelfigures f;
  int bandrows = 0;
  int likest = 0;          // the other level sharing the largest part of cells, 0 with none
  double share = 0;        // that part: same cells / cells non-empty in either
  int difficulty = 0;      // the agents' measure, 0..100: what the order is held to
  std::string name, hint;  // from the name file beside the library
  int starts = 0;          // enemy starts
  bool digforgold = false; // some gold is reached only by digging
  bool falsebrick = false, escape = false;
};
struct libraryreport {
  std::vector<levelreport> levels;
  int unmeasured = 0;              // levels without a winning movie
  int banded = 0;                  // levels built of horizontal bands
  int alikepairs = 0;              // pairs sharing more than half of their cells
  int worsta = 0, worstb = 0;      // the pair sharing the largest part
  double worstshare = 0;
  std::array<int, 16> levelswith{};  // levels holding each code
  int manyenemies = 0;             // levels with four or five enemies
  double correlation = 0;          // of level number and the agents' difficulty
  int hardesttenth = 0;            // the tenth of the library (1..10, by number) hardest on average
  std::string summary() const;     // one line: worst pair, band count, correlation
};
constexpr int tenths = 10;         // the last tenth of the levels holds the hardest levels
// Every level's figures; with agents, also its difficulty (difficultiesof) and the order
// figures, which rankorder gives once the caller has set the difficulties itself.
void measurelibrary(libraryreport& r, bool agents = true, int cores = 0);
// The correlation and the hardest tenth from the levels' difficulties.
void rankorder(libraryreport& r);
// The rules the library breaks, one line each; empty when it keeps them all.
std::vector<std::string> librarybreaks(const libraryreport& r);

// The number of enemies a hint names ("four enemies", "one enemy", "5 enemies"), or -1 when
// it names none.
int hintenemies(const std::string& hint);

// The one-line hint of a level text: its ';' comment line, without the ';' and leading blanks.
// Empty when it has none or more than one.
std::string levelhint(const std::string& text);

#endif
