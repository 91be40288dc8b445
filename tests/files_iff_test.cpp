// IFF ILBM reader and writer: packing, round trips and damaged or unusual pictures.
#include "files/files.h"
#include "files_testlib.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// While armed, the readfail-th read answers EIO, as a failing disk would.
namespace {
int readfail = 0;
}
// The asm label gives this function the linker symbol read, so the program's calls to read that
// resolve by that name land here. The label sits on a declaration of its own because GCC does not
// accept one on a definition.
extern "C" ssize_t shimread(int fd, void* buf, size_t n) __asm__("read");
extern "C" ssize_t shimread(int fd, void* buf, size_t n) {
  // The countdown disarms itself: the call that brings it to 0 fails, and later calls pass
  // through. With readfail = 1 the very next read fails.
  if (readfail > 0 && --readfail == 0) return errno = EIO, -1;
  // RTLD_NEXT looks past this definition to the C library's read; calling read by name here would
  // recurse.
  return reinterpret_cast<ssize_t (*)(int, void*, size_t)>(dlsym(RTLD_NEXT, "read"))(fd, buf, n);
}

namespace {

struct tmpdir {
  std::string path = maketempdir();
  std::string at(const std::string& name) const { return path + "/" + name; }
};

// Big-endian, as IFF stores its numbers. There is no bounds check, so o + 3 must lie inside b.
uint32_t be32at(const bytes& b, size_t o) {
  return uint32_t(b[o]) << 24 | uint32_t(b[o + 1]) << 16 | uint32_t(b[o + 2]) << 8 | b[o + 3];
}
unsigned be16at(const bytes& b, size_t o) { return unsigned(b[o]) << 8 | b[o + 1]; }

void addid(bytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(id[i]));
}

// An ILBM built here, independent of the writer: every plane row stored as literal runs.
struct picspec {
  int w = 320, h = 200, planes = 8;
  // Must be set before buildilbm runs, which calls it for each pixel in planes 0 to 7.
  uint8_t (*pixel)(int x, int y) = nullptr;
  // Defaults to 256 black colors. An empty vector leaves the CMAP chunk out altogether.
  bytes cmap = bytes(768, 0);
  std::vector<std::pair<std::string, bytes>> before;   // chunks ahead of BODY
};

// A control byte of n - 1 announces n bytes to copy, and 0x7F is the largest such value, so a run
// holds at most 128. A row of 138 bytes becomes 0x7F with 128 bytes, then 0x09 with the last 10.
bytes literalrow(const bytes& row) {
  bytes out;
  for (size_t i = 0; i < row.size(); i += 128) {
    const size_t n = std::min<size_t>(128, row.size() - i);
    out.push_back(uint8_t(n - 1));
    out.insert(out.end(), row.begin() + long(i), row.begin() + long(i + n));
  }
  return out;
}

bytes buildilbm(const picspec& s) {
  bytes bmhd(20, 0);
  // The header's numbers are stored high byte first: a width of 320 is 0x0140, so the bytes are 1
  // and 64.
  bmhd[0] = uint8_t(s.w >> 8); bmhd[1] = uint8_t(s.w);
  bmhd[2] = uint8_t(s.h >> 8); bmhd[3] = uint8_t(s.h);
  bmhd[8] = uint8_t(s.planes);
  // Compression 1 declares BODY to be run-length packed, which literalrow's output is, although it
  // holds no repeats.
  bmhd[10] = 1;
  bytes body;
  // A partly used last byte counts as a whole one: 320 pixels take 40 bytes, 1100 take 138.
  const int bpr = (s.w + 7) / 8;
  for (int y = 0; y < s.h; ++y)
    for (int p = 0; p < s.planes; ++p) {
      bytes row(size_t(bpr), 0);
      // The leftmost pixel goes in the highest bit: x = 10 sets 0x20 in byte 1. Planes from 8 up
      // stay zero because a pixel has only eight bits.
      for (int x = 0; x < s.w; ++x)
        if (p < 8 && (s.pixel(x, y) >> p & 1)) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      const bytes lit = literalrow(row);
      body.insert(body.end(), lit.begin(), lit.end());
    }
  bytes form;
  addid(form, "ILBM");
  addchunk(form, "BMHD", bmhd);
  for (auto& [id, data] : s.before) addchunk(form, id.c_str(), data);
  if (!s.cmap.empty()) addchunk(form, "CMAP", s.cmap);
  addchunk(form, "BODY", body);
  bytes file;
  addid(file, "FORM");
  // The FORM length covers the ILBM id and the chunks, but not the 8 bytes of the FORM id and the
  // length itself.
  add32(file, uint32_t(form.size()));
  file.insert(file.end(), form.begin(), form.end());
  return file;
}

