// Writers of the library and of the local files, side by side: processes writing at the same
// time lose no change, a level and its movie change in one replace, temporaries are created
// exclusively and cleaned up after a crash, ending signals wait for a replace, a damaged
// library is never written, and links stay links.
#include "files/files.h"
#include "files_testlib.h"
#include "flow_helpers.h"
#include "support/support.h"
#include "x/x.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string tool = std::string(GROXER_BUILD_DIR) + "/tools/groxtool/groxtool";
const std::string library = std::string(GROXER_BUILD_LIB) + "/levels.gxl";

// resource n of the library at path ("" when absent)
std::string record(const std::string& path, int n) {
  setresourcefile(path);
  std::vector<uint8_t> buf(500000);
  const int got = getresource(n, buf.data(), int(buf.size()));
  return got > 0 ? std::string(buf.begin(), buf.begin() + got) : std::string();
}

std::string pattern(size_t n, int seed) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 31 + size_t(seed) * 7) % 251);
  return s;
}

int put(int n, const std::string& data) {
  return putresource(n, reinterpret_cast<const uint8_t*>(data.data()), int(data.size()));
}

// a library of a few resources, at dir/levels.gxl, which becomes the resource file
std::string smalllibrary(const std::string& dir) {
  const std::string path = dir + "/levels.gxl";
  EXPECT_TRUE(writefile(path, std::string("GROX\0\0\0\0", 8), 0600));
  setresourcefile(path);
  for (int r = 0; r < 4; ++r) EXPECT_EQ(put(r, pattern(50 + 10 * size_t(r), r)), 0);
  return path;
}

std::vector<std::string> temporaries(const std::string& dir) {
  std::vector<std::string> t;
  for (const std::string& n : listdir(dir))
    if (n.find(".tmp") != std::string::npos || n.find(".new") != std::string::npos) t.push_back(n);
  return t;
}

bool islink(const std::string& p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string linkof(const std::string& p) {
  std::array<char, 4096> b{};
  const ssize_t n = readlink(p.c_str(), b.data(), b.size() - 1);
  return n > 0 ? std::string(b.data(), size_t(n)) : std::string();
}

// Runs f in a child process that ends with _exit (the support's clean-up of the temporary
// directories belongs to the parent): its status 0 when f answered true.
pid_t spawn(const std::function<bool()>& f) {
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) _exit(f() ? 0 : 1);
  return pid;
}

int waitfor(pid_t pid) {
  int st = 0;
  if (waitpid(pid, &st, 0) != pid) return -1;
  return st;
}

// groxtool with the arguments (already quoted), run in a directory of its own
shellresult groxtool(const std::string& args, const std::string& env = "") {
  const std::string dir = maketempdir();
  return runshell("env -u GROXER_LIB HOME='" + dir + "' " + env + " '" + tool + "' " + args, dir);
}

