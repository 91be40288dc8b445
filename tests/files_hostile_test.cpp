// Hostile files: pictures whose header promises far more than their bytes hold, pictures of
// kinds the reader does not decode, and FIFOs, devices and directories standing where the
// game's own files belong. Each must be refused or read at once, with a message naming it.
#include "core/grox.h"
#include "files/files.h"
#include "support/support.h"
#include "x/x.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bytes = std::string;

bytes bmhd(int w, int h, int planes, int masking = 0, int compression = 1) {
  bytes d(20, 0);
  d[0] = char(w >> 8); d[1] = char(w); d[2] = char(h >> 8); d[3] = char(h);
  d[8] = char(planes); d[9] = char(masking); d[10] = char(compression);
  return d;
}
// FORM ILBM around the given chunks (already laid out by addchunk)
bytes form(const bytes& chunks) {
  bytes f = "FORM";
  add32(f, uint32_t(4 + chunks.size()));
  return f + "ILBM" + chunks;
}

// at most a second of processor time, and never waiting ten seconds on anything
childresult bounded(const std::function<void()>& fn) { return inchild(fn, 1, 10); }

void print(const char* s) { fputs(s ? s : "(none)", stdout); }

// ---- pictures whose work must be bounded by their bytes ---------------------------------

TEST(hostile, stallpicturesendfast) {
  bytes empties;
  for (int i = 0; i < 2000; ++i) addchunk(empties, "BODY", "");
  bytes full;   // a megabyte of repeat runs after a header of 65535 rows of 255 planes
  for (int i = 0; i < (1024 * 1024 - 100) / 2; ++i) full += "\x81\x55";
  struct row {
    const char* what;
    bytes file;
    const char* result;   // the reader's answer
  };
  const std::vector<row> rows = {
      {"width 0, 65535 rows of 255 planes, 2000 empty bodies",
       form([&] { bytes c; addchunk(c, "BMHD", bmhd(0, 65535, 255)); return c + empties; }()),
       "Picture has a width or height of 0.\n"},
      {"height 0", form([] { bytes c; addchunk(c, "BMHD", bmhd(320, 0, 8)); return c; }()),
       "Picture has a width or height of 0.\n"},
      {"a body before any header", form(empties), "Picture has a width or height of 0.\n"},
      {"no planes, 65535 rows, 2000 empty bodies",
       form([&] { bytes c; addchunk(c, "BMHD", bmhd(320, 65535, 0)); return c + empties; }()), nullptr},
      {"8 wide, 65535 rows of 255 planes, 2000 empty bodies",
       form([&] { bytes c; addchunk(c, "BMHD", bmhd(8, 65535, 255)); return c + empties; }()), nullptr},
      {"320 x 200 in 255 planes, a megabyte of bodies of 2 bytes",
       form([&] {
         bytes c;
         addchunk(c, "BMHD", bmhd(320, 200, 255));
         while (c.size() < 1024 * 1024 - 100) addchunk(c, "BODY", "\xd9\x55");
         return c;
       }()),
       nullptr},
      {"65535 x 65535 in 255 planes, a megabyte of runs",
       form([&] { bytes c; addchunk(c, "BMHD", bmhd(65535, 65535, 255)); addchunk(c, "BODY", full); return c; }()),
       nullptr},
  };
  const std::string dir = maketempdir();
  for (const row& r : rows) {
    const std::string p = dir + "/stall.lbm";
    ASSERT_LE(r.file.size(), size_t(1024 * 1024)) << r.what;
    ASSERT_TRUE(writefile(p, r.file));
    const childresult c = bounded([&] { print(readiff(p.c_str())); });
    EXPECT_EQ(c.status, 0) << r.what << ": not done within a second of processor time";
    EXPECT_EQ(c.out, r.result ? r.result : "(none)") << r.what;
  }
}

