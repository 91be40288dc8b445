// Whole reads and writes and complete-or-nothing replacement of files.
#include "files/fileslocal.h"
#include "files/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
unsigned tempcount = 0;   // makes temporary names unique within the process
}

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

int tempopen(tempout& t, const char* target, mode_t mode) {
  t.fd = -1;
  t.target = target;
  for (int tries = 0; tries < 100; ++tries) {
    const int len = snprintf(t.name.data(), t.name.size(), "%s.%ld-%u.tmp", target,
                             long(getpid()), tempcount++);
    if (len < 0 || size_t(len) >= t.name.size()) return -1;
    t.fd = open(t.name.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (t.fd >= 0) return 0;
    if (errno != EEXIST) return -1;
  }
  return -1;
}

int tempcommit(tempout& t) {
  if (t.fd < 0) return -1;
  const int synced = fsync(t.fd);
  const int closed = close(t.fd);
  t.fd = -1;
  if (synced != 0 || closed != 0 || rename(t.name.data(), t.target) != 0) {
    unlink(t.name.data());
    return -1;
  }
  // make the new name itself durable; the file is in place whatever this answers
  std::array<char, 4200> dir{};
  snprintf(dir.data(), dir.size(), "%s", t.target);
  char* slash = strrchr(dir.data(), '/');
  if (slash == dir.data()) slash[1] = 0;
  else if (slash) *slash = 0;
  else snprintf(dir.data(), dir.size(), ".");
  const int dfd = open(dir.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return 0;
}

void tempdrop(tempout& t) {
  if (t.fd >= 0) close(t.fd);
  t.fd = -1;
  if (t.name[0]) unlink(t.name.data());
  t.name[0] = 0;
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
