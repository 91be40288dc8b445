// Level making by search over the game's own rules: the route finder, the difficulty measure
// made from how often agents of a few strengths win a level, and the level generator. Linked by
// groxtool, groxsolve and (for new levels on demand) the game. Every search plays the real
// rules on the world's globals, so each routine here that takes a count of cores runs its
// searches in child processes and leaves the caller's world as it was; the others (search,
// levelreach, digfree) replace the world's state of play.
#ifndef GROX_GROXGEN_H
#define GROX_GROXGEN_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "world/world.h"

// ---- the route finder ------------------------------------------------------------------

// What the search reached after one depth, for a progress line: the states made at that
// depth and the best of them (its rank, the gold it has still to take, the hero's cell).
struct searchstep {
  int depth;
  int states;
  long rank;
  int gold;
  int herocell;
};
// One beam search: level g from start value start (0..23), keeping the width best states at
// each step, giving up on a way longer than maxticks ticks. each, when given, is called after
// every depth that did not win (it costs one restore of the world a depth).
struct searchjob {
  grid g{};
  int start = 0;
  int width = 400;
  int maxticks = 30000;
  void (*each)(const searchstep& s, void* data) = nullptr;
  void* data = nullptr;
};
struct searchresult {
  bool won = false;
  int ticks = 0;                // ticks of play to the win
  int32_t total = 0;            // the score with the tally's bonuses, as the movie states it
  std::vector<uint8_t> runs;    // count, action pairs of the winning game
};
// Why a search gave no game that a movie can hold: 0 it gave one, searchnowin it found no
// win, searchtoolong its win has more runs than a movie holds.
constexpr int searchnowin = 1, searchtoolong = 2;
int searchwhy(const searchresult& r);
constexpr int solvewidth = 400;   // the route finder's own beam
// The search, in this process (the world's state of play is replaced).
void search(const searchjob& j, searchresult& r);
// Every job, in child processes, at most cores at once (1: in this process, world replaced);
// out[k] is the result of jobs[k] whatever the number of cores.
void searchall(const std::vector<searchjob>& jobs, std::vector<searchresult>& out, int cores);
// The cores of this machine the searches may use (at least 1).
int machinecores();

// Runs work(k, data) for k = 0..count-1 in child processes, at most cores at once, and gives
// back the bytes each wrote into its string, in k order; the caller's state is untouched.
// A job whose child dies goes round again, twice at most, and then yields an empty string.
void runjobs(int count, int cores, std::string (*work)(int k, void* data), void* data,
             std::vector<std::string>& out);

// Whether the hero can reach every piece of gold of g and a way out from each (the editor's
// reachwarning); false with why, the warning, when not.
bool levelreach(const grid& g, std::string& why);
// Whether every piece of gold of g can be reached from the start without digging a hole.
bool digfree(const grid& g);

// ---- the difficulty measure -------------------------------------------------------------

// Agents of three strengths (beam searches of widths 1, 4 and 16) each play the level from
// all 24 start values; wins[k] counts the starts agent k wins. The shortest win is the
// fewest ticks any agent took, or, when none won, the ticks of the winning game given.
constexpr std::array<int, 3> agentwidths = {1, 4, 16};
constexpr int agentticks = 6000;     // an agent gives up on a way longer than this
constexpr int startvalues = 24;
constexpr int agentjobsper = int(agentwidths.size()) * startvalues;   // searches per level
struct agentmeasure {
  std::array<int, 3> wins{};
  int shortest = 0;             // ticks; 0 when nobody won and no game was given
  int enemies = 0;              // enemy starts, and one for the hidden-enemy bricks
  int gold = 0;                 // gold and flashing gold
  int difficulty = 0;           // 0..100
  searchresult best;            // the shortest win an agent found (won false with none)
};
// 20 (1 - w1/24) + 25 (1 - w4/24) + 25 (1 - w16/24) + min(18, shortest / 250) + 2 enemies,
// rounded to the nearest whole number.
int agentdifficulty(const agentmeasure& m);
// The agents' figures of level g; given is the ticks of a known winning game (0: none).
// Runs 72 searches on cores cores.
void measureagents(const grid& g, int given, int cores, agentmeasure& m);
// The figures of many levels at once, their searches spread over cores cores: out[k] of gs[k]
// with given[k].
void measureall(const std::vector<grid>& gs, const std::vector<int>& given, int cores,
                std::vector<agentmeasure>& out);
// The searches of measureagents (agentjobsper of them, appended to jobs) and the figures made
// from their results, for callers that run the searches themselves.
void agentjobs(const grid& g, std::vector<searchjob>& jobs);
void measurefrom(const grid& g, int given, const searchresult* results, agentmeasure& m);
// Enemy starts, with the three hidden-enemy bricks counted as the one enemy they release.
int enemycount(const grid& g);

// ---- the level generator -------------------------------------------------------------------

constexpr int bandhalf = 10;     // a generated level's difficulty is within this of the one asked
// The themes a level may be built on, as --theme names them.
constexpr std::array<const char*, 6> themes = {"floors", "towers", "ropes", "vaults", "trapdoors", "crowds"};
int themenumber(const char* name);   // -1 when it names none
// The deterministic chance of the generator: a 32-bit xorshift with a multiply on top, the
// same numbers on every machine.
struct chance {
  uint32_t s;
  uint32_t next();
  int below(int n);   // 0..n-1
};
struct generated {
  grid g{};
  std::string name;
  std::string hint;
  searchresult movie;     // a game that wins it
  agentmeasure m;
  bool needsdig = false;  // some gold is reached only by digging
  int start = 0;          // the start value the game is played from
};
// A batch of count levels from seed, each within bandhalf of difficulty, on theme (-1: the
// seed picks one per level), none alike another or any level of library (at most half of
// their cells the same), none banded, every element used across the batch, gold that needs
// digging in about the library's share; names are unlike the taken ones and each other.
// progress, when given, is called after each level with the count done. False when the
// tries run out (why says so); out holds the levels made until then.
struct generation {
  uint32_t seed = 1;
  int difficulty = 40;
  int theme = -1;
  int count = 1;
  int cores = 1;
  std::vector<grid> library;         // levels to be unlike
  std::vector<std::string> taken;    // names not to use
  int digpermille = -1;              // levels in 1000 whose gold needs digging; -1 the library's share
  void (*progress)(int done, void* data) = nullptr;
  void* data = nullptr;
};
bool generatelevels(const generation& p, std::vector<generated>& out, std::string& why);
// One level at difficulty d from seed s, as the game asks for a new level: generatelevels
// with a count of 1 against library, on cores cores.
bool generatelevel(int d, uint32_t s, const std::vector<grid>& library, int cores, generated& out,
                   std::string& why);

// A name of our own from seed's words: "Adjective Noun", never one of taken.
std::string levelnamefor(uint32_t seed, const std::vector<std::string>& taken);

#endif