// Data cut short by its chunk length: the rows it holds are read, the others stay empty,
// and the chunk after it is read as a chunk, not as picture data. A second body is skipped.
TEST(hostile, bodyendsatitslength) {
  bytes row0(40, char(0xFF));   // one plane: row 0 all colour 1
  bytes body = "\x27" + row0;   // a literal run of 40
  bytes chunks;
  addchunk(chunks, "BMHD", bmhd(320, 200, 1));
  addchunk(chunks, "BODY", body);
  bytes cmap(6, 0);
  cmap[3] = 9;   // colour 1 red 9
  addchunk(chunks, "CMAP", cmap);
  addchunk(chunks, "BODY", "\x27" + bytes(40, 0));   // would make row 0 colour 0
  const std::string p = maketempdir() + "/short.lbm";
  ASSERT_TRUE(writefile(p, form(chunks)));
  filesreset();
  ASSERT_EQ(readiff(p.c_str()), nullptr);
  EXPECT_EQ(colormap[3], 9);
  int wrong = 0;
  for (int x = 0; x < picw; ++x) wrong += picloc[x] != 1;
  for (int i = picw; i < picsize; ++i) wrong += picloc[i] != 0;
  EXPECT_EQ(wrong, 0);
}

// ---- pictures of kinds the reader refuses, and the uncompressed kind it reads -----------

TEST(hostile, refusedkinds) {
  struct row {
    const char* what;
    bytes header;
    const char* message;
  };
  const std::vector<row> rows = {
      {"mask plane", bmhd(320, 200, 8, 1, 1), "Picture has a mask plane, which is not supported.\n"},
      {"compression 2", bmhd(320, 200, 8, 0, 2), "Picture compression must be none or ByteRun1.\n"},
      {"compression 255", bmhd(320, 200, 8, 0, 255), "Picture compression must be none or ByteRun1.\n"},
  };
  const std::string dir = maketempdir();
  for (const row& r : rows) {
    bytes c;
    addchunk(c, "BMHD", r.header);
    addchunk(c, "BODY", bytes(16000, 0));
    ASSERT_TRUE(writefile(dir + "/k.lbm", form(c)));
    EXPECT_STREQ(readiff((dir + "/k.lbm").c_str()), r.message) << r.what;
  }
  // masking 2 (a transparent colour) and 3 (lasso) add no plane: such pictures read
  bytes c;
  addchunk(c, "BMHD", bmhd(320, 200, 1, 2, 0));
  addchunk(c, "BODY", bytes(8000, char(0x80)));
  ASSERT_TRUE(writefile(dir + "/t.lbm", form(c)));
  ASSERT_EQ(readiff((dir + "/t.lbm").c_str()), nullptr);
  EXPECT_EQ(picloc[0], 1);
  EXPECT_EQ(picloc[1], 0);
  EXPECT_EQ(picloc[picsize - 8], 1);
}

// netpbm makes the same picture compressed and not: both read to the same colour indices,
// which are those of the source picture's colours; at a width that is no multiple of 16 too,
// where every plane row carries a pad byte.
TEST(hostile, uncompressedreadsassame) {
  const std::string dir = maketempdir();
  auto colour = [](int x, int y) { return (x / 8 + y / 5 * 3) % 13; };
  for (const auto& [w, h] : {std::pair{320, 200}, std::pair{100, 30}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    bytes ppm = "P6 " + std::to_string(w) + " " + std::to_string(h) + " 255\n";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int i = colour(x, y);
        ppm += char(i * 19);
        ppm += char(255 - i * 7);
        ppm += char(i * 5 + 40);
      }
    ASSERT_TRUE(writefile(dir + "/p.ppm", ppm));
    const shellresult packedrun = runshell("ppmtoilbm p.ppm", dir);
    const shellresult rawrun = runshell("ppmtoilbm -nocompress p.ppm", dir);
    ASSERT_EQ(packedrun.status, 0) << packedrun.err;
    ASSERT_EQ(rawrun.status, 0) << rawrun.err;
    const bytes raw = rawrun.out, packed = packedrun.out;
    ASSERT_GT(raw.size(), 30u);
    ASSERT_GT(packed.size(), 30u);
    ASSERT_EQ(raw[30], 0) << "netpbm wrote compression " << int(raw[30]);
    ASSERT_EQ(packed[30], 1);
    std::vector<uint8_t> first;
    for (const bytes& f : {packed, raw}) {
      ASSERT_TRUE(writefile(dir + "/read.lbm", f));
      filesreset();
      ASSERT_EQ(readiff((dir + "/read.lbm").c_str()), nullptr);
      if (first.empty()) {
        first.assign(picloc, picloc + picsize);
        continue;
      }
      EXPECT_EQ(std::vector<uint8_t>(picloc, picloc + picsize), first);
    }
    // and each index stands for the source's colour at that pixel
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* c = &colormap[size_t(3 * picloc[y * picw + x])];
        const int i = colour(x, y);
        wrong += (c[0] != uint8_t(i * 19)) + (c[1] != uint8_t(255 - i * 7)) + (c[2] != uint8_t(i * 5 + 40));
      }
    EXPECT_EQ(wrong, 0);
  }
}

