/* LD_PRELOAD shim of the disk-full tests: writes to regular files stop part way.
 * GROXER_FAILWRITE=n lets the first n bytes written to regular files through (counted over
 * the whole process, standard output and error excluded); the write that crosses the limit
 * is cut short, and every later one fails with ENOSPC, as on a disk that has just filled.
 * Pipes, sockets (the X connection) and terminals are never touched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static long budget = -2; /* -2 not read yet, -1 no limit */

static long *left(void) {
  if (budget == -2) {
    const char *s = getenv("GROXER_FAILWRITE");
    budget = s && *s ? atol(s) : -1;
  }
  return &budget;
}

static int limited(int fd) {
  struct stat st;
  return fd > 2 && *left() >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

/* how many of n bytes may go; -1 (errno ENOSPC) when none may */
static ssize_t allow(int fd, size_t n) {
  if (!limited(fd) || n == 0) return (ssize_t)n;
  long *b = left();
  if (*b == 0) {
    errno = ENOSPC;
    return -1;
  }
  const size_t go = n < (size_t)*b ? n : (size_t)*b;
  *b -= (long)go;
  return (ssize_t)go;
}

ssize_t write(int fd, const void *p, size_t n) {
  static ssize_t (*real)(int, const void *, size_t);
  if (!real) real = (ssize_t (*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write");
  const ssize_t go = allow(fd, n);
  return go < 0 ? -1 : real(fd, p, (size_t)go);
}

ssize_t pwrite(int fd, const void *p, size_t n, off_t off) {
  static ssize_t (*real)(int, const void *, size_t, off_t);
  if (!real) real = (ssize_t (*)(int, const void *, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
  const ssize_t go = allow(fd, n);
  return go < 0 ? -1 : real(fd, p, (size_t)go, off);
}

ssize_t pwrite64(int fd, const void *p, size_t n, off_t off) { return pwrite(fd, p, n, off); }

ssize_t writev(int fd, const struct iovec *v, int cnt) {
  static ssize_t (*real)(int, const struct iovec *, int);
  if (!real) real = (ssize_t (*)(int, const struct iovec *, int))dlsym(RTLD_NEXT, "writev");
  if (!limited(fd)) return real(fd, v, cnt);
  /* a limited vector write goes one piece at a time through write */
  ssize_t done = 0;
  for (int i = 0; i < cnt; i++) {
    const ssize_t w = write(fd, v[i].iov_base, v[i].iov_len);
    if (w < 0) return done ? done : -1;
    done += w;
    if ((size_t)w < v[i].iov_len) break;
  }
  return done;
}