// the text of level n of the shipped library, as groxtool export gives it
std::string leveltext(int n) {
  const shellresult r = groxtool("export " + std::to_string(n) + " --levels '" + library + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

std::string copyof(const std::string& from, const std::string& dir) {
  const std::string path = dir + "/levels.gxl";
  EXPECT_TRUE(writefile(path, readfile(from), 0600));
  return path;
}

// Two process ids for the temporaries' names: one whose process has ended and been reaped, so
// that it names no process now, and one of a process that runs until hold is closed.
struct writerpids {
  pid_t dead = -1, alive = -1;
  int hold = -1;
};

class writers : public ::testing::Test {
 protected:
  std::string dir;
  int keepwait = lockwait;
  void SetUp() override {
    filesreset();
    dir = maketempdir();
  }
  void TearDown() override { lockwait = keepwait; }
  static writerpids pids() {
    writerpids w;
    w.dead = spawn([] { return true; });
    EXPECT_EQ(waitfor(w.dead), 0);
    int hold[2];
    EXPECT_EQ(pipe(hold), 0);
    w.alive = spawn([&] {
      close(hold[1]);
      char b;
      return read(hold[0], &b, 1) == 0;
    });
    close(hold[0]);
    w.hold = hold[1];
    return w;
  }
};

// ---- two writers lose nothing ----------------------------------------------------------

// Three processes store resources of their own as fast as they can, all at once; every one
// of them is there afterwards, with its data.
TEST_F(writers, concurrentprocesseslosenochange) {
  const std::string lib = smalllibrary(dir);
  constexpr int procs = 3, each = 40;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> kids;
  for (int c = 0; c < procs; ++c)
    kids.push_back(spawn([&, c] {
      close(go[1]);
      char b;
      if (read(go[0], &b, 1) != 0) return false;   // all start when the pipe closes
      for (int i = 0; i < each; ++i)
        if (put(4 + c + procs * i, pattern(20 + size_t(i), 100 * c + i)) != 0) return false;
      return true;
    }));
  close(go[0]);
  close(go[1]);
  for (const pid_t k : kids) EXPECT_EQ(waitfor(k), 0) << "a store failed";
  for (int c = 0; c < procs; ++c)
    for (int i = 0; i < each; ++i)
      EXPECT_EQ(record(lib, 4 + c + procs * i), pattern(20 + size_t(i), 100 * c + i))
          << "process " << c << " store " << i << " lost";
  for (int r = 0; r < 4; ++r) EXPECT_EQ(record(lib, r), pattern(50 + 10 * size_t(r), r));
  EXPECT_EQ(temporaries(dir), std::vector<std::string>());
}

// Two groxtool import loops into one library, each with its own level numbers: all imports
// report success and every level is there afterwards.
TEST_F(writers, concurrentimportsallland) {
  const std::string lib = copyof(library, dir);
  const std::string texts = maketempdir();
  ASSERT_TRUE(writefile(texts + "/a.txt", leveltext(1)));
  ASSERT_TRUE(writefile(texts + "/b.txt", leveltext(2)));
  const std::string a = record(library, 0), b = record(library, 2);
  ASSERT_EQ(a.size(), size_t(levelrecsize));
  ASSERT_NE(a, b);
  constexpr int per = 20;
  std::string odd, even;
  for (int i = 0; i < per; ++i) {
    odd += " " + std::to_string(2 * i + 1);
    even += " " + std::to_string(2 * i + 2);
  }
  auto loop = [&](const std::string& numbers, const char* text) {
    return "(for n in" + numbers + "; do '" + tool + "' import $n '" + texts + "/" + text +
           "' --force --levels '" + lib + "' >/dev/null || exit 1; done)";
  };
  const shellresult r = runshell(loop(odd, "a.txt") + " & p=$!; " + loop(even, "b.txt") +
                                     " & q=$!; wait $p || exit 1; wait $q || exit 2",
                                 texts);
  EXPECT_EQ(r.status, 0) << r.err;
  for (int n = 1; n <= 2 * per; ++n) {
    EXPECT_EQ(record(lib, 2 * n - 2), n % 2 ? a : b) << "level " << n << " lost";
    EXPECT_EQ(record(lib, 2 * n - 1), "") << "level " << n << " kept its old movie";
  }
  EXPECT_EQ(temporaries(dir), std::vector<std::string>());
}

// A writer that cannot have the lock within lockwait gives up with its own answer and leaves
// the file alone; files that cannot be locked are answered at once, without blocking.
TEST_F(writers, lockthatcannotbehadisafailure) {
  const std::string lib = smalllibrary(dir);
  const std::string old = readfile(lib);
  filelock held;
  ASSERT_EQ(lockopen(held, lib.c_str()), 0);
  lockwait = 300;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(put(2, "new"), -8);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(ms, 290);
  EXPECT_LT(ms, 3000);
  EXPECT_EQ(readfile(lib), old);
  EXPECT_EQ(listdir(dir).size(), 1u);
  lockclose(held);
  EXPECT_EQ(put(2, "new"), 0);
  EXPECT_EQ(record(lib, 2), "new");

  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
  for (const char* name : {"missing", "fifo", "sub"}) {
    filelock l;
    EXPECT_EQ(lockopen(l, (dir + "/" + name).c_str()), -1) << name;
    EXPECT_EQ(l.fd, -1) << name;
    setresourcefile(dir + "/" + name);
    EXPECT_EQ(put(0, "x"), -1) << name;
  }
}

// A writer that waited while the holder put a new file in place writes into that new file,
// not into the old one it had opened.
TEST_F(writers, waiterrereadsthereplacedfile) {
  const std::string lib = smalllibrary(dir);
  filelock held;
  ASSERT_EQ(lockopen(held, lib.c_str()), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t kid = spawn([&] {
    lockclose(held);   // the parent's lock, shared since the fork, is the parent's alone
    close(ready[0]);
    const bool written = write(ready[1], "r", 1) == 1;
    return written && put(9, "from the waiter") == 0;
  });
  close(ready[1]);
  char b;
  ASSERT_EQ(read(ready[0], &b, 1), 1);
  close(ready[0]);
  usleep(100 * 1000);   // the child is waiting for the lock by now, on the old file
  // the holder's change: a new file with resource 7 added, put in the old one's place
  const std::string built = dir + "/built.gxl", mine = pattern(77, 5);
  ASSERT_TRUE(writefile(built, readfile(lib), 0600));
  setresourcefile(built);
  ASSERT_EQ(put(7, mine), 0);
  ASSERT_EQ(rename(built.c_str(), lib.c_str()), 0);
  lockclose(held);
  EXPECT_EQ(waitfor(kid), 0);
  EXPECT_EQ(record(lib, 7), mine) << "the waiter wrote over the holder's change";
  EXPECT_EQ(record(lib, 9), "from the waiter");
  EXPECT_EQ(record(lib, 3), pattern(80, 3));
}

// ---- one change, one replace -------------------------------------------------------------

// groxtool import over a level that has a movie, with the disk full after b bytes: the
// library is either exactly as it was (import fails) or holds the new level without the old
// movie (import succeeds); never the new level beside the stale movie.
TEST_F(writers, importisonereplace) {
  const std::string lib = copyof(library, dir);
  const std::string text = maketempdir() + "/level.txt";
  ASSERT_TRUE(writefile(text, leveltext(2)));
  const std::string old = readfile(lib);
  const std::string movie = record(lib, 1);
  ASSERT_FALSE(movie.empty()) << "level 1 of the library has no movie";
  const long full = long(old.size()), after = full - long(movie.size());
  const char* asan = getenv("ASAN_OPTIONS");
  const std::string env = std::string("LD_PRELOAD='") + FAILWRITE_SO +
                          "' ASAN_OPTIONS='verify_asan_link_order=0" + (asan ? ":" : "") +
                          (asan ? asan : "") + "'";
  for (const long b : {0L, 1L, after / 2, after - 1, after, full - 1, full, full + after / 2, 2 * full}) {
    SCOPED_TRACE("disk full after " + std::to_string(b) + " bytes");
    ASSERT_TRUE(writefile(lib, old, 0600));
    const shellresult r =
        groxtool("import 1 '" + text + "' --force --levels '" + lib + "'", env + " GROXER_FAILWRITE=" + std::to_string(b));
    if (b < after) {
      EXPECT_NE(r.status, 0);
      EXPECT_NE(r.err.find("cannot write the new library"), std::string::npos) << r.err;
      EXPECT_TRUE(readfile(lib) == old) << "a failed import changed the library";
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(record(lib, 0), record(library, 2));
      EXPECT_EQ(record(lib, 1), "") << "the stale movie stayed";
    }
    // no temporary stays: the library, and the level-name file once the import got that far
    std::vector<std::string> left = listdir(dir);
    std::erase(left, std::string("levels.names"));
    EXPECT_EQ(left, std::vector<std::string>{"levels.gxl"});
  }
}

// Several changes in one call land together, in the order given, each number at most once.
TEST_F(writers, severalchangesinonereplace) {
  const std::string lib = smalllibrary(dir);
  const std::string a = pattern(33, 1), b = pattern(44, 2);
  struct row {
    const char* what;
    std::vector<resedit> edits;
    int answer;
  };
  const std::vector<row> rows = {
      {"replace and delete", {{1, reinterpret_cast<const uint8_t*>(a.data()), 33}, {2, nullptr, 0}}, 0},
      {"two new, growing", {{9, reinterpret_cast<const uint8_t*>(b.data()), 44}, {6, reinterpret_cast<const uint8_t*>(a.data()), 33}}, 0},
      {"a number twice", {{3, nullptr, 0}, {3, reinterpret_cast<const uint8_t*>(a.data()), 33}}, -5},
      {"one out of range", {{3, nullptr, 0}, {512, reinterpret_cast<const uint8_t*>(a.data()), 33}}, -5},
  };
  for (const row& r : rows) {
    const std::string before = readfile(lib);
    setresourcefile(lib);
    EXPECT_EQ(putresources(r.edits.data(), int(r.edits.size())), r.answer) << r.what;
    if (r.answer != 0) {
      EXPECT_EQ(readfile(lib), before) << r.what;
      continue;
    }
    for (const resedit& e : r.edits)
      EXPECT_EQ(record(lib, e.n), std::string(reinterpret_cast<const char*>(e.data), size_t(e.len))) << r.what;
  }
  // the second call's data went to the end of the file, in the order of the changes
  const std::string f = readfile(lib);
  ASSERT_GE(f.size(), 77u);
  EXPECT_EQ(f.substr(f.size() - 77), b + a);
  EXPECT_EQ(record(lib, 0), pattern(50, 0));
  EXPECT_EQ(record(lib, 3), pattern(80, 3));
}

// The level editor's alt-w over a level with a movie, in the running game with the disk full
// after b bytes: the library as it was, or the level without its movie.
TEST_F(writers, editorwriteisonereplace) {
  startxvfb();
  const char* asan = getenv("ASAN_OPTIONS");
  const std::string movie = pattern(300, 9);
  long full = 0, after = 0;
  std::string old;
  for (int round = 0; round < 4; ++round) {
    gamerun g;
    g.home = flowtest::makehome({flowtest::walklevel(), flowtest::walklevel()});
    const std::string lib = g.home + "/.groxer/levels.gxl";
    // the files a first start would write are there, so the budget goes to the level alone
    ASSERT_TRUE(writefile(g.home + "/.groxer/groxrc",
                          "background=redbrick.lbm\nhero=regularguy.lbm\nenemy=badguy.lbm\n"
                          "hidden=spiralthing.lbm\nupkey=ff97\ndownkey=ff9d\nleftkey=ff96\n"
                          "rightkey=ff98\ndigleftkey=ff95\ndigrightkey=ff9a\n",
                          0600));
    ASSERT_TRUE(writefile(g.home + "/.groxer/player.nam", std::string(16, 0), 0600));
    flowtest::putmovie(g.home, 1, std::vector<uint8_t>(movie.begin(), movie.end()));
    old = readfile(lib);
    full = long(old.size());
    after = full - long(movie.size());
    const long budgets[] = {after - 1, after, full + after / 2, -1};
    const long b = budgets[round];
    SCOPED_TRACE("disk full after " + std::to_string(b) + " bytes");
    g.env = {"LD_PRELOAD=" FAILWRITE_SO,
             std::string("ASAN_OPTIONS=verify_asan_link_order=0") + (asan ? ":" : "") + (asan ? asan : "")};
    if (b >= 0) g.env.push_back("GROXER_FAILWRITE=" + std::to_string(b));
    ASSERT_TRUE(g.start()) << g.out() << g.err();
    g.frames(8);
    // level 1 by its typed number, loaded, its stone erased: a changed level drops its movie
    for (const unsigned k : {ksf3, 0x67u /* g */, 0x31u /* 1 */, ksreturn, 0x6Cu /* l: load it */}) {
      g.key(k);
      g.frames(4);
    }
    g.move(24 * 4 - 5, 24 + 47);
    g.frames(2);
    g.click(3);
    g.frames(4);
    g.keydown(ksaltl);
    g.frames(2);
    g.key(0x77);   // w
    g.frames(2);
    g.keyup(ksaltl);
    g.frames(6);
    EXPECT_EQ(g.quit(), 0) << g.out() << g.err();
    const std::string now = readfile(lib);
    if (b >= 0 && b < after) {
      EXPECT_TRUE(now == old) << "a failed write changed the library";
    } else {
      EXPECT_NE(now, old) << "nothing written";
      EXPECT_EQ(record(lib, 1), "") << "the stale movie stayed";
      EXPECT_EQ(record(lib, 0).size(), size_t(levelrecsize));
      EXPECT_EQ(record(lib, 2).size(), size_t(levelrecsize));
    }
    EXPECT_EQ(temporaries(g.home + "/.groxer"), std::vector<std::string>());
  }
}

// ---- temporary files ---------------------------------------------------------------------

// Links planted at the names a writer would take for its temporary (the old fixed name and
// the writer's own first names) are left alone, and so is the file they point to.
TEST_F(writers, plantedlinksattemporarynames) {
  const std::string texts = maketempdir();
  ASSERT_TRUE(writefile(texts + "/01.txt", leveltext(1)));
  const std::string victim = texts + "/victim";
  ASSERT_TRUE(writefile(victim, "precious", 0600));
  struct row {
    const char* what;
    std::string target;                 // the file the tool replaces
    std::vector<std::string> planted;   // names beside it ($$: the tool's process id)
    std::string args;
    int level;                          // the record that holds the written level
  };
  const std::string out = dir + "/out.gxl", lib = dir + "/levels.gxl";
  const std::vector<row> rows = {
      {"compile", out, {"out.gxl.new", "out.gxl.$$-0.tmp", "out.gxl.$$-1.tmp"},
       "compile '" + out + "' '" + texts + "/01.txt'", 0},
      {"import", lib, {"levels.gxl.$$-0.tmp", "levels.gxl.$$-1.tmp"},
       "import 3 '" + texts + "/01.txt' --force --levels '" + lib + "'", 4},
  };
  ASSERT_TRUE(writefile(lib, readfile(library), 0600));
  for (const row& r : rows) {
    // the shell plants the links, then becomes groxtool under the same process id
    std::string script;
    for (const std::string& p : r.planted) script += "ln -s '" + victim + "' '" + dir + "/" + p + "' || exit 9\n";
    script += "exec '" + tool + "' " + r.args + "\n";
    ASSERT_TRUE(writefile(texts + "/plant.sh", script));
    const shellresult s = runshell("env -u GROXER_LIB sh plant.sh", texts);
    EXPECT_EQ(s.status, 0) << r.what << ": " << s.err;
    EXPECT_EQ(readfile(victim), "precious") << r.what << " wrote through a planted link";
    int links = 0;
    for (const std::string& n : listdir(dir))
      if (islink(dir + "/" + n)) {
        ++links;
        EXPECT_EQ(linkof(dir + "/" + n), victim) << n;
      }
    EXPECT_EQ(links, int(r.planted.size())) << r.what;
    EXPECT_EQ(record(r.target, r.level), record(library, 0)) << r.what;
    for (const std::string& n : listdir(dir))
      if (islink(dir + "/" + n)) unlink((dir + "/" + n).c_str());
  }
}

// Start-up removes the temporaries that ended writers left, by their exact pattern, and none
// of a process still running, nor any while another process holds the lock.
TEST_F(writers, staletemporariesareremoved) {
  const std::string lib = smalllibrary(dir);
  const writerpids w = pids();
  const pid_t alive = w.alive;
  const std::string d = std::to_string(w.dead), a = std::to_string(alive);
  struct row {
    std::string name;
    bool goes;
  };
  const std::vector<row> rows = {
      {"levels.gxl." + d + "-0.tmp", true},
      {"levels.gxl." + d + "-17.tmp", true},
      {"levels.gxl." + std::to_string(getpid()) + "-3.tmp", true},   // this one, writing nothing
      {"levels.gxl." + a + "-2.tmp", false},                          // a running writer
      {"levels.gxl." + d + "-1.tmp.keep", false},
      {"levels.gxl." + d + ".tmp", false},
      {"levels.gxl." + d + "-x.tmp", false},
      {"levels.gxl.-1.tmp", false},
      {"levels.gxl" + d + "-1.tmp", false},
      {"other.gxl." + d + "-1.tmp", false},
  };
  auto plant = [&] {
    for (const row& r : rows) ASSERT_TRUE(writefile(dir + "/" + r.name, "part", 0600)) << r.name;
  };
  plant();
  filelock l;
  ASSERT_EQ(lockopen(l, lib.c_str()), 0);
  EXPECT_EQ(cleantemps(lib.c_str()), 0) << "removed while the lock was held";
  for (const row& r : rows) EXPECT_TRUE(fileexists(dir + "/" + r.name)) << r.name;
  lockclose(l);
  EXPECT_EQ(cleantemps(lib.c_str()), 3);
  for (const row& r : rows) EXPECT_EQ(fileexists(dir + "/" + r.name), !r.goes) << r.name;
  EXPECT_EQ(record(lib, 3), pattern(80, 3));
  close(w.hold);
  EXPECT_EQ(waitfor(alive), 0);
  // a stale temporary beside the file that a link at the name points to
  const std::string real = maketempdir();
  ASSERT_EQ(rename(lib.c_str(), (real + "/levels.gxl").c_str()), 0);
  ASSERT_EQ(symlink((real + "/levels.gxl").c_str(), lib.c_str()), 0);
  ASSERT_TRUE(writefile(real + "/levels.gxl." + d + "-4.tmp", "part", 0600));
  EXPECT_EQ(cleantemps(lib.c_str()), 1);
  EXPECT_EQ(listdir(real), std::vector<std::string>{"levels.gxl"});
}

// A first start-up after a crash: the game's own temporaries of its local files are gone, and
// so are those the graphics editor's saves left beside the local pictures that groxrc names;
// those of a running writer, of other names and of pictures kept elsewhere stay.
TEST_F(writers, startupremovesstaletemporaries) {
  const std::string home = maketempdir(), local = home + "/.groxer", elsewhere = maketempdir();
  ASSERT_EQ(mkdir(local.c_str(), 0700), 0);
  ASSERT_TRUE(writefile(local + "/levels.gxl", readfile(library), 0600));
  ASSERT_TRUE(writefile(local + "/groxrc",
                        "background=temple.lbm\nhero=mine.lbm\nenemy=" + elsewhere + "/far.lbm\n", 0600));
  const writerpids w = pids();
  const std::string d = std::to_string(w.dead), a = std::to_string(w.alive);
  for (const char* name : {"levels.gxl", "groxrc", "player.nam"})
    ASSERT_TRUE(writefile(local + "/" + name + "." + d + "-0.tmp", "part", 0600));
  ASSERT_TRUE(writefile(local + "/mine." + d + "-0.tmp", "someone else's", 0600));
  for (const std::string& name : {"temple.lbm." + d + "-0.tmp", "mine.lbm." + d + "-2.tmp",
                                  "mine.lbm." + a + "-1.tmp", "other.lbm." + d + "-0.tmp"})
    ASSERT_TRUE(writefile(local + "/" + name, "part", 0600));
  ASSERT_TRUE(writefile(elsewhere + "/far.lbm." + d + "-0.tmp", "part", 0600));
  const pid_t kid = spawn([&] {
    setenv("HOME", home.c_str(), 1);
    setenv("GROXER_LIB", GROXER_BUILD_LIB, 1);
    if (!freopen("/dev/null", "w", stdout)) return false;
    finddata();
    getconfig();
    cleanpicturetemps();
    return true;
  });
  EXPECT_EQ(waitfor(kid), 0);
  close(w.hold);
  EXPECT_EQ(waitfor(w.alive), 0);
  std::vector<std::string> names = listdir(local);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"groxrc", "levels.gxl", "mine." + d + "-0.tmp",
                                             "mine.lbm." + a + "-1.tmp", "other.lbm." + d + "-0.tmp"}));
  EXPECT_EQ(listdir(elsewhere), std::vector<std::string>{"far.lbm." + d + "-0.tmp"});
}

