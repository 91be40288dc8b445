// Searches side by side: the world is one set of globals, so each worker is a child process
// with a copy of it, and its results come back through a pipe. Worker w takes the jobs w,
// w + cores, ... and every result is filed under its job's number, so the results do not
// depend on how many cores there are nor on which worker finishes first.
#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sound/sound.h"
#include "tools/groxgen/groxgen.h"

namespace {

void putword(std::string& s, uint32_t v) {
  for (int k = 3; k >= 0; --k) s += char(uint8_t(v >> (8 * k)));
}
uint32_t getword(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (size_t k = 0; k < 4; ++k) v = v << 8 | uint8_t(s[at + k]);
  return v;
}

bool writeall(int fd, const std::string& s) {
  for (size_t done = 0; done < s.size();) {
    const ssize_t put = write(fd, s.data() + done, s.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += size_t(put);
  }
  return true;
}

struct searchbatch {
  const std::vector<searchjob>* jobs;
};

std::string searchwork(int k, void* data) {
  const searchjob& j = (*static_cast<searchbatch*>(data)->jobs)[size_t(k)];
  searchresult r;
  search(j, r);
  std::string s;
  s += char(r.won);
  putword(s, uint32_t(r.ticks));
  putword(s, uint32_t(r.total));
  s.append(r.runs.begin(), r.runs.end());
  return s;
}

}  // namespace

int machinecores() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? int(n) : 1;
}

namespace {

// One round: the jobs of pending in child processes, at most cores at once; the records they
// send back are filed into out (a job whose worker could not start or died gets none).
void runround(const std::vector<int>& pending, int cores, std::string (*work)(int k, void* data), void* data,
              std::vector<std::string>& out, std::vector<bool>& done) {
  const int count = int(pending.size());
  const int workers = std::min(std::max(cores, 1), count);
  std::vector<pid_t> pids;
  std::vector<pollfd> fds;
  std::vector<std::string> got;   // bytes read from each worker
  for (int w = 0; w < workers; ++w) {
    int p[2];
    if (pipe(p) != 0) break;
    const pid_t pid = fork();
    if (pid < 0) {
      close(p[0]);
      close(p[1]);
      break;
    }
    if (pid == 0) {
      close(p[0]);
      for (const pollfd& f : fds) close(f.fd);   // the pipes of the workers started before
      soundmuted = 1;   // the digs and falls of a search are never heard, even from the game
      for (int i = w; i < count; i += workers) {
        const int k = pending[size_t(i)];
        std::string rec;
        const std::string r = work(k, data);
        putword(rec, uint32_t(k));
        putword(rec, uint32_t(r.size()));
        if (!writeall(p[1], rec + r)) _exit(1);
      }
      _exit(0);  // no exit handlers: the parent's files and connections stay the parent's
    }
    close(p[1]);
    pids.push_back(pid);
    fds.push_back({p[0], POLLIN, 0});
    got.emplace_back();
  }
  int open = int(fds.size());
  std::vector<char> buf(65536);
  while (open > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (size_t w = 0; w < fds.size(); ++w) {
      if (fds[w].fd < 0 || !(fds[w].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[w].fd, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        got[w].append(buf.data(), size_t(n));
        continue;
      }
      close(fds[w].fd);
      fds[w].fd = -1;
      --open;
    }
  }
  for (const pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  for (const pid_t pid : pids)
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  // each worker's records: job number, length, bytes; a record cut short is dropped
  for (const std::string& s : got)
    for (size_t at = 0; at + 8 <= s.size();) {
      const uint32_t k = getword(s, at), n = getword(s, at + 4);
      if (at + 8 + n > s.size() || k >= out.size()) break;
      out[k] = s.substr(at + 8, n);
      done[k] = true;
      at += 8 + n;
    }
}

}  // namespace

void runjobs(int count, int cores, std::string (*work)(int k, void* data), void* data,
             std::vector<std::string>& out) {
  out.assign(size_t(std::max(count, 0)), std::string());
  std::vector<bool> done(out.size(), false);
  // the jobs of a worker that could not start (no process to be had) or that died go round
  // again, so that the results do not depend on what the machine allowed
  for (int round = 0; round < 3; ++round) {
    std::vector<int> pending;
    for (int k = 0; k < count; ++k)
      if (!done[size_t(k)]) pending.push_back(k);
    if (pending.empty()) break;
    runround(pending, cores, work, data, out, done);
  }
}

void searchall(const std::vector<searchjob>& jobs, std::vector<searchresult>& out, int cores) {
  searchbatch b{&jobs};
  std::vector<std::string> bytes;
  runjobs(int(jobs.size()), cores, searchwork, &b, bytes);
  out.assign(jobs.size(), searchresult{});
  for (size_t k = 0; k < jobs.size(); ++k) {
    const std::string& s = bytes[k];
    if (s.size() < 9) continue;   // its worker died: no win
    searchresult& r = out[k];
    r.won = s[0] != 0;
    r.ticks = int(getword(s, 1));
    r.total = int32_t(getword(s, 5));
    r.runs.assign(s.begin() + 9, s.end());
  }
}
