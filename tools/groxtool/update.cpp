// groxtool update: brings a home's levels up to date with the library, as the game does at
// start, and says what it did in the same one line.
#include <array>
#include <cstdio>
#include <cstring>

#include "files/files.h"
#include "tools/groxtool/groxtool.h"

int updateverb(int argc, char** argv) {
  const char* levels = nullptr;
  for (int i = 0; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--levels") && i + 1 < argc) {
      levels = argv[++i];
    } else {
      std::fprintf(stderr, "usage: groxtool update [--levels FILE]\n");
      return exitusage;
    }
  }
  findlib();
  if (!useresourcefile(levels)) return exitfail;
  std::array<char, 1024> line{};
  if (updatelevels(line) < 0) {
    std::fprintf(stderr, "groxtool update: %s\n", line.data());
    return exitfail;
  }
  std::printf("%s\n", line.data());
  return 0;
}
