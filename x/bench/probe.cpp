// Bench probe: starts the game on $DISPLAY with a given HOME and measures the time from exec to
// the first frame shown, CPU share, bytes sent to the X server and memory over a stretch of
// running, the system calls of 5 s (under strace, when it is installed), then quits with Alt-X
// and prints the game's own statistics line.
// Usage: probe [--server PID] [--nostrace] [--play] GAME HOME SECONDS [GAME ARGUMENTS...]
//   --server PID  also the X server's share of a core over the same stretch, and its memory
//   --nostrace    no system calls counted
//   --play        F4 leaves the demo for play, and keys are held and pressed all through the
//                 measures (a movement held a second at a time, a dig tapped four times a second)
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Seconds on the steady clock, which changes to the wall clock don't disturb. Its zero point is
// arbitrary, so only differences between two readings mean something.
double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Answers -1 when the window doesn't carry the property, so it can't match a real process id.
long windowpid(Display* d, Window w) {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                         &type, &format, &n, &after, &data) == Success &&
      data) {
    // Xlib hands back 32-bit property items as an array of long, even where long has 64 bits,
    // hence the cast to long.
    if (n == 1) pid = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  return pid;
}

// Looks only at direct children of the root window and answers 0 until one of them belongs to pid
// and is viewable. The caller therefore polls it while the game starts.
Window findwin(Display* d, pid_t pid) {
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n && !found; i++) {
      XWindowAttributes wa;
      if (windowpid(d, kids[i]) == pid && XGetWindowAttributes(d, kids[i], &wa) &&
          wa.map_state == IsViewable)
        found = kids[i];
    }
    if (kids) XFree(kids);
  }
  return found;
}

// Samples every third pixel both ways, 214 by 160 points, and stops at the first nonzero one. The
// window must be viewable and cover 640 by 480, because XGetImage raises an X error for an area
// outside it.
bool lit(Display* d, Window w) {
  XImage* im = XGetImage(d, w, 0, 0, 640, 480, AllPlanes, ZPixmap);
  if (!im) return false;
  bool any = false;
  for (int y = 0; y < 480 && !any; y += 3)
    for (int x = 0; x < 640 && !any; x += 3) any = XGetPixel(im, x, y) != 0;
  XDestroyImage(im);
  return any;
}

// utime + stime of the process in clock ticks
long cputicks(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The program name stands in parentheses and may itself contain spaces or parentheses, so fields
  // are counted from the last closing one. Skipping two characters then lands on field 3, where
  // the loop below starts.
  const auto close = s.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream in(s.substr(close + 2));
  std::string field;
  long ut = 0, st = 0;
  for (int i = 3; i <= 15; i++) {
    in >> field;
    if (i == 14) ut = atol(field.c_str());
    if (i == 15) st = atol(field.c_str());
  }
  return ut + st;
}

// nanoseconds on a CPU of each of the process's threads, the main thread first (finer than
// the clock ticks of stat); empty when the process is gone
std::vector<long long> threadns(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  std::vector<long long> out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  std::vector<std::pair<long, long long>> byid;
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream f(dir + "/" + e->d_name + "/schedstat");
    long long ns = 0;
    // The first number in schedstat is the time spent on a CPU. A thread that ends during the walk
    // has no readable file and is left out.
    if (f >> ns) byid.emplace_back(atol(e->d_name), ns);
  }
  closedir(d);
  // the main thread's id is the process's; the others follow in id order
  std::sort(byid.begin(), byid.end());
  // The partition is stable, so the id order made by the sort survives behind the main thread.
  std::stable_partition(byid.begin(), byid.end(), [pid](const auto& t) { return t.first == pid; });
  for (const auto& t : byid) out.push_back(t.second);
  return out;
}

// The -1 for an empty list keeps "no reading" apart from a true zero; main then falls back to
// clock ticks.
long long cpuns(const std::vector<long long>& threads) {
  if (threads.empty()) return -1;
  long long sum = 0;
  for (long long ns : threads) sum += ns;
  return sum;
}

// bytes the process has handed to write calls: all of them go to the X server in the demo
long long written(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long v;
  while (f >> key >> v)
    if (key == "wchar:") return v;
  return -1;
}