// The sum 7x + 13y + (x ^ y) is even for any x and y, so this pattern leaves plane 0 empty.
uint8_t pattern(int x, int y) { return uint8_t((x * 7 + y * 13 + (x ^ y)) & 0xFF); }
uint8_t pattern4(int x, int y) { return uint8_t((x + 3 * y) & 15); }

// The writer's callback gets only a destination and a row number, so the picture it copies from
// has to be a global. Tests fill it before they call writeiff.
std::vector<uint8_t> source(picsize);
void sourceline(uint8_t* dst, int y) { memcpy(dst, source.data() + y * picw, picw); }

// readiff leaves its results in globals such as picloc, colormap, bmw and depth, so filesreset
// runs before each test to keep one picture from showing in the next.
class iff : public ::testing::Test {
 protected:
  tmpdir dir;
  void SetUp() override { filesreset(); }
};

TEST(pack, examples) {
  const uint8_t u = 0x11, v = 0x22, w = 0x33;
  struct row { bytes in, out; };
  // A control byte c, read as signed, copies the next c + 1 bytes when it is 0 or more and repeats
  // the next byte 1 - c times when negative: 0xD9 is -39, thus 40 copies. Three equal bytes inside
  // a row become a repeat, while a pair between other bytes stays in the literal run.
  const std::vector<row> cases = {
      {bytes(40, 0xAB), {0xD9, 0xAB}},
      {{u, u, v}, {0xFF, u, 0x00, v}},
      {{u, u}, {0x01, u, u}},
      {{u, v, v, w}, {0x03, u, v, v, w}},
      {{u, v, v, v, w}, {0x00, u, 0xFE, v, 0x00, w}},
      {{u}, {0x00, u}},
      {{u, v, w, w, w}, {0x01, u, v, 0xFE, w}},
  };
  for (const row& c : cases) {
    // The worst case is all literals, one control byte for each 128 bytes or part of them: a row
    // of 40 needs at most 41.
    bytes out(c.in.size() + c.in.size() / 128 + 1, 0xEE);
    const int n = pack(c.in.data(), int(c.in.size()), out.data());
    out.resize(size_t(n));
    EXPECT_EQ(out, c.out) << "row of " << c.in.size();
  }
}

TEST(pack, longrowsdecodeback) {
  // rows past 128 bytes still pack into their room and decode to themselves
  for (int kind = 0; kind < 3; ++kind) {
    bytes in(300);
    // Kind 0 has no equal neighbors, kind 1 is a single run of 300, longer than one control byte
    // can express, and kind 2 is a series of short runs of three.
    for (size_t i = 0; i < in.size(); ++i)
      in[i] = kind == 0 ? uint8_t(i * 31) : kind == 1 ? 7 : uint8_t(i / 3);
    bytes out(in.size() + in.size() / 128 + 1);
    const int n = pack(in.data(), int(in.size()), out.data());
    bytes back;
    for (int i = 0; i < n;) {
      // The cast to int8_t brings out the sign that tells copies from repeats. The value -128
      // stands for neither and is skipped with no data byte.
      const int c = int8_t(out[size_t(i++)]);
      if (c >= 0) { back.insert(back.end(), out.begin() + i, out.begin() + i + c + 1); i += c + 1; }
      else if (c != -128) { back.insert(back.end(), size_t(1 - c), out[size_t(i)]); ++i; }
    }
    EXPECT_EQ(back, in) << "kind " << kind;
  }
}