// An ending signal that arrives while the library is being replaced takes effect only once
// the replace is done: the process ends by that signal, leaving one whole library, no part.
TEST_F(writers, endingsignalsfinishthewrite) {
  const std::string lib = smalllibrary(dir);
  const std::string big = pattern(400000, 1);
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE("signal " + std::to_string(sig) + " round " + std::to_string(round));
      int beat[2];
      ASSERT_EQ(pipe(beat), 0);
      const pid_t kid = spawn([&] {
        signal(sig, SIG_DFL);
        close(beat[0]);
        for (int i = 0;; ++i) {
          std::string data(big.size() - size_t(i % 7), char(i));
          if (put(0, data) != 0) return false;
          if (write(beat[1], "w", 1) != 1) return false;
        }
      });
      close(beat[1]);
      char b[2];
      ASSERT_EQ(read(beat[0], b, 1), 1);
      ASSERT_EQ(read(beat[0], b + 1, 1), 1);   // two writes done: the third is under way
      usleep(useconds_t(round * 300));
      kill(kid, sig);
      const int st = waitfor(kid);
      close(beat[0]);
      ASSERT_TRUE(WIFSIGNALED(st)) << "status " << st;
      EXPECT_EQ(WTERMSIG(st), sig);
      EXPECT_EQ(listdir(dir), std::vector<std::string>{"levels.gxl"});
      const std::string r0 = record(lib, 0);
      ASSERT_GE(r0.size(), big.size() - 6);
      EXPECT_EQ(std::count(r0.begin(), r0.end(), r0[0]), long(r0.size())) << "a mixed record";
      EXPECT_EQ(record(lib, 3), pattern(80, 3));
    }
  }
}

