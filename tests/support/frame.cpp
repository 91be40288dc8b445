// Test support for tests that drive the x module in this process: the frame as RGB.
#include <gtest/gtest.h>

#include "support.h"
#include "x/x.h"

std::vector<uint8_t> framergb() {
  std::vector<uint8_t> f(static_cast<size_t>(winw) * winh * 3);
  EXPECT_EQ(readframe(f.data()), 1);
  return f;
}
