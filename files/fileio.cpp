// Whole reads and writes, complete-or-nothing replacement of files, the advisory lock of a
// read-modify-replace, and the clean-up of temporaries that an ended process left behind.
#include "files/fileslocal.h"
#include "files/files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

int lockwait = 5000;

long nowms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return long(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

namespace {

unsigned tempcount = 0;   // makes temporary names unique within the process

// ---- signals that end the process wait while a file is being replaced -------------------

constexpr std::array<int, 3> endsignals = {SIGTERM, SIGINT, SIGHUP};
std::array<struct sigaction, 3> oldactions{};
std::atomic<int> pendingsignal{0};   // set by the handler, in whichever thread it runs
int deferdepth = 0;                  // nested replaces (a library built in a temporary)

void notesignal(int sig) { pendingsignal.store(sig); }

// From here to the matching sigresume the ending signals are only noted.
void sigdefer() {
  if (deferdepth++ > 0) return;
  pendingsignal.store(0);
  struct sigaction sa {};
  sa.sa_handler = notesignal;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < endsignals.size(); ++i) {
    sigaction(endsignals[i], nullptr, &oldactions[i]);
    if (oldactions[i].sa_handler != SIG_IGN) sigaction(endsignals[i], &sa, nullptr);   // ignored stays so
  }
}

// The outermost end puts the old handling back and delivers what arrived meanwhile.
void sigresume() {
  if (deferdepth == 0 || --deferdepth > 0) return;
  for (size_t i = 0; i < endsignals.size(); ++i) sigaction(endsignals[i], &oldactions[i], nullptr);
  if (const int sig = pendingsignal.exchange(0)) raise(sig);
}


// Splits path into its directory ("." when it has none) and its last part.
void splitpath(const char* path, std::array<char, 4200>& dir, const char** base) {
  const char* slash = strrchr(path, '/');
  *base = slash ? slash + 1 : path;
  if (!slash) snprintf(dir.data(), dir.size(), ".");
  else if (slash == path) snprintf(dir.data(), dir.size(), "/");
  else snprintf(dir.data(), dir.size(), "%.*s", int(slash - path), path);
}

// Makes the directory entry of path durable; the file is in place whatever this answers.
void syncdir(const char* path) {
  std::array<char, 4200> dir{};
  const char* base = nullptr;
  splitpath(path, dir, &base);
  const int dfd = open(dir.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
}

// True when name is exactly base, ".", digits, "-", digits, ".tmp"; the first digits in *pid.
bool tempnameof(const char* name, const char* base, long* pid) {
  const size_t bl = strlen(base);
  if (strncmp(name, base, bl) != 0 || name[bl] != '.') return false;
  const char* p = name + bl + 1;
  long v = 0;
  const char* d = p;
  while (*p >= '0' && *p <= '9' && p - d < 10) v = v * 10 + (*p++ - '0');
  if (p == d || *p++ != '-') return false;
  const char* n = p;
  while (*p >= '0' && *p <= '9' && p - n < 10) ++p;
  if (p == n || strcmp(p, ".tmp") != 0) return false;
  *pid = v;
  return true;
}

}  // namespace

ssize_t readall(int fd, void* dst, size_t n, off_t off) {
  auto* p = static_cast<uint8_t*>(dst);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = off >= 0 ? pread(fd, p + done, n - done, off + off_t(done))
                                 : read(fd, p + done, n - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += size_t(got);
  }
  return ssize_t(done);
}

int writeall(int fd, const void* src, size_t n, off_t off) {
  const auto* p = static_cast<const uint8_t*>(src);
  size_t done = 0;
  while (done < n) {
    const ssize_t put = off >= 0 ? pwrite(fd, p + done, n - done, off + off_t(done))
                                 : write(fd, p + done, n - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return -1;
    done += size_t(put);
  }
  return 0;
}

int linktarget(const char* path, std::array<char, 4200>& out) {
  if (snprintf(out.data(), out.size(), "%s", path) >= int(out.size())) return -1;
  for (int hops = 0; hops < 40; ++hops) {
    // only our own links are followed: one that another user planted is replaced, not used
    struct stat st {};
    if (lstat(out.data(), &st) != 0 || !S_ISLNK(st.st_mode) || st.st_uid != geteuid()) return 0;
    std::array<char, 4200> link{};
    const ssize_t n = readlink(out.data(), link.data(), link.size() - 1);
    if (n < 0) return 0;   // not a link (or nothing there yet): this is the file
    link[size_t(n)] = 0;
    if (link[0] == '/') {
      out = link;
      continue;
    }
    // a relative link counts from the directory that holds it
    std::array<char, 4200> dir{};
    const char* base = nullptr;
    splitpath(out.data(), dir, &base);
    std::array<char, 4200> next{};
    if (snprintf(next.data(), next.size(), "%s/%s", dir.data(), link.data()) >= int(next.size()))
      return -1;
    out = next;
  }
  return -1;   // a loop of links
}

int openregular(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return openmissing;
  struct stat st;
  int result = fd;
  if (fstat(fd, &st) != 0) result = openmissing;
  else if (S_ISDIR(st.st_mode)) result = openisdir;
  else if (!S_ISREG(st.st_mode)) result = openisother;
  else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) result = openmissing;
  if (result != fd) {
    const int e = errno;
    close(fd);
    errno = e;
  }
  return result;
}

const char* openproblem(int result) {
  if (result == openisdir) return "is a directory";
  if (result == openisother) return "is not a regular file";
  return strerror(errno);
}

int tempopen(tempout& t, const char* target, mode_t mode) {
  t.fd = -1;
  t.name[0] = 0;
  if (linktarget(target, t.target) != 0) return -1;
  std::array<char, 4200> name{};
  for (int tries = 0; tries < 100; ++tries) {
    const int len = snprintf(name.data(), name.size(), "%s.%ld-%u.tmp", t.target.data(),
                             long(getpid()), tempcount++);
    if (len < 0 || size_t(len) >= name.size()) return -1;
    sigdefer();   // from the file's creation on, an ending signal waits for its end
    t.fd = open(name.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (t.fd >= 0) {
      t.name = name;
      return 0;
    }
    const int e = errno;
    sigresume();
    if (e != EEXIST) return -1;
  }
  return -1;
}

int tempcommit(tempout& t) {
  if (!t.name[0]) return -1;
  int failed = 0;
  if (t.fd >= 0) {   // else it was closed already, its content synced by whoever wrote it
    failed = fsync(t.fd) != 0;
    const int e = errno;
    if (close(t.fd) != 0) failed = 1;
    else if (failed) errno = e;   // the sync's fault is the one told
    t.fd = -1;
  }
  if (failed || rename(t.name.data(), t.target.data()) != 0) {
    const int e = errno;   // what the caller's message tells, not the clean-up's
    unlink(t.name.data());
    t.name[0] = 0;
    sigresume();
    errno = e;
    return -1;
  }
  t.name[0] = 0;
  syncdir(t.target.data());
  sigresume();
  return 0;
}

int tempplace(tempout& t) {
  if (!t.name[0]) return -1;
  int result = 0;
  if (t.fd >= 0) {
    if (fsync(t.fd) != 0) result = -1;
    if (close(t.fd) != 0) result = -1;
    t.fd = -1;
  }
  if (result == 0 && link(t.name.data(), t.target.data()) != 0) result = errno == EEXIST ? 1 : -1;
  const int e = errno;
  unlink(t.name.data());
  t.name[0] = 0;
  if (result == 0) syncdir(t.target.data());
  sigresume();
  errno = e;
  return result;
}

void tempdrop(tempout& t) {
  if (t.fd >= 0) close(t.fd);
  t.fd = -1;
  if (!t.name[0]) return;
  unlink(t.name.data());
  t.name[0] = 0;
  sigresume();
}

int writesignal() { return pendingsignal.load(); }

namespace {

// lockopen, waiting at most waitms for the lock.
int lockwithin(filelock& l, const char* path, int waitms) {
  l.fd = -1;
  const long deadline = nowms() + waitms;
  for (;;) {
    const int fd = openregular(path);
    if (fd < 0) {
      if (fd != openmissing) errno = EINVAL;   // a directory or other kind of file
      return -1;
    }
    struct stat held {}, named {};
    if (fstat(fd, &held) != 0) {
      close(fd);
      return -1;
    }
    for (;;) {
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
      const int e = errno;
      if (e == EINTR) continue;
      if ((e != EWOULDBLOCK && e != EAGAIN) || nowms() >= deadline) {
        close(fd);
        errno = e;
        return -8;
      }
      const timespec pause = {0, 5 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
    // the one that held the lock may have put a new file in its place: lock that one
    if (stat(path, &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      l.fd = fd;
      return 0;
    }
    close(fd);
  }
}

}  // namespace

int lockopen(filelock& l, const char* path) { return lockwithin(l, path, lockwait); }
int locktry(filelock& l, const char* path) { return lockwithin(l, path, 0); }

void lockclose(filelock& l) {
  if (l.fd >= 0) close(l.fd);
  l.fd = -1;
}

int cleantemps(const char* path) {
  std::array<char, 4200> target{}, dir{};
  const char* base = nullptr;
  if (linktarget(path, target) != 0) return 0;
  splitpath(target.data(), dir, &base);
  // a writer holds the lock while its temporary exists: none may be touched then
  filelock l;
  if (lockwithin(l, target.data(), 0) == -8) return 0;
  int removed = 0;
  if (DIR* d = opendir(dir.data())) {
    while (const dirent* e = readdir(d)) {
      long pid = 0;
      if (!tempnameof(e->d_name, base, &pid)) continue;
      // a first copy is written before there is a file to lock: its writer must be gone
      if (pid != long(getpid()) && (kill(pid_t(pid), 0) == 0 || errno != ESRCH)) continue;
      std::array<char, 4200> p{};
      if (snprintf(p.data(), p.size(), "%s/%s", dir.data(), e->d_name) >= int(p.size())) continue;
      struct stat st {};
      if (lstat(p.data(), &st) == 0 && S_ISREG(st.st_mode) && unlink(p.data()) == 0) ++removed;
    }
    closedir(d);
  }
  lockclose(l);
  return removed;
}

int writewhole(const char* path, const uint8_t* data, int len, unsigned mode) {
  if (len < 0) return -1;
  tempout t;
  if (tempopen(t, path, mode_t(mode)) != 0) return -1;
  // the umask may have narrowed the mode; private files stay exactly as asked
  if (fchmod(t.fd, mode_t(mode)) != 0 || writeall(t.fd, data, size_t(len)) != 0) {
    tempdrop(t);
    return -1;
  }
  return tempcommit(t);
}

bool outinplace(const char* path) {
  struct stat st {};
  return stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

int outopen(outfile& o, const char* path, mode_t mode) {
  o.fd = -1;
  o.t = tempout{};
  if (outinplace(path)) {
    // a FIFO waits here for its reader, as any writer of one does
    const int fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
      o.fd = fd;
      return 0;
    }
    close(fd);   // a regular file took its place meanwhile: that one is replaced
  }
  if (tempopen(o.t, path, mode) != 0) return -1;
  o.fd = o.t.fd;
  return 0;
}

int outclose(outfile& o) {
  int result = 0;
  if (o.t.name[0]) {
    o.t.fd = o.fd;
    result = tempcommit(o.t);
  } else if (o.fd >= 0) {
    result = close(o.fd) != 0 ? -1 : 0;   // a device or pipe: its last error shows here
  } else {
    errno = EBADF;
    result = -1;
  }
  o.fd = -1;
  return result;
}

void outdrop(outfile& o) {
  const int e = errno;
  if (o.t.name[0]) {
    o.t.fd = o.fd;
    tempdrop(o.t);
  } else if (o.fd >= 0) {
    close(o.fd);
  }
  o.fd = -1;
  errno = e;
}
