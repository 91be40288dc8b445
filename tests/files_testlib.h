// Byte-file helpers shared by the data-file tests.
#ifndef GROX_FILES_TESTLIB_H
#define GROX_FILES_TESTLIB_H

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/support.h"

using bytes = std::vector<uint8_t>;

inline void putfile(const std::string& p, const bytes& b) {
  ASSERT_TRUE(writefile(p, std::string(b.begin(), b.end()))) << p;
}
inline bytes getfile(const std::string& p) {
  const std::string s = readfile(p);
  return bytes(s.begin(), s.end());
}

// names in a directory, without . and ..
inline std::vector<std::string> listdir(const std::string& p) {
  std::vector<std::string> names;
  DIR* d = opendir(p.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d))
    if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
  closedir(d);
  return names;
}

#endif