// A strict reader takes our pictures without a word, an odd body with its pad byte too.
std::vector<uint8_t> oddsource(picsize, 0);
void oddline(uint8_t* dst, int y) { memcpy(dst, oddsource.data() + y * picw, picw); }

TEST(hostile, strictreaderreadsourpictures) {
  oddsource[7] = oddsource[14] = 1;   // plane 0 of row 0 packs to 5 bytes, every other row to 2
  std::array<uint8_t, 768> pal{};
  pal[3] = 200;
  const std::string dir = maketempdir();
  ASSERT_EQ(writeiff((dir + "/odd.lbm").c_str(), picw, pich, oddline, pal.data()), 0);
  const bytes f = readfile(dir + "/odd.lbm");
  const uint32_t body = uint32_t(uint8_t(f[820])) << 24 | uint32_t(uint8_t(f[821])) << 16 |
                        uint32_t(uint8_t(f[822])) << 8 | uint8_t(f[823]);
  EXPECT_EQ(body, 5u + 1599u * 2u);
  EXPECT_EQ(f.size(), 824u + body + 1u);
  const shellresult r = runshell("ilbmtoppm odd.lbm", dir);
  EXPECT_EQ(r.status, 0);
  // its one remark is on the aspect ratio, which our pictures leave at 0:0 (unknown)
  std::string complaints = r.err;
  const std::string aspect = "ilbmtoppm: warning - illegal aspect ratio 0:0, using 1:1\n";
  if (const size_t at = complaints.find(aspect); at != std::string::npos) complaints.erase(at, aspect.size());
  EXPECT_EQ(complaints.find("warning"), std::string::npos) << r.err;
  const bytes ppm = r.out;
  ASSERT_GE(ppm.size(), size_t(3 * picsize));
  const bytes px = ppm.substr(ppm.size() - 3 * picsize);
  EXPECT_EQ(uint8_t(px[3 * 7]), 200);
  EXPECT_EQ(uint8_t(px[3 * 14]), 200);
  EXPECT_EQ(uint8_t(px[3 * 8]), 0);
  // 100 wide: each plane row padded to 14 bytes, as the strict reader expects
  ASSERT_EQ(writeiff((dir + "/narrow.lbm").c_str(), 100, 20, oddline, pal.data()), 0);
  const shellresult n = runshell("ilbmtoppm narrow.lbm", dir);
  EXPECT_EQ(n.status, 0) << n.err;
  ASSERT_GE(n.out.size(), size_t(3 * 100 * 20));
  const bytes npx = n.out.substr(n.out.size() - 3 * 100 * 20);
  int wrong = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 100; ++x) wrong += uint8_t(npx[size_t(3 * (100 * y + x))]) != (oddsource[size_t(y * picw + x)] ? 200 : 0);
  EXPECT_EQ(wrong, 0);
}

// ---- files that are no regular files, where the game keeps its own ----------------------

class nonregular : public ::testing::Test {
 protected:
  std::string home = maketempdir(), local = home + "/.groxer", lib = maketempdir();
  const std::string rc =
      "background=redbrick.lbm\nhero=regularguy.lbm\nenemy=badguy.lbm\nhidden=spiralthing.lbm\n"
      "upkey=ff97\ndownkey=ff9d\nleftkey=ff96\nrightkey=ff98\ndigleftkey=ff95\ndigrightkey=ff9a\n";
  void SetUp() override {
    ASSERT_EQ(mkdir(local.c_str(), 0700), 0);
    ASSERT_TRUE(writefile(local + "/levels.gxl", std::string("GROX\0\0\0\0", 8), 0600));
    ASSERT_TRUE(writefile(local + "/groxrc", rc, 0600));
    ASSERT_TRUE(writefile(lib + "/levels.gxl", std::string("GROX\0\0\0\0", 8)));
  }
  // start-up's reading of its files, as the game does it, in a child
  childresult startup() {
    return bounded([&] {
      setenv("HOME", home.c_str(), 1);
      setenv("GROXER_LIB", lib.c_str(), 1);
      setenv("USER", "tester", 1);
      filesreset();
      finddata();
      getconfig();
      readplayername();
      printf("player %s\n", playername.data());
      print(getgfx(0));
    });
  }
};