TEST_F(iff, roundtrip) {
  for (int i = 0; i < picsize; ++i) source[size_t(i)] = pattern(i % picw, i / picw);
  // pattern never sets bit 0, so this pixel is the only one that puts a one in plane 0. It also
  // sets the first bit of every other plane.
  source[0] = 255;
  std::array<uint8_t, 768> pal;
  for (int i = 0; i < 768; ++i) pal[size_t(i)] = uint8_t(i * 5 + 1);
  const std::string p = dir.at("pic.lbm");
  ASSERT_EQ(writeiff(p.c_str(), picw, pich, sourceline, pal.data()), 0);

  const bytes f = getfile(p);
  // 824 is where the body data starts: 12 bytes of FORM header, 28 for BMHD, 776 for CMAP and the
  // 8-byte BODY header.
  ASSERT_GT(f.size(), 824u);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "FORM");
  EXPECT_EQ(be32at(f, 4), f.size() - 8);
  EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "ILBMBMHD");
  EXPECT_EQ(be32at(f, 16), 20u);
  EXPECT_EQ(be16at(f, 20), 320u);
  EXPECT_EQ(be16at(f, 22), 200u);
  // BMHD data starts at offset 20, so its plane count (byte 8) is at 28, the compression (byte 10)
  // at 30 and the page size (bytes 16 to 19) at 36 and 38.
  EXPECT_EQ(f[28], 8);
  EXPECT_EQ(f[30], 1);
  EXPECT_EQ(be16at(f, 36), 320u);
  EXPECT_EQ(be16at(f, 38), 200u);
  EXPECT_EQ(std::string(f.begin() + 40, f.begin() + 44), "CMAP");
  EXPECT_EQ(be32at(f, 44), 768u);
  EXPECT_TRUE(std::equal(pal.begin(), pal.end(), f.begin() + 48));
  EXPECT_EQ(std::string(f.begin() + 816, f.begin() + 820), "BODY");
  // the body's true length, then the pad byte after an odd one (this picture's is odd)
  EXPECT_EQ(be32at(f, 820) % 2, 1u);
  EXPECT_EQ(be32at(f, 820) + 824 + 1, f.size());
  EXPECT_EQ(f.back(), 0);
  // the body is 200 x 8 plane rows of 40 bytes each
  size_t at = 824;
  int rows = 0;
  while (at < 824 + be32at(f, 820) && rows < 1600) {
    // Each plane row is packed on its own, so its runs must use up exactly 40 bytes. A run
    // crossing into the next row would leave a negative count.
    int left = 40;
    while (left > 0) {
      const int c = int8_t(f[at++]);
      if (c >= 0) { left -= c + 1; at += size_t(c + 1); }
      else if (c != -128) { left -= 1 - c; ++at; }
    }
    EXPECT_EQ(left, 0);
    ++rows;
  }
  EXPECT_EQ(rows, 1600);
  EXPECT_EQ(824 + be32at(f, 820), at);   // the length ends with the last row

  ASSERT_EQ(readiff(p.c_str()), nullptr);
  EXPECT_EQ(bmw, 320);
  EXPECT_EQ(bmh, 200);
  EXPECT_EQ(depth, 8);
  EXPECT_EQ(memcmp(picloc, source.data(), picsize), 0);
  EXPECT_EQ(colormap, pal);
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The picture is the only entry left, so the writer leaves no temporary behind.
  EXPECT_EQ(listdir(dir.path).size(), 1u);
}

