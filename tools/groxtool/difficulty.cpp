// The difficulties of a library kept beside it in "levels.difficulty", so that list need not
// let the agents play every level again: a line a level, the CRC-32 of its record in eight
// hexadecimal digits, a tab and its difficulty. compile and generate write it.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/grox.h"
#include "tools/groxgen/groxgen.h"
#include "tools/groxtool/figures.h"
#include "tools/groxtool/levtext.h"

namespace {

constexpr const char* difficultyfile = "levels.difficulty";

// the difficulty file's path beside the resource file at path
std::string beside(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? std::string(path, size_t(slash - path)) + "/" + difficultyfile : difficultyfile;
}

// the difficulty of the level with checksum sum in the file at path; -1 when it has none
int lookup(const std::string& path, uint32_t sum) {
  std::string why;
  const std::string text = readwholefile(path.c_str(), why);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    unsigned s = 0;
    int d = -1;
    char tail = 0;
    if (std::sscanf(text.substr(at, end - at).c_str(), "%8x\t%d%c", &s, &d, &tail) == 2 && s == sum && d >= 0 &&
        d <= 100)
      return d;
    at = end + 1;
  }
  return -1;
}

}  // namespace

int knowndifficulty(uint32_t sum) {
  const int own = lookup(beside(resourcename.data()), sum);
  if (own >= 0) return own;
  findlib();
  return lookup(std::string(libname.data()) + "/" + difficultyfile, sum);
}

uint32_t gridsum(const grid& g) {
  std::array<uint8_t, levelrecsize> rec{};
  packlevel(g, rec.data());
  return levelsum(rec.data());
}

std::vector<int> difficultiesof(const std::vector<grid>& gs, const std::vector<int>& given, int cores) {
  std::vector<int> out;
  std::vector<grid> unknown;
  std::vector<int> ticks;
  std::vector<size_t> which;
  for (size_t k = 0; k < gs.size(); ++k) {
    out.push_back(knowndifficulty(gridsum(gs[k])));
    if (out.back() >= 0) continue;
    unknown.push_back(gs[k]);
    ticks.push_back(k < given.size() ? given[k] : 0);
    which.push_back(k);
  }
  // the agents play all the levels no file knows at once, spread over the cores
  std::vector<agentmeasure> measures;
  if (!unknown.empty()) measureall(unknown, ticks, cores > 0 ? cores : machinecores(), measures);
  for (size_t j = 0; j < which.size(); ++j) out[which[j]] = measures[j].difficulty;
  return out;
}

int writedifficulties(const char* library, const std::vector<uint32_t>& sums, const std::vector<int>& difficulty) {
  std::string text;
  for (size_t k = 0; k < sums.size() && k < difficulty.size(); ++k) {
    char line[32];
    std::snprintf(line, sizeof line, "%08x\t%d\n", unsigned(sums[k]), difficulty[k]);
    text += line;
  }
  const std::string path = beside(library);
  return writewhole(path.c_str(), reinterpret_cast<const uint8_t*>(text.data()), int(text.size()), 0644);
}