// system calls of every thread of pid over secs, counted by strace -c -f; -1 without strace
long syscalls(pid_t pid, double secs, const std::string& out) {
  if (system("command -v strace >/dev/null 2>&1") != 0) return -1;
  const pid_t s = fork();
  if (s == 0) {
    const int null = open("/dev/null", O_WRONLY);
    // Silences strace's own messages about attaching and detaching; the summary goes to the file
    // named by -o.
    dup2(null, 2);
    const std::string p = std::to_string(pid);
    execlp("strace", "strace", "-c", "-f", "-p", p.c_str(), "-o", out.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(secs));
  // On SIGINT strace detaches, leaving the game running, and writes its summary. Waiting for it to
  // exit ensures that the file is complete before it is read.
  kill(s, SIGINT);
  int ws;
  waitpid(s, &ws, 0);
  std::ifstream f(out);
  std::string line;
  long total = -1;
  while (std::getline(f, line)) {
    // "100.00    0.037754          39       955           total"
    if (line.find("total") == std::string::npos) continue;
    std::istringstream in(line);
    double pct, secsum;
    long usecs;
    // Calls are the fourth column, so the sample line above yields 955. A failed conversion can
    // leave 0 in total, which the reset below turns back into "not counted".
    if (in >> pct >> secsum >> usecs >> total) break;
    total = -1;
  }
  return total;
}

// The name must include its colon and match at the start of a line. The value keeps its unit, as
// in a size followed by kB, and a missing field gives "?".
std::string statusfield(pid_t pid, const char* name) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(name, 0) == 0) {
      auto v = line.substr(strlen(name));
      v.erase(0, v.find_first_not_of(" \t"));
      return v;
    }
  return "?";
}

// XSync waits until the server has handled the key event, so the pauses between taps in main start
// from its delivery.
void tap(Display* d, KeySym ks, bool down) {
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, ks), down, CurrentTime);
  XSync(d, False);
}

// A player at the keyboard, on a connection of its own until stop is set: left and right held
// by turns, a second each, a dig tapped every quarter second.
void player(const std::atomic<bool>* stop) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  const KeySym moves[] = {XK_KP_Left, XK_KP_Right}, digs[] = {XK_KP_Home, XK_KP_Prior};
  for (int step = 0; !stop->load(); step++) {
    const KeySym held = moves[(step / 4) % 2];
    if (step % 4 == 0) tap(d, held, true);
    tap(d, digs[step % 2], true);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    tap(d, digs[step % 2], false);
    std::this_thread::sleep_for(std::chrono::milliseconds(190));
    if (step % 4 == 3) tap(d, held, false);
  }
  for (const KeySym k : moves) tap(d, k, false);
  XCloseDisplay(d);
}

}  // namespace

