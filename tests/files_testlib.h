// Byte-file helpers shared by the data-file tests.
#ifndef GROX_FILES_TESTLIB_H
#define GROX_FILES_TESTLIB_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/support.h"

using bytes = std::vector<uint8_t>;

// ASSERT_TRUE needs a void function, and its failure returns only from putfile: the calling test
// is marked failed but carries on.
inline void putfile(const std::string& p, const bytes& b) {
  ASSERT_TRUE(writefile(p, std::string(b.begin(), b.end()))) << p;
}
inline bytes getfile(const std::string& p) {
  const std::string s = readfile(p);
  return bytes(s.begin(), s.end());
}

#endif
