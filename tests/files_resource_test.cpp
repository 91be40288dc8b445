// Resource file: reading, replacing, growing and deleting resources, refused files, and
// writes made to fail at every step.
#include "files/files.h"
#include "files_testlib.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// ---- failure injection: while armed, the failat-th file call answers EIO -------------------

namespace {
int failat = 0;   // 0 disarmed; counts down over the calls below
// Uses up one count per shimmed call and is true only on the call that takes failat from 1 to 0.
// With failat 3, two calls pass, the third fails and later ones run normally. A test can therefore
// tell from failat being back at 0 that the failure took place.
bool tick() {
  if (failat <= 0) return false;
  return --failat == 0;
}
template <typename F>
F real(const char* name) {
  // RTLD_NEXT searches the objects loaded after this one, so the shim reaches the C library's
  // function. Calling the plain name here would come back to the shim and recurse.
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

// The asm labels give these functions the C library's symbol names, so calls linked against those
// names land here, while the C++ names stay clear of the declarations in the system headers.
extern "C" int shimopen(const char* path, int flags, ...) __asm__("open");
extern "C" ssize_t shimwrite(int fd, const void* buf, size_t n) __asm__("write");
extern "C" ssize_t shimpwrite(int fd, const void* buf, size_t n, off_t off) __asm__("pwrite");
extern "C" ssize_t shimread(int fd, void* buf, size_t n) __asm__("read");
extern "C" ssize_t shimpread(int fd, void* buf, size_t n, off_t off) __asm__("pread");
extern "C" int shimfsync(int fd) __asm__("fsync");
extern "C" int shimclose(int fd) __asm__("close");
extern "C" int shimrename(const char* a, const char* b) __asm__("rename");

extern "C" int shimopen(const char* path, int flags, ...) {
  mode_t mode = 0;
  // A caller passes a mode only along with O_CREAT; reading the variable argument without it would
  // be undefined. Otherwise the 0 handed on is ignored by open.
  if (flags & O_CREAT) {
    va_list ap;
    va_start(ap, flags);
    mode = mode_t(va_arg(ap, int));
    va_end(ap);
  }
  if (tick()) return errno = EIO, -1;
  return real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}
extern "C" ssize_t shimwrite(int fd, const void* buf, size_t n) {
  // Write calls fail as on a full disk, with ENOSPC, unlike the EIO of the other shims.
  if (tick()) return errno = ENOSPC, -1;
  return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, buf, n);
}
extern "C" ssize_t shimpwrite(int fd, const void* buf, size_t n, off_t off) {
  if (tick()) return errno = ENOSPC, -1;
  return real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, buf, n, off);
}
extern "C" ssize_t shimread(int fd, void* buf, size_t n) {
  if (tick()) return errno = EIO, -1;
  return real<ssize_t (*)(int, void*, size_t)>("read")(fd, buf, n);
}
extern "C" ssize_t shimpread(int fd, void* buf, size_t n, off_t off) {
  if (tick()) return errno = EIO, -1;
  return real<ssize_t (*)(int, void*, size_t, off_t)>("pread")(fd, buf, n, off);
}
extern "C" int shimfsync(int fd) {
  if (tick()) return errno = EIO, -1;
  return real<int (*)(int)>("fsync")(fd);
}
extern "C" int shimclose(int fd) {
  // The descriptor is really closed before the failure is reported; failing first would leak one
  // on each injected close over the hundreds of runs below.
  const int r = real<int (*)(int)>("close")(fd);
  if (tick()) return errno = EIO, -1;
  return r;
}
extern "C" int shimrename(const char* a, const char* b) {
  if (tick()) return errno = EIO, -1;
  return real<int (*)(const char*, const char*)>("rename")(a, b);
}

