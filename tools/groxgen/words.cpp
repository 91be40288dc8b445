// Names for generated levels, from a word list of our own: an adjective and a noun.
#include "tools/groxgen/groxgen.h"

#include <algorithm>

namespace {

// A pair's number picks its words by their places in these two lists, so adding, dropping or
// reordering a word gives existing seeds other names.
constexpr std::array<const char*, 48> adjectives = {
    "Amber",   "Ashen",  "Bitter",  "Brass",   "Broken", "Copper", "Crooked", "Dusty",  "Echoing", "Empty",
    "Faded",   "Frozen", "Gilded",  "Glass",   "Hidden", "Hollow", "Iron",    "Jagged", "Lantern", "Lonely",
    "Lost",    "Lower",  "Misty",   "Mossy",   "Narrow", "Old",    "Pale",    "Quiet",  "Restless", "Rusty",
    "Salt",    "Sandy",  "Scarlet", "Secret",  "Silent", "Silver", "Sleepy",  "Slate",  "Sunken",  "Tangled",
    "Tin",     "Twin",   "Upper",   "Velvet",  "Windy",  "Winter", "Woven",   "Yellow"};
constexpr std::array<const char*, 48> nouns = {
    "Alley",   "Arches",  "Attic",   "Balcony", "Barn",    "Belfry",  "Bridge",  "Burrow",  "Cellar", "Chasm",
    "Cistern", "Cloister", "Crossing", "Crypt",  "Dam",     "Depot",   "Ditch",   "Dockyard", "Foundry", "Gallery",
    "Garret",  "Granary", "Grotto",  "Harbour", "Hive",    "Kiln",    "Landing", "Larder",  "Lock",   "Mill",
    "Orchard", "Quarry",  "Rafters", "Rookery", "Scaffold", "Shelves", "Sluice",  "Stairwell", "Steps", "Terrace",
    "Thicket", "Vault",   "Viaduct", "Warren",  "Well",    "Wharf",   "Yard",    "Zigzag"};

// Setting bit 0x20 folds ASCII capitals onto small letters and leaves the space as it is, so "Old
// Mill" and "old mill" count as one name.
bool sameword(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if ((a[k] | 0x20) != (b[k] | 0x20)) return false;
  return true;
}

}  // namespace

std::string levelnamefor(uint32_t seed, const std::vector<std::string>& taken) {
  // The multiplier is odd, so modulo 2^32 two different seeds never give the same starting state.
  chance c{seed * 2654435761u + 0x9e3779b9u};
  const int pairs = int(adjectives.size() * nouns.size());
  const int first = c.below(pairs);
  // the seed's pair, or the next free one after it: the list is large, so that is near
  for (int k = 0; k < pairs; ++k) {
    // 48 * 48 = 2304 has no factor 7, so steps of 7 visit each pair once before coming round; a
    // list size divisible by 7 would break that. Pair 100 is adjective 100 % 48 = 4 and noun 100 /
    // 48 = 2, "Broken Attic"; if taken, 107 gives "Frozen Attic".
    const int p = (first + k * 7) % pairs;
    const std::string name = std::string(adjectives[size_t(p) % adjectives.size()]) + " " +
                             nouns[size_t(p) / adjectives.size()];
    if (std::none_of(taken.begin(), taken.end(), [&](const std::string& t) { return sameword(t, name); }))
      return name;
  }
  // Reached only when all the pairs are taken; this name is not compared with taken.
  return "Level " + std::to_string(seed);
}