// groxtool compile stopped by a signal drops its half-built library: nothing beside the
// output but a whole library or nothing at all.
TEST_F(writers, interruptedcompileleavesnothing) {
  for (int n = 1; n <= 30; ++n) ASSERT_TRUE(writefile(dir + "/" + std::to_string(100 + n) + ".txt", leveltext(n)));
  const std::string out = maketempdir(), lib = out + "/lib.gxl";
  std::vector<std::string> args = {tool, "compile", lib};
  for (int n = 1; n <= 30; ++n) args.push_back(dir + "/" + std::to_string(100 + n) + ".txt");
  for (const int delay : {0, 2, 10, 40, 90}) {
    SCOPED_TRACE("after " + std::to_string(delay) + " ms");
    const pid_t kid = fork();
    if (kid == 0) {
      if (!freopen("/dev/null", "w", stdout)) _exit(9);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(tool.c_str(), argv.data());
      _exit(9);
    }
    usleep(useconds_t(delay * 1000));
    kill(kid, SIGINT);
    const int st = waitfor(kid);
    EXPECT_TRUE(WIFSIGNALED(st) || (WIFEXITED(st) && WEXITSTATUS(st) == 0)) << st;
    EXPECT_EQ(temporaries(out), std::vector<std::string>());
    if (WIFEXITED(st) || fileexists(lib)) {
      EXPECT_EQ(record(lib, 58), record(library, 58));
    }
    unlink(lib.c_str());
  }
}

