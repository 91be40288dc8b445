// The tally's store of a best game against the library as it is when the game ends: a game
// stored meanwhile, the level replaced, the lock held by a second process, and what the
// tally says of each; in this process against a window on Xvfb.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "flow_helpers.h"
#include "core/groxlocal.h"

using namespace flowtest;

namespace {

class FlowStore : public windowsuite {
 protected:
  void TearDown() override { lockwait = keepwait; }
  int keepwait = lockwait;
};

// A second process on the library: holds its lock and, when let go, first puts the prepared
// file in its place (as another writer's commit does, under the lock), then ends.
struct holder {
  pid_t pid = -1;
  int go = -1;
  bool start(const std::string& path, const std::string& replacement) {
    int ready[2], gofd[2];
    if (pipe(ready) != 0 || pipe(gofd) != 0) return false;
    pid = fork();
    if (pid == 0) {
      const int fd = open(path.c_str(), O_RDONLY);
      if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(1);
      if (read(gofd[0], &c, 1) == 1 && !replacement.empty()) rename(replacement.c_str(), path.c_str());
      _exit(0);
    }
    close(ready[1]);
    close(gofd[0]);
    go = gofd[1];
    char c = 0;
    const bool held = pid > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
    return held;
  }
  void release() {
    if (go < 0) return;
    const char c = 1;
    EXPECT_EQ(write(go, &c, 1), 1);
    close(go);
    go = -1;
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0);
  }
  ~holder() {
    if (go >= 0) {
      kill(pid, SIGKILL);
      release();
    }
  }
};

// Frames run until the window shows what ok asks for (at most 30); that picture, or the last.
template <typename P>
std::vector<uint8_t> framesuntil(unsigned long win, P ok) {
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 30; i++) {
    iterate();
    rgb = xgrab(win);
    if (ok(rgb)) break;
  }
  return rgb;
}

constexpr int32_t ours = 250 + 3700 + 20000;   // the game's final score, as endofplay leaves it
constexpr int32_t better = 90000, worse = 5000;
const std::string high = "YOU JUST GOT THE HIGH SCORE FOR LEVEL 0001!!!";
const std::string beaten = "A BETTER GAME WAS STORED MEANWHILE";
const std::string changed = "THE LEVEL WAS CHANGED - GAME NOT STORED";
const std::string failed = "COULD NOT STORE YOUR GAME";

enum hold { nohold, holdthencommit, holdpastwait };

struct storecase {
  const char* what;
  int32_t other;      // a game another writer stores meanwhile; -1 none
  bool import;        // the level replaced meanwhile, its movie deleted (as groxtool import)
  hold held;
  const std::string* says;
  int32_t want;       // the best score stored afterwards; -1 no movie
};

// The change another writer makes, applied to the resource file at path.
void otherwrite(const storecase& c, const std::string& path) {
  setresourcefile(path);
  if (c.other >= 0) {
    const std::vector<uint8_t> m = movierecord(c.other, "other", {{3, aright}});
    EXPECT_EQ(putresource(1, m.data(), static_cast<int>(m.size())), 0);
  }
  if (c.import) {
    const std::vector<uint8_t> rec = packrows(traplevel());
    const resedit e[2] = {{0, rec.data(), levelrecsize}, {1, nullptr, 0}};
    EXPECT_EQ(putresources(e, 2), 0);
  }
}

TEST_F(FlowStore, TheTallyDecidesAgainstWhatIsStoredThen) {
  const storecase cases[] = {
      {"nothing meanwhile", -1, false, nohold, &high, ours},
      {"a better game stored meanwhile", better, false, nohold, &beaten, better},
      {"a worse game stored meanwhile", worse, false, nohold, &high, ours},
      {"the level imported meanwhile", -1, true, nohold, &changed, -1},
      {"a second process holds the lock, then stores a better game", better, false, holdthencommit, &beaten, better},
      {"a second process holds the lock, then stores a worse game", worse, false, holdthencommit, &high, ours},
      {"a second process holds the lock, then replaces the level", -1, true, holdthencommit, &changed, -1},
      {"the lock held past lockwait", -1, false, holdpastwait, &failed, 1000},
  };
  for (const storecase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string home = makehome({walklevel(), walklevel()});
    putmovie(home, 1, movierecord(1000, "old", {{12, aright}, {1, aup}}));
    const std::string live = useresources(home);

    ASSERT_TRUE(endofplay(1, 250, 37, 0));

    holder h;
    if (c.held == nohold) {
      otherwrite(c, live);
    } else {
      // the second process's new file, made beside the library before it takes the lock
      const std::string next = live + ".other";
      ASSERT_TRUE(writefile(next, readfile(live), 0600));
      if (c.held == holdthencommit) otherwrite(c, next);
      ASSERT_TRUE(h.start(live, c.held == holdthencommit ? next : ""));
      lockwait = c.held == holdpastwait ? 1500 : 60000;
    }
    setresourcefile(live);

    nextlevel(1);
    ASSERT_EQ(mode, mode8);
    if (c.held != nohold) {
      // the frames go on while the lock is held, and the tally says why it waits
      const std::vector<uint8_t> waiting =
          framesuntil(win, [](const std::vector<uint8_t>& rgb) { return saysat(rgb, highscorey, "STORING..."); });
      EXPECT_TRUE(saysat(waiting, highscorey, "STORING...")) << inkspan(waiting, highscorey).first;
      EXPECT_EQ(inkspan(waiting, highscorey + 16).first, -1);
      xtap(ksspace);   // the tally waits for its answer, whatever is pressed
      for (int i = 0; i < 3; i++) iterate();
      EXPECT_EQ(mode, mode8);
      if (c.held == holdthencommit) h.release();
    }
    for (int i = 0; i < 2000 && storepending(); i++) iterate();
    ASSERT_FALSE(storepending());
    const std::vector<uint8_t> shown =
        framesuntil(win, [&](const std::vector<uint8_t>& rgb) { return saysat(rgb, highscorey, *c.says); });
    h.release();
    EXPECT_TRUE(saysat(shown, highscorey, *c.says)) << inkspan(shown, highscorey).first;
    // a failure gives its reason on the next line; the other answers have none
    EXPECT_EQ(inkspan(shown, highscorey + 16).first != -1, c.says == &failed);

    for (int i = 0; i < 200 && mode == mode8; i++) {
      if (i % 4 == 0) xtap(ksspace);
      iterate();
    }
    EXPECT_EQ(mode, mode1);
    spritesoff();
    const std::vector<uint8_t> m = readmovie(home, 1);
    if (c.want < 0) {
      EXPECT_TRUE(m.empty());
    } else {
      ASSERT_GE(m.size(), 21u);
      EXPECT_EQ(moviescore(m), c.want);
    }
    EXPECT_EQ(checkresources(), 0);
  }
}

}  // namespace
