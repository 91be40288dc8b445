// Shared by the fuzz targets: one private home with its ".groxer" directory per process,
// the path globals pointed at it, and whole-file writes of an input.
#ifndef GROX_FUZZHOME_H
#define GROX_FUZZHOME_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/grox.h"

namespace fuzzhome {

inline std::string& home() {
  static std::string h;
  return h;
}

inline std::string local(const char* name) { return home() + "/.groxer/" + name; }

// Makes the home once, under $TMPDIR (run.sh gives each run its own and removes it) and fills the path globals as finddata would (again after filesreset).
inline void setup() {
  if (home().empty()) {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/groxfuzz-XXXXXX";
    if (!mkdtemp(tmpl.data())) abort();
    home() = tmpl;
    mkdir((tmpl + "/.groxer").c_str(), 0700);
    mkdir((tmpl + "/lib").c_str(), 0700);
  }
  const std::string& tmpl = home();
  snprintf(localname.data(), localname.size(), "%s", tmpl.c_str());
  snprintf(localdirname.data(), localdirname.size(), ".groxer");
  snprintf(rcname.data(), rcname.size(), "groxrc");
  snprintf(libname.data(), libname.size(), "%s/lib", tmpl.c_str());
  joinpath(resourcename.data(), localname.data(), localdirname.data(), "levels.gxl");
}

inline void put(const std::string& path, const uint8_t* data, size_t n) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) abort();
  if (n && write(fd, data, n) != ssize_t(n)) abort();
  close(fd);
}

inline std::string get(const std::string& path) {
  std::string s;
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return s;
  char buf[8192];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
  close(fd);
  return s;
}

// A broken invariant: say which and stop, so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what) {
  fprintf(stderr, "fuzz invariant broken: %s\n", what);
  abort();
}

}  // namespace fuzzhome

#endif