TEST_F(iff, fourplanesshortcmapandoddchunks) {
  // a full palette first, so the short one shows what it leaves alone
  picspec full;
  full.pixel = pattern;
  for (int i = 0; i < 768; ++i) full.cmap[size_t(i)] = uint8_t(i);
  putfile(dir.at("full.lbm"), buildilbm(full));
  ASSERT_EQ(readiff(dir.at("full.lbm").c_str()), nullptr);

  picspec s;
  s.planes = 4;
  s.pixel = pattern4;
  s.cmap = {9, 8, 7, 6, 5, 4};
  // DPPS and ANNO have odd lengths, 5 and 1, so the reader reaches CMAP and BODY only if it allows
  // for IFF's pad byte after each.
  s.before = {{"CAMG", {0, 0, 0x80, 0}}, {"DPPS", {1, 2, 3, 4, 5}}, {"ANNO", {'x'}}};
  putfile(dir.at("four.lbm"), buildilbm(s));
  ASSERT_EQ(readiff(dir.at("four.lbm").c_str()), nullptr);
  EXPECT_EQ(depth, 4);
  int wrong = 0;
  for (int y = 0; y < pich; ++y)
    for (int x = 0; x < picw; ++x) wrong += picloc[y * picw + x] != pattern4(x, y);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(colormap[0], 9);
  EXPECT_EQ(colormap[5], 4);
  // Six bytes of CMAP set two colors. The rest must still hold the values from the first picture,
  // where entry i was i modulo 256.
  for (int i = 6; i < 768; ++i) ASSERT_EQ(colormap[size_t(i)], uint8_t(i)) << i;
}

TEST_F(iff, zeroidendsreading) {
  picspec s;
  s.pixel = pattern;
  bytes f = buildilbm(s);
  // The cut falls at 40, right after BMHD, and puts four zero bytes where the next chunk id
  // belongs.
  const size_t bmhdend = 12 + 8 + 20;
  bytes cut(f.begin(), f.begin() + long(bmhdend));
  add32(cut, 0);
  cut.insert(cut.end(), f.begin() + long(bmhdend), f.end());   // what follows is never read
  putfile(dir.at("z.lbm"), cut);
  ASSERT_EQ(readiff(dir.at("z.lbm").c_str()), nullptr);
  EXPECT_EQ(bmw, 320);
  EXPECT_EQ(colormap[1], 0);
  // Pixel 1000 is x = 40, y = 3, where pattern gives 362 & 0xFF = 106, so a zero here means BODY
  // was not decoded.
  EXPECT_EQ(picloc[1000], 0);
}

TEST_F(iff, truncated) {
  for (int i = 0; i < picsize; ++i) source[size_t(i)] = pattern(i % picw, i / picw);
  std::array<uint8_t, 768> pal{};
  pal[3] = 77;
  const std::string whole = dir.at("whole.lbm");
  ASSERT_EQ(writeiff(whole.c_str(), picw, pich, sourceline, pal.data()), 0);
  const bytes f = getfile(whole);
  const size_t bodyhalf = 824 + (f.size() - 824) / 2;
  struct cut { size_t len; const char* result; };
  // The first 12 bytes decide whether the file is accepted. Past them a cut is no error, be it in
  // BMHD (30), in CMAP (100) or two bytes into BODY (826).
  const std::vector<cut> cuts = {{0, "Picture file must be in IFF format.\n"},
                                 {6, "Picture file must be in IFF format.\n"},
                                 {12, nullptr}, {30, nullptr}, {100, nullptr},
                                 {826, nullptr}, {bodyhalf, nullptr}, {f.size() - 1, nullptr}};
  for (const cut& c : cuts) {
    const std::string p = dir.at("cut.lbm");
    putfile(p, bytes(f.begin(), f.begin() + long(c.len)));
    const char* r = readiff(p.c_str());
    EXPECT_STREQ(r, c.result) << "cut at " << c.len;
  }
  // the rows before the cut are intact; rows wholly after it read as all ones
  putfile(dir.at("cut.lbm"), bytes(f.begin(), f.begin() + long(bodyhalf)));
  ASSERT_EQ(readiff(dir.at("cut.lbm").c_str()), nullptr);
  EXPECT_EQ(memcmp(picloc, source.data(), 10 * picw), 0);
  for (int x = 0; x < picw; ++x) ASSERT_EQ(picloc[199 * picw + x], 255) << x;
  EXPECT_EQ(colormap[3], 77);
}