TEST_F(nonregular, refusedwithoutwaiting) {
  struct row {
    const char* file;      // in the local directory
    bool directory;        // a directory there, else a FIFO
    std::string says;      // what start-up prints about it
  };
  const std::vector<row> rows = {
      {"levels.gxl", false, "Cannot read " + local + "/levels.gxl: is not a regular file\n"},
      {"levels.gxl", true, "Cannot read " + local + "/levels.gxl: is a directory\n"},
      {"groxrc", false, "Cannot read " + local + "/groxrc: is not a regular file\n"},
      {"player.nam", false, "Cannot read " + local + "/player.nam: is not a regular file\n"},
      {"redbrick.lbm", false, "redbrick.lbm:" + local + "/redbrick.lbm is not a regular file.\n"},
  };
  for (const row& r : rows) {
    const std::string p = local + "/" + r.file;
    unlink(p.c_str());
    ASSERT_EQ(r.directory ? mkdir(p.c_str(), 0700) : mkfifo(p.c_str(), 0600), 0) << p;
    const childresult c = startup();
    EXPECT_EQ(c.status, 0) << r.file << ": waited on it";
    EXPECT_NE(c.out.find(r.says), std::string::npos) << r.file << "\n" << c.out;
    EXPECT_NE(c.out.find("player tester\n"), std::string::npos) << c.out;
    rmdir(p.c_str());
    unlink(p.c_str());
    if (std::string(r.file) == "levels.gxl") {
      ASSERT_TRUE(writefile(p, std::string("GROX\0\0\0\0", 8), 0600));
    }
    if (std::string(r.file) == "groxrc") {
      ASSERT_TRUE(writefile(p, rc, 0600));
    }
  }
  // a FIFO in place of the library's levels on a first start: the copy fails, it never waits
  unlink((local + "/levels.gxl").c_str());
  unlink((lib + "/levels.gxl").c_str());
  ASSERT_EQ(mkfifo((lib + "/levels.gxl").c_str(), 0600), 0);
  const childresult c = bounded([&] {
    setenv("HOME", home.c_str(), 1);
    setenv("GROXER_LIB", lib.c_str(), 1);
    filesreset();
    finddata();
  });
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("failed to copy\n"), std::string::npos) << c.out;
}

// The levels and their names read during play and by the level routines: a FIFO answers
// "cannot be opened" (and a level has no name).
TEST_F(nonregular, resourcesneverwait) {
  unlink((local + "/levels.gxl").c_str());
  ASSERT_EQ(mkfifo((local + "/levels.gxl").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((local + "/levels.names").c_str(), 0600), 0);
  const childresult c = bounded([&] {
    filesreset();
    snprintf(resourcename.data(), resourcename.size(), "%s/levels.gxl", local.c_str());
    std::array<uint8_t, 16> b{};
    levelname e;
    printf("%d %d %d\n", getresource(0, b.data(), 16), putresource(0, b.data(), 16), getlevelname(1, 0, e));
  });
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.out, "-1 -1 0\n");
}

// The real game with FIFOs in place of its levels and player name: it says so, shows its
// demo of the built-in level, and Alt-X ends it.
TEST_F(nonregular, gamestartsandends) {
  startxvfb();
  for (const char* f : {"levels.gxl", "player.nam"}) {
    unlink((local + "/" + f).c_str());
    ASSERT_EQ(mkfifo((local + "/" + f).c_str(), 0600), 0);
  }
  gamerun g;
  g.home = home;
  ASSERT_TRUE(g.start()) << g.out();
  g.frames(4);
  EXPECT_EQ(g.quit(), 0);
  EXPECT_NE(g.out().find("Cannot read " + local + "/levels.gxl: is not a regular file\n"), std::string::npos)
      << g.out();
  EXPECT_NE(g.out().find("Cannot read " + local + "/player.nam: is not a regular file\n"), std::string::npos)
      << g.out();
}

}  // namespace
