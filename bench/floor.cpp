// Bench floor: what it costs on this machine merely to wake 32 times a second, so that the
// game's CPU share can be read against it. Three programs that do nothing else, each run for
// SECONDS in a process of its own and measured by the CPU time of that process:
//   sleeper - one thread sleeping to each tick's deadline;
//   pacer   - the game's two threads: a timer thread sleeping to each deadline and waking the
//             main thread, which waits for the flag in the kernel;
//   sender  - the pacer whose main thread also writes BYTES a tick to a server process that
//             reads them, as the game sends its frame to the X server.
// Usage: floor SECONDS BYTES [NAME]   (prints one line per program: "NAME PERCENT"; with a
// NAME only that program runs, so that a bench can alternate it with the game)
#include <linux/futex.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace {

using tickclock = std::chrono::steady_clock;
constexpr auto period = std::chrono::nanoseconds(31250000);

std::atomic<uint32_t> flag{0};
std::atomic<int> stop{0};

double processcpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void futexwait() {
  while (flag.load() == 0)
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&flag), FUTEX_WAIT_PRIVATE, 0u, nullptr,
            nullptr, 0);
  flag.store(0);
}

void timerloop() {
  auto deadline = tickclock::now();
  while (!stop.load()) {
    deadline += period;
    std::this_thread::sleep_until(deadline);
    flag.store(1);
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&flag), FUTEX_WAKE_PRIVATE, 1, nullptr,
            nullptr, 0);
  }
}

// runs one program for ticks ticks in this process; returns its CPU share in percent
double run(int kind, long ticks, size_t bytes) {
  int sv[2] = {-1, -1};
  pid_t server = -1;
  if (kind == 2) {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return -1;
    server = fork();
    if (server == 0) {
      close(sv[0]);
      std::vector<char> b(65536);
      while (read(sv[1], b.data(), b.size()) > 0) {
      }
      _exit(0);
    }
    close(sv[1]);
  }
  const auto t0 = tickclock::now();
  const double c0 = processcpu();
  if (kind == 0) {
    auto deadline = t0;
    for (long i = 0; i < ticks; i++) {
      deadline += period;
      std::this_thread::sleep_until(deadline);
    }
  } else {
    std::thread timer(timerloop);
    const std::vector<char> frame(bytes, 0);
    for (long i = 0; i < ticks; i++) {
      futexwait();
      if (kind == 2 && write(sv[0], frame.data(), frame.size()) < 0) break;
    }
    stop.store(1);
    timer.join();
  }
  const double cpu = processcpu() - c0;
  const double wall = std::chrono::duration<double>(tickclock::now() - t0).count();
  if (kind == 2) {
    close(sv[0]);
    waitpid(server, nullptr, 0);
  }
  return 100.0 * cpu / wall;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: floor SECONDS BYTES [sleeper|pacer|sender]\n");
    return 2;
  }
  const double seconds = atof(argv[1]);
  const long bytes = atol(argv[2]);
  if (seconds <= 0 || bytes < 0) {
    fprintf(stderr, "floor: SECONDS must be positive and BYTES not negative\n");
    return 2;
  }
  const long ticks = static_cast<long>(seconds * 32);
  const char* names[] = {"sleeper", "pacer", "sender"};
  int only = -1;
  for (int kind = 0; kind < 3 && argc == 4; kind++)
    if (!strcmp(argv[3], names[kind])) only = kind;
  if (argc == 4 && only < 0) {
    fprintf(stderr, "floor: no program %s\n", argv[3]);
    return 2;
  }
  for (int kind = 0; kind < 3; kind++) {
    if (only >= 0 && kind != only) continue;
    // each program in a fresh process, so that no thread or page of another is counted
    int fd[2];
    if (pipe(fd) != 0) return 1;
    const pid_t p = fork();
    if (p == 0) {
      close(fd[0]);
      const double share = run(kind, ticks, static_cast<size_t>(bytes));
      dprintf(fd[1], "%.3f", share);
      _exit(share < 0 ? 1 : 0);
    }
    close(fd[1]);
    char buf[32] = {};
    const ssize_t n = read(fd[0], buf, sizeof buf - 1);
    close(fd[0]);
    int ws = 0;
    waitpid(p, &ws, 0);
    if (n <= 0 || !WIFEXITED(ws) || WEXITSTATUS(ws) != 0) {
      fprintf(stderr, "floor: the %s did not run\n", names[kind]);
      return 1;
    }
    printf("%s %s\n", names[kind], buf);
  }
  return 0;
}