namespace {

// A resource file of n entries whose data lie in the file in the order given.
struct piece { int entry; bytes data; };
// Layout: four magic bytes, the entry count, one offset and length pair per entry, then the data.
// Offsets count from the start of the file, so data begin at 8 + 8 * n. With n = 2 and pieces of
// 180 and 60 bytes the pairs are (24, 180) and (204, 60), and the file is 264 bytes long. An entry
// without a piece keeps the pair (0, 0), which means absent. Each piece's entry must be below n,
// as it indexes the vectors unchecked.
bytes resfile(uint32_t n, const std::vector<piece>& pieces, const char* magic = "GROX") {
  bytes f(magic, magic + 4);
  add32(f, n);
  std::vector<uint32_t> off(n, 0), len(n, 0);
  uint32_t at = 8 + 8 * n;
  for (const piece& p : pieces) {
    off[size_t(p.entry)] = at;
    len[size_t(p.entry)] = uint32_t(p.data.size());
    at += uint32_t(p.data.size());
  }
  for (uint32_t i = 0; i < n; ++i) {
    add32(f, off[i]);
    add32(f, len[i]);
  }
  for (const piece& p : pieces) f.insert(f.end(), p.data.begin(), p.data.end());
  return f;
}

// Reads a big-endian 32-bit field, the byte order of the count and the directory; the bytes up to
// at + 3 must exist.
uint32_t be(const bytes& f, size_t at) {
  return uint32_t(f[at]) << 24 | uint32_t(f[at + 1]) << 16 | uint32_t(f[at + 2]) << 8 | f[at + 3];
}

// The values wrap at 256: filled(500, 3) reaches 0 again at index 253. Different starting values
// make the resources of a test distinguishable.
bytes filled(size_t n, uint8_t first) {
  bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(first + i);
  return b;
}

class resource : public ::testing::Test {
 protected:
  std::string dir, file;
  void SetUp() override {
    filesreset();
    dir = maketempdir();
    file = dir + "/levels.gxl";
    // Points getresource and putresource at a file that does not exist yet; a test creates it with
    // putfile.
    snprintf(resourcename.data(), resourcename.size(), "%s", file.c_str());
  }
  void TearDown() override {
    // Disarms the injection even when a test ended early, so a leftover count cannot fail calls in
    // the next one.
    failat = 0;
  }
  // Answers just the bytes getresource reported. An error and an absent resource both come back
  // empty, so tests that care about the code call getresource themselves.
  bytes get(int n, int max) {
    bytes b(size_t(std::max(max, 0)) + 8, 0xEE);
    const int r = getresource(n, b.data(), max);
    b.resize(size_t(std::max(r, 0)));
    return b;
  }
};

TEST_F(resource, reading) {
  const bytes a = filled(180, 1), c = filled(30, 100);
  // The data lie in the opposite order to the numbers, entry 2 at 40 and entry 0 at 70, so a
  // reader has to go by the stored offsets.
  putfile(file, resfile(4, {{2, c}, {0, a}}));
  struct row { int n, max, result; const bytes* data; };
  const std::vector<row> cases = {
      {0, 180, 180, &a}, {0, 4000, 180, &a}, {2, 30, 30, &c},
      {1, 100, 0, nullptr},   // absent
      {4, 100, 0, nullptr},   // at the directory's end
      {400, 100, 0, nullptr}, {-1, 100, 0, nullptr}, {0, 0, 0, nullptr},
  };
  for (const row& r : cases) {
    bytes b(size_t(std::max(r.max, 0)) + 8, 0xEE);
    EXPECT_EQ(getresource(r.n, b.data(), r.max), r.result) << r.n << " " << r.max;
    if (r.data) {
      EXPECT_TRUE(std::equal(r.data->begin(), r.data->end(), b.begin()));
    }
    // The buffer is 8 bytes longer than max, so this index is valid even when the answer fills
    // max. For a result of 0 it checks that the first byte was left alone.
    EXPECT_EQ(b[size_t(std::max(r.result, 0))], 0xEE) << "wrote past the answer";
  }
  const bytes first = get(0, 20);
  EXPECT_EQ(first, bytes(a.begin(), a.begin() + 20));
}

TEST_F(resource, refusedfiles) {
  bytes buf(64);
  // The file is still missing here: both calls answer -1, and the write must not create it.
  EXPECT_EQ(getresource(0, buf.data(), 64), -1);
  EXPECT_EQ(putresource(0, buf.data(), 4), -1);
  EXPECT_TRUE(listdir(dir).empty());

  struct row { bytes content; int code; };
  bytes many = resfile(0, {});
  many[4] = 0; many[5] = 0; many[6] = 2; many[7] = 1;   // claims 513 entries
  bytes cut = resfile(3, {{0, filled(10, 0)}});
  // A directory of 3 entries ends at byte 32; at 20 bytes entry 0 is whole and entry 1 has only
  // its offset.
  cut.resize(20);                                        // directory cut short
  const std::vector<row> cases = {
      {{'G', 'R', 'O'}, -2},
      {resfile(1, {{0, filled(9, 1)}}, "GRIX"), -3},
      {many, -3},
  };
  for (const row& r : cases) {
    putfile(file, r.content);
    EXPECT_EQ(getresource(0, buf.data(), 64), r.code);
    EXPECT_EQ(putresource(0, buf.data(), 4), r.code);
    EXPECT_EQ(getfile(file), r.content);
    EXPECT_EQ(listdir(dir).size(), 1u);
  }
  putfile(file, cut);
  EXPECT_EQ(putresource(1, buf.data(), 4), -2);
  EXPECT_EQ(getfile(file), cut);

  // numbers beyond the 512-entry directory
  const bytes good = resfile(2, {{0, filled(5, 0)}});
  putfile(file, good);
  EXPECT_EQ(putresource(512, buf.data(), 4), -5);
  EXPECT_EQ(putresource(-1, buf.data(), 4), -5);
  EXPECT_EQ(putresource(0, buf.data(), -3), -5);
  EXPECT_EQ(getfile(file), good);
  // 511 is the highest number allowed, and storing it makes the 2-entry directory grow to 512
  // entries.
  EXPECT_EQ(putresource(511, buf.data(), 4), 0);
  EXPECT_EQ(get(511, 10), bytes(buf.begin(), buf.begin() + 4));
}

// The expected files spell out the rule for a write: the old data of entry n are taken out, the
// other data close up in their existing order, and the new data go last. The directory grows to n
// + 1 entries when needed and never shrinks; empty data delete the entry.
TEST_F(resource, writes) {
  const bytes a = filled(180, 1), b = filled(60, 50), c = filled(33, 200), d = filled(7, 9);
  struct row {
    const char* what;
    bytes before;
    int n;
    bytes data;
    bytes after;
  };
  const std::vector<row> cases = {
      {"grow to 8 entries", resfile(2, {{0, a}, {1, b}}), 7, d, resfile(8, {{0, a}, {1, b}, {7, d}})},
      {"same length moves to the end", resfile(3, {{0, a}, {1, b}, {2, c}}), 0, filled(180, 7),
       resfile(3, {{1, b}, {2, c}, {0, filled(180, 7)}})},
      {"middle replaced longer", resfile(3, {{0, a}, {1, b}, {2, c}}), 1, a,
       resfile(3, {{0, a}, {2, c}, {1, a}})},
      {"delete", resfile(3, {{0, a}, {1, b}, {2, c}}), 1, {}, resfile(3, {{0, a}, {2, c}})},
      {"delete the highest keeps its entry", resfile(3, {{0, a}, {2, c}}), 2, {},
       resfile(3, {{0, a}})},
      {"add to an empty file", resfile(0, {}), 0, a, resfile(1, {{0, a}})},
      {"data order kept", resfile(3, {{2, c}, {0, a}, {1, b}}), 0, d,
       resfile(3, {{2, c}, {1, b}, {0, d}})},
  };
  for (const row& r : cases) {
    putfile(file, r.before);
    ASSERT_EQ(putresource(r.n, r.data.data(), int(r.data.size())), 0) << r.what;
    EXPECT_EQ(getfile(file), r.after) << r.what;
    EXPECT_EQ(get(r.n, 4000), r.data) << r.what;
    EXPECT_EQ(listdir(dir).size(), 1u) << r.what;
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << r.what;
  }
  // the grown directory: entries 2 to 6 absent, old offsets up by 48
  putfile(file, resfile(2, {{0, a}, {1, b}}));
  ASSERT_EQ(putresource(7, d.data(), int(d.size())), 0);
  const bytes f = getfile(file);
  // Byte 11 is the low byte of entry 0's offset. Six new entries of 8 bytes move it from 24 to 72.
  EXPECT_EQ(f[11], 8 + 16 + 48);
  for (int i = 2; i < 7; ++i) EXPECT_EQ(get(i, 100).size(), 0u);
  EXPECT_EQ(get(1, 100), b);
}

// Before a write the directory must fit the data: every stored entry past the directory,
// inside the file and over no other. A damaged file is refused whole (and stays readable as
// before); a sound one with a gap or trailing bytes is written.
TEST_F(resource, damageddirectoriesrefusedforwriting) {
  const bytes a = filled(40, 1), b = filled(30, 100);
  const bytes good = resfile(3, {{0, a}, {2, b}});   // data from 32: a at 32, b at 72, end 102
  // Overwrites 32-bit fields of good, given as position and value, after adding extra filler bytes
  // at the end. Entry i has its offset at 8 + 8 * i and its length 4 further on, so 24 and 28
  // describe entry 2. Setting the length at 28 to 31 makes the entry end at 72 + 31 = 103, one
  // past the 102 bytes of the file.
  auto patched = [&](std::vector<std::pair<size_t, uint32_t>> fields, size_t extra = 0) {
    bytes f = good;
    f.resize(f.size() + extra, 0x5A);
    for (const auto& [at, v] : fields)
      for (int k = 0; k < 4; ++k) f[at + size_t(k)] = uint8_t(v >> (24 - 8 * k));
    return f;
  };
  struct row {
    const char* what;
    bytes content;
    int code;
  };
  const std::vector<row> rows = {
      {"an entry inside the directory", patched({{8, 16}}), -7},
      {"an entry past the end", patched({{24, 90}}), -7},
      {"a length past the end", patched({{28, 31}}), -7},
      {"two entries overlapping", patched({{24, 60}}), -7},
      {"an entry over another, wholly", patched({{24, 40}, {28, 10}}), -7},
      {"the entry count raised", patched({{4, 9}}, 48), -7},
      {"a gap between entries", patched({{24, 80}, {28, 22}}), 0},
      {"bytes after the last entry", patched({}, 17), 0},
      {"an absent entry with a length", patched({{20, 999}}), 0},
  };
  for (const row& r : rows) {
    putfile(file, r.content);
    bytes seen(64);
    EXPECT_GE(getresource(0, seen.data(), 64), 0) << r.what << ": reading refused";
    const bytes d = filled(5, 9);
    EXPECT_EQ(putresource(1, d.data(), 5), r.code) << r.what;
    if (r.code != 0) {
      EXPECT_EQ(getfile(file), r.content) << r.what;
    } else {
      EXPECT_EQ(get(1, 10), d) << r.what;
      // The expected data are found through the original content's own offset and length for entry
      // 0, since the write may have moved them.
      EXPECT_EQ(get(0, 100), bytes(r.content.begin() + be(r.content, 8), r.content.begin() + be(r.content, 8) + be(r.content, 12))) << r.what;
    }
    EXPECT_EQ(listdir(dir).size(), 1u) << r.what;
  }
  EXPECT_NE(std::string(resourcefault(-7)).find("damaged"), std::string::npos);
}

// Repeats each change with the failure one call later every time, until the change completes
// untouched. Whatever call fails, the file must hold either the old content or the complete
// change, with no temporary left beside it.
TEST_F(resource, failedwritesleavetheoldfile) {
  const bytes old = resfile(4, {{0, filled(180, 1)}, {1, filled(500, 3)}, {3, filled(2000, 5)}});
  const bytes d = filled(3000, 77);
  struct job { int n; bytes data; };
  const std::vector<job> jobs = {{1, d}, {9, d}, {3, {}}, {0, filled(180, 2)}};
  for (const job& j : jobs) {
    int result = -99, step = 0, latefail = 0;
    for (step = 1; step < 500; ++step) {
      // Restored while the injection is disarmed, so these calls do not use up the count and every
      // step starts from the same file.
      putfile(file, old);
      failat = step;
      result = putresource(j.n, j.data.data(), int(j.data.size()));
      const bool fired = failat == 0;
      // In a run that did not fire, the remaining count would otherwise hit the file calls of the
      // checks below.
      failat = 0;
      if (!fired) break;   // the call ran out of steps before the failure: it succeeded
      ASSERT_EQ(listdir(dir).size(), 1u) << "step " << step << " of " << j.n;
      // Once the new file is in place a failure no longer undoes the change, so the answer is 0
      // and the new data must be readable.
      if (result == 0) {   // closing the old file and syncing the directory after the rename
        ++latefail;
        EXPECT_EQ(get(j.n, 4000), j.data) << "step " << step;
        continue;
      }
      EXPECT_TRUE(result == -1 || result == -2 || result == -4 || result == -6) << result;
      ASSERT_EQ(getfile(file), old) << "step " << step << " of " << j.n;
    }
    EXPECT_LE(latefail, 4);
    EXPECT_EQ(result, 0) << j.n;
    // step is now one more than the number of calls the change made, so this asks for at least 8
    // of them and shows that the shims are really in the path.
    EXPECT_GT(step, 8) << "too few steps to fail";
    EXPECT_EQ(get(j.n, 4000), j.data);
  }
}

}  // namespace
