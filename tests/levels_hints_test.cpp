// What a waiting level shows of its text, its name below the playfield and its hint on the
// prompt line, fits those lines and uses only letters the font can draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "x/x.h"

namespace {

constexpr size_t linechars = 640 / 8;   // a line of the frame in glyphs of 8 pixels

// the characters of s the font has no glyph for (they show as the unknown one)
std::string unshown(const std::string& s) {
  std::string out;
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 128 || fmap[u] == fmap[0]) out += c;
  }
  return out;
}

TEST(LevelTexts, NamesAndHintsFitTheirLinesInTheFont) {
  fontinit();
  ASSERT_NE(fmap['A'], fmap[0]);
  std::vector<std::filesystem::path> texts;
  for (const auto& e : std::filesystem::directory_iterator(std::string(GROXER_SOURCE_DIR) + "/data/levels"))
    if (e.path().extension() == ".txt") texts.push_back(e.path());
  std::sort(texts.begin(), texts.end());
  ASSERT_GE(texts.size(), 10u);
  int n = 0;
  for (const auto& p : texts) {
    ++n;
    std::ifstream in(p);
    const std::string file = p.filename().string();
    for (std::string l; std::getline(in, l);) {
      if (l.rfind(";", 0) == 0) {
        const std::string hint = l.substr(l.find_first_not_of("; ") == std::string::npos ? l.size() : l.find_first_not_of("; "));
        EXPECT_LE(hint.size(), linechars) << file << ": the hint is cut off on the prompt line";
        EXPECT_EQ(unshown(hint), "") << file << ": " << hint;
      } else if (l.rfind("name:", 0) == 0) {
        const std::string name = l.substr(std::min(l.size(), l.find_first_not_of(' ', 5)));
        const std::string shown = "LEVEL " + std::to_string(n) + ": " + name;
        EXPECT_LE(shown.size(), linechars) << file;
        EXPECT_EQ(unshown(name), "") << file << ": " << name;
      }
    }
  }
}

}  // namespace