// ---- damaged libraries ---------------------------------------------------------------------

// The shipped library with only its entry count raised to 512 is refused for writing with a
// message that says so and how to recover; reading it goes on as before, and a verb that reads
// it whole says at its end that it is damaged.
TEST_F(writers, damagedlibraryrefused) {
  const std::string lib = copyof(library, dir);
  std::string bad = readfile(lib);
  bad[4] = 0;
  bad[5] = 0;
  bad[6] = 2;
  bad[7] = 0;
  ASSERT_TRUE(writefile(lib, bad, 0600));
  const std::string text = maketempdir() + "/level.txt";
  ASSERT_TRUE(writefile(text, leveltext(2)));
  const shellresult r = groxtool("import 1 '" + text + "' --force --levels '" + lib + "'");
  EXPECT_EQ(r.status, 3) << r.out;
  EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("fresh copy of the system library"), std::string::npos) << r.err;
  EXPECT_TRUE(readfile(lib) == bad);
  EXPECT_EQ(listdir(dir), std::vector<std::string>{"levels.gxl"});
  const shellresult l = groxtool("list --levels '" + lib + "'");
  EXPECT_NE(l.out.find("\n0001   yes"), std::string::npos) << l.out;
  EXPECT_NE(l.err.find("damaged"), std::string::npos) << l.err;
  EXPECT_EQ(l.status, 3) << l.err;
}