int main(int argc, char** argv) {
  pid_t server = -1;
  bool counting = true, play = false;
  int at = 1;
  for (; at < argc && argv[at][0] == '-' && argv[at][1] == '-'; at++) {
    if (!strcmp(argv[at], "--server") && at + 1 < argc) server = atoi(argv[++at]);
    else if (!strcmp(argv[at], "--nostrace")) counting = false;
    else if (!strcmp(argv[at], "--play")) play = true;
    else break;
  }
  if (argc - at < 3) {
    fprintf(stderr,
            "usage: probe [--server PID] [--nostrace] [--play] GAME HOME SECONDS [GAME ARGUMENTS...]\n");
    return 2;
  }
  const char* game = argv[at];
  const char* home = argv[at + 1];
  const double seconds = atof(argv[at + 2]);
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    fprintf(stderr, "probe: cannot open display\n");
    return 2;
  }
  const std::string errpath = std::string(home) + "/stderr.txt";
  const std::string outpath = std::string(home) + "/stdout.txt";
  const double t0 = now();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", home, 1);
    setenv("GROXER_STATS", "1", 1);
    unsetenv("GROXER_LIB");
    setenv("GROXER_SOUND", "off", 1);
    if (chdir(home) != 0) _exit(126);
    const int out = open(outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args = {const_cast<char*>(game)};
    for (int i = at + 3; i < argc; i++) args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(game, args.data());
    _exit(127);
  }
  Window w = 0;
  double tfirst = -1;
  while (now() - t0 < 10) {
    if (!w) w = findwin(d, pid);
    if (w && lit(d, w)) {
      tfirst = now() - t0;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  if (tfirst < 0) {
    fprintf(stderr, "probe: no first frame within 10 s\n");
    kill(pid, SIGKILL);
    std::ifstream of(outpath), ef(errpath);
    std::string line;
    while (std::getline(of, line)) fprintf(stderr, "game stdout: %s\n", line.c_str());
    while (std::getline(ef, line)) fprintf(stderr, "game stderr: %s\n", line.c_str());
    return 1;
  }
  // let start-up settle, then measure a stretch of the running first screen (or of play)
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::atomic<bool> stop{false};
  std::thread keys;
  if (play) {
    XSetInputFocus(d, w, RevertToNone, CurrentTime);
    tap(d, XK_F4, true);
    tap(d, XK_F4, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    keys = std::thread(player, &stop);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  const long hz = sysconf(_SC_CLK_TCK);
  const long c0 = cputicks(pid);
  const auto t0ns = threadns(pid);
  const long long n0 = cpuns(t0ns), b0 = written(pid);
  const long long s0 = server > 0 ? cpuns(threadns(server)) : -1;
  const double m0 = now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const long c1 = cputicks(pid);
  const auto t1ns = threadns(pid);
  const long long n1 = cpuns(t1ns), b1 = written(pid);
  const long long s1 = server > 0 ? cpuns(threadns(server)) : -1;
  const double m1 = now();
  constexpr double stracesecs = 5;
  const long calls = counting ? syscalls(pid, stracesecs, std::string(home) + "/strace.txt") : -2;
  stop.store(true);
  if (keys.joinable()) keys.join();
  const std::string serverrss = server > 0 ? statusfield(server, "VmRSS:") : "";
  const std::string rss = statusfield(pid, "VmRSS:");
  const std::string hwm = statusfield(pid, "VmHWM:");
  const std::string threads = statusfield(pid, "Threads:");

  XSetInputFocus(d, w, RevertToNone, CurrentTime);
  tap(d, XK_Alt_L, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  tap(d, XK_x, true);
  tap(d, XK_x, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  tap(d, XK_Alt_L, false);
  int ws = 0;
  bool ended = false;
  for (int i = 0; i < 500 && !ended; i++) {
    ended = waitpid(pid, &ws, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &ws, 0);
  }

  std::ifstream ef(errpath);
  std::string stats, line;
  while (std::getline(ef, line))
    if (line.rfind("groxer: ", 0) == 0) stats = line;

  // frames per second as the game counted them ("..., 32.000 ticks/s")
  double rate = 0;
  const auto comma = stats.rfind(", ");
  if (comma != std::string::npos) rate = atof(stats.c_str() + comma + 2);
  const double span = m1 - m0;
  const double cpu = n0 >= 0 && n1 >= n0
                         ? 100.0 * static_cast<double>(n1 - n0) / 1e9 / span
                         : 100.0 * static_cast<double>(c1 - c0) / static_cast<double>(hz) / span;
  printf("exec to first frame : %.1f ms\n", tfirst * 1000);
  printf("CPU over %.0f s       : %.3f %% of one core\n", m1 - m0, cpu);
  if (s0 >= 0 && s1 >= s0) {
    const double xcpu = 100.0 * static_cast<double>(s1 - s0) / 1e9 / span;
    printf("X server CPU        : %.3f %% of one core\n", xcpu);
    printf("game and X server   : %.3f %% of one core\n", cpu + xcpu);
    printf("X server memory     : %s\n", serverrss.c_str());
  }
  if (t0ns.size() == 2 && t1ns.size() == 2)
    printf("CPU by thread       : main %.3f %%, timer %.3f %%\n",
           100.0 * static_cast<double>(t1ns[0] - t0ns[0]) / 1e9 / span,
           100.0 * static_cast<double>(t1ns[1] - t0ns[1]) / 1e9 / span);
  if (rate > 0 && b0 >= 0) {
    printf("X request bytes     : %.0f per frame\n",
           static_cast<double>(b1 - b0) / (rate * (m1 - m0)));
  }
  if (calls == -2)
    ;  // not asked
  else if (calls >= 0 && rate > 0)
    printf("system calls        : %.2f per frame (strace -c -f over %.0f s)\n",
           static_cast<double>(calls) / (rate * stracesecs), stracesecs);
  else
    printf("system calls        : not counted (no strace)\n");
  printf("resident memory     : %s (peak %s)\n", rss.c_str(), hwm.c_str());
  printf("threads             : %s\n", threads.c_str());
  printf("exit status         : %d\n", WIFEXITED(ws) ? WEXITSTATUS(ws) : -1);
  printf("game statistics     : %s\n", stats.empty() ? "(none)" : stats.c_str());
  XCloseDisplay(d);
  return 0;
}