TEST_F(iff, readerrorendsthefile) {
  for (int i = 0; i < picsize; ++i) source[size_t(i)] = pattern(i % picw, i / picw);
  std::array<uint8_t, 768> pal{};
  const std::string p = dir.at("p.lbm");
  ASSERT_EQ(writeiff(p.c_str(), picw, pich, sourceline, pal.data()), 0);
  // Armed only after the picture is written, so that nothing before readiff uses up the countdown.
  // Five good reads give 5120 bytes, 4296 of them body; four rows need at most 4 x 8 x 41 = 1312.
  readfail = 6;   // the reader takes 1024 bytes at a time: rows in the first 5 KB survive
  EXPECT_EQ(readiff(p.c_str()), nullptr);
  EXPECT_EQ(readfail, 0);
  readfail = 0;
  EXPECT_EQ(memcmp(picloc, source.data(), 4 * picw), 0);
  for (int x = 0; x < picw; ++x) ASSERT_EQ(picloc[199 * picw + x], 255) << x;
  // When the very first read fails the reader has no header, so it answers as for an empty file.
  readfail = 1;
  EXPECT_STREQ(readiff(p.c_str()), "Picture file must be in IFF format.\n");
  readfail = 0;
}

TEST_F(iff, oversizecropped) {
  // 1100 x 260 in 10 planes: rows of 138 bytes, more than 8 planes, more than 320 x 200
  picspec s;
  s.w = 1100;
  s.h = 260;
  s.planes = 10;
  s.pixel = pattern;
  putfile(dir.at("big.lbm"), buildilbm(s));
  ASSERT_EQ(readiff(dir.at("big.lbm").c_str()), nullptr);
  EXPECT_EQ(bmw, 1100);
  EXPECT_EQ(bmh, 260);
  EXPECT_EQ(depth, 10);
  int wrong = 0;
  // Only the top left 320 x 200 is kept, but the reader must still consume all 138 bytes of each
  // plane row and all ten planes, or the next row would start at the wrong place.
  for (int y = 0; y < pich; ++y)
    for (int x = 0; x < picw; ++x) wrong += picloc[y * picw + x] != pattern(x, y);
  EXPECT_EQ(wrong, 0);
}

TEST_F(iff, runspastarowend) {
  // 320 wide, 1 plane, 3 rows: a literal run of 128 and a repeat of 128 for rows of 40
  bytes bmhd(20, 0);
  bmhd[0] = 1; bmhd[1] = 64; bmhd[3] = 3; bmhd[8] = 1; bmhd[10] = 1;
  // The literal 0x7F brings 128 bytes of 0xFF; row 0 takes 40 and the other 88 must be dropped,
  // since row 1 is expected to be zero. 0x81 then repeats 0x00 128 times for row 1, and 0xD9 gives
  // row 2 its 40 bytes of 0xF0.
  bytes body = {0x7F};
  body.insert(body.end(), 128, 0xFF);
  body.push_back(0x81);
  body.push_back(0x00);
  body.push_back(0xD9);
  body.push_back(0xF0);
  bytes form;
  addid(form, "ILBM");
  addchunk(form, "BMHD", bmhd);
  addchunk(form, "BODY", body);
  bytes file;
  addid(file, "FORM");
  add32(file, uint32_t(form.size()));
  file.insert(file.end(), form.begin(), form.end());
  putfile(dir.at("runs.lbm"), file);
  ASSERT_EQ(readiff(dir.at("runs.lbm").c_str()), nullptr);
  for (int x = 0; x < picw; ++x) {
    ASSERT_EQ(picloc[x], 1) << x;
    ASSERT_EQ(picloc[picw + x], 0) << x;
    ASSERT_EQ(picloc[2 * picw + x], (x % 8) < 4 ? 1 : 0) << x;
  }
}

