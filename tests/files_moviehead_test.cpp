// The head of a movie record, byte by byte: 4 bytes of score least significant first, 16 of
// name, 1 of start value; records shorter than the head read as far as they go.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "files/files.h"

namespace {

// the head of the built-in record of level 0, as it is stored
constexpr std::array<uint8_t, moviehead> demohead = {0xba, 0xa9, 0x00, 0x00, 'G', 'r', 'o', 'x', ' ', 'M', 'a',
                                                     's',  't',  'e',  'r',  0,   0,   0,   0,   0,   0x01};

TEST(moviehead, readsandwritesthestoredbytes) {
  moviehdr h;
  ASSERT_TRUE(readmoviehdr(demohead.data(), moviehead, h));
  EXPECT_EQ(h.score, 43450);
  EXPECT_EQ(std::string(h.name.data(), h.name.size()), std::string("Grox Master\0\0\0\0\0", 16));
  EXPECT_EQ(h.start, 1);
  std::array<uint8_t, moviehead + 1> out;
  out.fill(0xEE);
  writemoviehdr(h, out.data());
  EXPECT_EQ(std::memcmp(out.data(), demohead.data(), moviehead), 0);
  EXPECT_EQ(out[moviehead], 0xEE);   // the runs after the head are not touched
}

TEST(moviehead, everybitgoesthrough) {
  struct row {
    int32_t score;
    std::array<uint8_t, 4> bytes;
  };
  const row rows[] = {{0, {0, 0, 0, 0}},
                      {0x01020304, {4, 3, 2, 1}},
                      {-2, {0xfe, 0xff, 0xff, 0xff}},
                      {INT32_MIN, {0, 0, 0, 0x80}},
                      {INT32_MAX, {0xff, 0xff, 0xff, 0x7f}}};
  for (const row& r : rows) {
    moviehdr h;
    h.score = r.score;
    for (size_t i = 0; i < h.name.size(); ++i) h.name[i] = char(0xF0 + i);   // all 16, no end
    h.start = 23;
    std::array<uint8_t, moviehead> b{};
    writemoviehdr(h, b.data());
    EXPECT_EQ(std::memcmp(b.data(), r.bytes.data(), 4), 0) << r.score;
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(b[4 + i], 0xF0 + i);
    EXPECT_EQ(b[20], 23);
    moviehdr back;
    ASSERT_TRUE(readmoviehdr(b.data(), moviehead, back));
    EXPECT_EQ(back.score, r.score);
    EXPECT_EQ(back.name, h.name);
    EXPECT_EQ(back.start, 23);
  }
}

// bytes past the record's length read as 0, however the buffer goes on
TEST(moviehead, shortrecordsreadasfarastheygo) {
  std::array<uint8_t, moviehead + 4> buf;
  buf.fill(0x55);
  std::memcpy(buf.data(), demohead.data(), moviehead);
  struct row {
    int n;
    bool whole;
    int32_t score;
    const char* name;
    int start;
  };
  const row rows[] = {{-1, false, 0, "", 0},         {0, false, 0, "", 0},
                      {1, false, 0xba, "", 0},       {3, false, 43450, "", 0},
                      {6, false, 43450, "Gr", 0},    {20, false, 43450, "Grox Master", 0},
                      {21, true, 43450, "Grox Master", 1}, {25, true, 43450, "Grox Master", 1}};
  for (const row& r : rows) {
    moviehdr h;
    h.score = 99;
    h.name.fill('z');
    h.start = 9;
    EXPECT_EQ(readmoviehdr(buf.data(), r.n, h), r.whole) << r.n;
    EXPECT_EQ(h.score, r.score) << r.n;
    EXPECT_EQ(std::string(h.name.data(), strnlen(h.name.data(), h.name.size())), r.name) << r.n;
    for (size_t i = std::strlen(r.name); i < h.name.size(); ++i) EXPECT_EQ(h.name[i], 0) << r.n;
    EXPECT_EQ(h.start, r.start) << r.n;
  }
}

}  // namespace