// ---- links stay links ----------------------------------------------------------------------

// Each file the game replaces, as a link of each kind: after a write the link is still the
// same link and the file it points to holds the new content, written in its own directory.
TEST_F(writers, linksstaylinks) {
  struct file {
    const char* name;
    std::string old;
    std::function<bool(const std::string& path)> write;
    std::function<bool(const std::string& path)> written;
  };
  const std::string name16("newname\0\0\0\0\0\0\0\0\0", 16);
  const std::vector<file> files = {
      {"levels.gxl", std::string("GROX\0\0\0\0", 8),
       [](const std::string& p) { setresourcefile(p); return put(5, "five") == 0; },
       [](const std::string& p) { return record(p, 5) == "five"; }},
      {"groxrc", "upkey=61\n",
       [](const std::string& p) { movekeys[0] = 0x62; return makercfile(p.c_str()) == 1; },
       [](const std::string& p) { return readfile(p).find("upkey=62\n") != std::string::npos; }},
      {"player.nam", std::string(16, 'o'),
       [&](const std::string& p) {
         return writewhole(p.c_str(), reinterpret_cast<const uint8_t*>(name16.data()), 16, 0600) == 0;
       },
       [&](const std::string& p) { return readfile(p) == name16; }},
  };
  struct kind {
    const char* what;
    // makes local/name a link to the real file; answers the real file's directory
    std::function<std::string(const std::string& local, const std::string& name)> make;
  };
  const std::vector<kind> kinds = {
      {"absolute",
       [](const std::string& local, const std::string& name) {
         const std::string real = maketempdir();
         EXPECT_EQ(symlink((real + "/" + name).c_str(), (local + "/" + name).c_str()), 0);
         return real;
       }},
      {"relative",
       [](const std::string& local, const std::string& name) {
         const std::string real = local + "/dots";
         EXPECT_EQ(mkdir(real.c_str(), 0700), 0);
         EXPECT_EQ(symlink(("dots/" + name).c_str(), (local + "/" + name).c_str()), 0);
         return real;
       }},
      {"link to a link",
       [](const std::string& local, const std::string& name) {
         const std::string mid = maketempdir(), real = maketempdir();
         EXPECT_EQ(symlink((real + "/" + name).c_str(), (mid + "/" + name).c_str()), 0);
         EXPECT_EQ(symlink((mid + "/" + name).c_str(), (local + "/" + name).c_str()), 0);
         return real;
       }},
  };
  for (const file& f : files)
    for (const kind& k : kinds) {
      SCOPED_TRACE(std::string(f.name) + " as an " + k.what + " link");
      const std::string local = maketempdir();
      const std::string real = k.make(local, f.name);
      ASSERT_TRUE(writefile(real + "/" + f.name, f.old, 0600));
      const std::string path = local + "/" + f.name, before = linkof(path);
      ASSERT_TRUE(f.write(path));
      EXPECT_TRUE(islink(path)) << "the link became a plain file";
      EXPECT_EQ(linkof(path), before);
      EXPECT_TRUE(f.written(real + "/" + f.name));
      EXPECT_EQ(temporaries(real), std::vector<std::string>());
      EXPECT_EQ(temporaries(local), std::vector<std::string>());
    }
}

// A link that another user made where a file is replaced (a shared working directory) is
// itself replaced, never followed to the file it points to.
TEST_F(writers, foreignlinksarenotfollowed) {
  const std::string victim = dir + "/victim", link = dir + "/CAP000.lbm";
  ASSERT_TRUE(writefile(victim, "precious", 0600));
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  if (lchown(link.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give a link to another user";
  const std::string data = "new";
  EXPECT_EQ(writewhole(link.c_str(), reinterpret_cast<const uint8_t*>(data.data()), 3, 0600), 0);
  EXPECT_FALSE(islink(link));
  EXPECT_EQ(readfile(link), "new");
  EXPECT_EQ(readfile(victim), "precious");
  // the same link of our own is followed
  ASSERT_EQ(unlink(link.c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  EXPECT_EQ(writewhole(link.c_str(), reinterpret_cast<const uint8_t*>(data.data()), 3, 0600), 0);
  EXPECT_TRUE(islink(link));
  EXPECT_EQ(readfile(victim), "new");
}

}  // namespace
