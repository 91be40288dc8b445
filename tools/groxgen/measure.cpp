// The difficulty a player meets: how often agents of three strengths win the level from each
// start value, how long the shortest win takes, and how many enemies there are to meet.
#include <algorithm>

#include "tools/groxgen/groxgen.h"

int enemycount(const grid& g) {
  int enemies = 0;
  bool hidden = false;
  for (int i = 0; i < gridsize; ++i) {
    enemies += g[i] == cenemy;
    hidden |= g[i] == chidden;
  }
  return enemies + hidden;
}

int agentdifficulty(const agentmeasure& m) {
  // in tenths, so that the rounding is done once, in integers, the same everywhere
  constexpr std::array<int, 3> weight = {200, 250, 250};
  int tenths = 0;
  for (size_t k = 0; k < weight.size(); ++k) tenths += weight[k] * (startvalues - m.wins[k]) / startvalues;
  tenths += std::min(180, m.shortest * 10 / 250) + 20 * m.enemies;
  return std::min(100, (tenths + 5) / 10);
}

void agentjobs(const grid& g, std::vector<searchjob>& jobs) {
  for (const int w : agentwidths)
    for (int r = 0; r < startvalues; ++r) {
      searchjob j;
      j.g = g;
      j.start = r;
      j.width = w;
      j.maxticks = agentticks;
      jobs.push_back(j);
    }
}

void measurefrom(const grid& g, int given, const searchresult* results, agentmeasure& m) {
  m = agentmeasure{};
  m.enemies = enemycount(g);
  for (int i = 0; i < gridsize; ++i) m.gold += g[i] == cgold || g[i] == cflash;
  for (size_t k = 0; k < agentwidths.size(); ++k)
    for (int r = 0; r < startvalues; ++r) {
      const searchresult& s = results[k * startvalues + size_t(r)];
      if (!s.won) continue;
      ++m.wins[k];
      if (!m.best.won || s.ticks < m.best.ticks) m.best = s;
    }
  m.shortest = m.best.won ? m.best.ticks : given;
  m.difficulty = agentdifficulty(m);
}

void measureall(const std::vector<grid>& gs, const std::vector<int>& given, int cores,
                std::vector<agentmeasure>& out) {
  std::vector<searchjob> jobs;
  for (const grid& g : gs) agentjobs(g, jobs);
  std::vector<searchresult> results;
  searchall(jobs, results, cores);
  out.assign(gs.size(), agentmeasure{});
  for (size_t k = 0; k < gs.size(); ++k)
    measurefrom(gs[k], k < given.size() ? given[k] : 0, results.data() + k * agentjobsper, out[k]);
}

void measureagents(const grid& g, int given, int cores, agentmeasure& m) {
  std::vector<agentmeasure> out;
  measureall({g}, {given}, cores, out);
  m = out[0];
}
