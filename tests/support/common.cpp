// Test support without a display: directory listings, shell runs, module resets.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "core/grox.h"
#include "files/files.h"
#include "support/support.h"
#include "world/world.h"
#include "x/x.h"

// Names come in readdir's order, unsorted; a directory that can't be opened gives an empty list,
// just as an empty one does.
std::vector<std::string> listdir(const std::string& path) {
  std::vector<std::string> names;
  DIR* d = opendir(path.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d))
    if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
  closedir(d);
  return names;
}

shellresult runshell(const std::string& cmd, const std::string& dir) {
  // The redirections bind to the last command in cmd: with "a; b" only b's output reaches the
  // files. The single quotes let dir hold spaces but not a quote.
  const std::string line = "cd '" + dir + "' && " + cmd + " >out.txt 2>err.txt";
  shellresult r;
  const int st = std::system(line.c_str());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = readfile(dir + "/out.txt");
  r.err = readfile(dir + "/err.txt");
  return r;
}

void setresourcefile(const std::string& path) {
  resourcename.fill(0);
  // copy adds no terminator, so the zero fill and the size less one keep the last byte 0; a longer
  // path is cut.
  path.copy(resourcename.data(), resourcename.size() - 1);
}

bool waitfile(const std::string& path, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!fileexists(path) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Looks once more, so a file that appears during the last sleep still counts.
  return fileexists(path);
}

std::string bytestring(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

std::vector<std::string> textlines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

childresult inchild(const std::function<void()>& fn, int cpusec, int wallsec) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  // Text still buffered at the fork would be flushed by the child too, and land in r.out.
  fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    if (cpusec > 0) {
      const rlimit cpu = {rlim_t(cpusec), rlim_t(cpusec)};
      setrlimit(RLIMIT_CPU, &cpu);
    }
    if (wallsec > 0) alarm(unsigned(wallsec));
    fn();
    fflush(stdout);
    // Skips the exit handlers and static destructors inherited from the parent, hence the explicit
    // flush before it.
    _exit(0);
  }
  // While the parent holds a write end, read never reports end of file and the loop below hangs.
  close(fds[1]);
  childresult r;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, size_t(n));
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  // A child ended by a signal gives 128 plus its number: SIGALRM, 14, from the wallsec alarm gives
  // 142.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

void resetrules() {
  corereset();
  filesreset();
  xreset();
  worldreset();
}
