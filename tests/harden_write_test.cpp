// Every writer of the data files against a disk that is full at each possible size: with
// RLIMIT_FSIZE no file of this process may grow past n bytes, so the new file stops part way
// at every n below its full size. Below it the writer must report the failure and leave the
// directory exactly as it was (old file byte for byte, no stray file); from it on, succeed.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <functional>
#include <map>
#include <string>

#include "core/grox.h"
#include "support.h"

namespace {

using snapshot = std::map<std::string, std::string>;

snapshot files(const std::string& dir) {
  snapshot s;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") s[n] = readfile(dir + "/" + n);
    }
    closedir(d);
  }
  return s;
}

// Runs f with files limited to n bytes (-1: no limit); true when f reports success.
bool limited(long n, const std::function<bool()>& f) {
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  if (n >= 0) {
    rlimit lim = old;
    lim.rlim_cur = static_cast<rlim_t>(n);
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  const bool ok = f();
  setrlimit(RLIMIT_FSIZE, &old);
  return ok;
}

uint8_t pixelat(int i) { return static_cast<uint8_t>((i * 7 + i / 320 * 13) % 251); }
void rowof(uint8_t* dst, int y) {
  for (int x = 0; x < picw; ++x) dst[x] = pixelat(y * picw + x);
}

struct writer {
  const char* name;
  const char* target;            // file in the local directory that it replaces
  int step;                      // sizes tried: every step-th, and the last few
  std::function<bool()> write;   // one write; true when it reports success
};

class fulldisk : public ::testing::TestWithParam<writer> {
 protected:
  std::string dir;
  void SetUp() override {
    signal(SIGXFSZ, SIG_IGN);   // a write past the limit then fails with EFBIG
    corereset();
    worldreset();
    filesreset();
    const std::string home = maketempdir();
    dir = home + "/.groxer";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    snprintf(localname.data(), localname.size(), "%s", home.c_str());
    snprintf(localdirname.data(), localdirname.size(), ".groxer");
    snprintf(rcname.data(), rcname.size(), "groxrc");
    snprintf(libname.data(), libname.size(), "%s", dir.c_str());
    joinpath(resourcename.data(), localname.data(), localdirname.data(), "levels.gxl");
    // old files: a resource file of three levels and movies, an rc file, a picture
    std::string res("GROX\0\0\0\0", 8);
    ASSERT_TRUE(writefile(resourcename.data(), res, 0600));
    std::array<uint8_t, 600> data;
    for (int r = 0; r < 6; ++r) {
      for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * (r + 3));
      ASSERT_EQ(putresource(r, data.data(), r % 2 ? 97 + r : levelrecsize), 0);
    }
    ASSERT_EQ(makercfile((dir + "/groxrc").c_str()), 1);
    ASSERT_EQ(writeiff((dir + "/redbrick.lbm").c_str(), picw, pich, rowof, colormap.data()), 0);
    if (!gfxsets[0].pixels) gfxsets[0].pixels = new uint8_t[picsize];
    for (int i = 0; i < picsize; ++i) gfxsets[0].pixels[i] = pixelat(i + 1);
    gfxsets[0].pal.fill(0x42);
    movekeys[0] = 0x61;   // the settings the rc writer writes differ from the file's
    setstring("otherbrick.lbm", gfxname1.data());
  }
};

TEST_P(fulldisk, writeiscompleteornothing) {
  const writer& w = GetParam();
  const snapshot before = files(dir);
  ASSERT_TRUE(before.count(w.target));
  // the full write, in a copy of the directory's state, gives the size to stop short of
  ASSERT_TRUE(limited(-1, w.write)) << w.name;
  const snapshot done = files(dir);
  const std::string full = done.at(w.target);
  ASSERT_NE(full, before.at(w.target)) << "the write changed nothing";
  for (const auto& [name, data] : before) writefile(dir + "/" + name, data, 0600);
  ASSERT_EQ(files(dir), before);

  const long size = static_cast<long>(full.size());
  for (long n = 0; n <= size; n += (n + w.step < size - 3 ? w.step : 1)) {
    const bool ok = limited(n, w.write);
    const snapshot after = files(dir);
    if (n < size) {
      EXPECT_FALSE(ok) << w.name << " reported success with " << n << " bytes free";
      EXPECT_TRUE(after == before) << w.name << " changed the directory with " << n << " bytes";
    } else {
      EXPECT_TRUE(ok) << w.name;
      EXPECT_EQ(after.size(), before.size());
      EXPECT_TRUE(after.at(w.target) == full);
    }
    if (HasFailure()) return;
  }
}

const writer writers[] = {
    {"putresource", "levels.gxl", 7,
     [] {
       const std::array<uint8_t, 5> d = {1, 2, 3, 4, 5};
       return putresource(2, d.data(), 5) == 0;
     }},
    {"putresource grows", "levels.gxl", 7,
     [] {
       const std::array<uint8_t, 180> d{};
       return putresource(40, d.data(), levelrecsize) == 0;
     }},
    {"putresource deletes", "levels.gxl", 7, [] { return putresource(1, nullptr, 0) == 0; }},
    {"savegfx", "redbrick.lbm", 61,
     [] {
       const std::string p = std::string(localname.data()) + "/.groxer/redbrick.lbm";
       const std::string old = readfile(p);
       const int saved = savegfx(0);   // success is a changed file, and says so
       return readfile(p) != old && saved == 0;
     }},
    {"writeiff", "redbrick.lbm", 61,
     [] {
       const std::string p = std::string(localname.data()) + "/.groxer/redbrick.lbm";
       return writeiff(p.c_str(), 100, 50, rowof, colormap.data()) == 0;
     }},
    {"makercfile", "groxrc", 1,
     [] {
       pathname p;
       makercname(p.data());
       return makercfile(p.data()) == 1;
     }},
    {"dupfile", "groxrc", 1,
     [] {
       const std::string d = std::string(localname.data()) + "/.groxer/";
       return dupfile((d + "levels.gxl").c_str(), (d + "groxrc").c_str()) == 0;
     }},
};

INSTANTIATE_TEST_SUITE_P(writers, fulldisk, ::testing::ValuesIn(writers), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (c == ' ') c = '_';
  return n;
});

}  // namespace