TEST_F(iff, notilbm) {
  // A well-formed FORM of another type is refused just like a file that is no FORM at all.
  putfile(dir.at("a.lbm"), {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'C', 'B', 'M'});
  EXPECT_STREQ(readiff(dir.at("a.lbm").c_str()), "Picture file must be in IFF format.\n");
  putfile(dir.at("b.lbm"), {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0});
  EXPECT_STREQ(readiff(dir.at("b.lbm").c_str()), "Picture file must be in IFF format.\n");
  EXPECT_STREQ(readiff(dir.at("none.lbm").c_str()), "Cannot open picture file.\n");
  EXPECT_STREQ(readiff(dir.path.c_str()), "Cannot open picture file.\n");
}

TEST_F(iff, localhideslibrary) {
  ASSERT_EQ(mkdir(dir.at("home").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir.at("home/.groxer").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir.at("lib").c_str(), 0700), 0);
  snprintf(localname.data(), localname.size(), "%s", dir.at("home").c_str());
  snprintf(localdirname.data(), localdirname.size(), ".groxer");
  snprintf(libname.data(), libname.size(), "%s", dir.at("lib").c_str());
  picspec s;
  s.pixel = pattern4;
  s.cmap = {1, 1, 1};
  putfile(dir.at("lib/p.lbm"), buildilbm(s));
  ASSERT_EQ(doiff("p.lbm"), nullptr);
  EXPECT_EQ(colormap[0], 1);
  // Both files hold the same pixels, so the palette alone tells which one doiff opened: 1 for the
  // library's, 2 for the home's.
  s.cmap = {2, 2, 2};
  putfile(dir.at("home/.groxer/p.lbm"), buildilbm(s));
  ASSERT_EQ(doiff("p.lbm"), nullptr);
  EXPECT_EQ(colormap[0], 2);
  EXPECT_STREQ(doiff("q.lbm"), "Cannot open picture file.\n");
}

TEST_F(iff, failedwriteleavesoldfile) {
  const std::string p = dir.at("keep.lbm");
  const bytes old = {'o', 'l', 'd'};
  putfile(p, old);
  // a picture that packs to over 5000 bytes, so that every size limit below cuts it short
  for (int i = 0; i < picsize; ++i) source[size_t(i)] = pattern(i % picw, i / picw);
  std::array<uint8_t, 768> pal{};
  EXPECT_EQ(writeiff(dir.at("missing/x.lbm").c_str(), picw, pich, sourceline, pal.data()), 1);
  EXPECT_EQ(writeiff(p.c_str(), 0, pich, sourceline, pal.data()), 1);
  EXPECT_EQ(writeiff(p.c_str(), 641, pich, sourceline, pal.data()), 1);
  // a file size limit makes the writes fail part way
  for (rlim_t limit : {rlim_t(0), rlim_t(100), rlim_t(5000), rlim_t(20000)}) {
    // The limit binds a whole process and the hard limit is lowered too, so each try runs in a
    // child and the parent keeps its own limits.
    const pid_t pid = fork();
    if (pid == 0) {
      // SIGXFSZ would kill the child at the limit. Ignored, it lets the write fail with an error
      // that writeiff can report.
      signal(SIGXFSZ, SIG_IGN);
      rlimit rl = {limit, limit};
      setrlimit(RLIMIT_FSIZE, &rl);
      // _exit hands writeiff's result to the parent without running the test program's exit
      // handlers or flushing its buffered output twice.
      _exit(writeiff(p.c_str(), picw, pich, sourceline, pal.data()));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << limit;
    EXPECT_EQ(getfile(p), old);
    EXPECT_EQ(listdir(dir.path).size(), 1u) << limit;
  }
}

}  // namespace
