// groxtool: command-line tool for levels and their movies. Runs headless, without a display.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/grox.h"
#include "tools/groxtool/groxtool.h"

namespace {

// One table serves both the help text and the dispatch: main finds the first row whose name
// matches and returns what its function returns. The helpers after it are shared by the verbs and
// work on one global name, resourcename, which useresourcefile sets and probes. A verb therefore
// calls useresourcefile, or uselevel, before it reads records. The two render rows describe two
// forms of one verb and run the same function, so it does not matter that the second is never
// reached by name.
const verb verbs[] = {
    {"list", "[--levels FILE]", listverb},
    {"show", "N [--levels FILE]", showverb},
    {"export", "N [--levels FILE]", exportverb},
    {"import", "N FILE [--levels FILE] [--force]", importverb},
    {"move", "FROM TO [--levels FILE]", moveverb},
    {"delete", "N [--levels FILE]", deleteverb},
    {"solve", "N [--levels FILE]", solveverb},
    {"verify", "[--levels FILE]", verifyverb},
    {"render", "N OUT.png [--levels FILE] [--pictures FILE]", renderverb},
    {"render", "--sheet OUT.png [--levels FILE] [--pictures FILE]", renderverb},
    {"replay", "LEVEL [--levels FILE] [--trace]", replayverb},
    {"compile", "OUT.gxl [--sets FILE] LEVEL.txt...", compileverb},
    {"figure", "SET FIGURE OUT.png [--scale K] [--size N] [--pictures FILE]", figureverb},
    {"stats", "[--levels FILE] [--cores N]", statsverb},
    {"generate", "--seed N [--difficulty D] [--theme NAME] [--count K] [--levels FILE] [--cores N] OUT.gxl",
     generateverb},
    {"update", "[--levels FILE]", updateverb},
};

void usage(FILE* out) {
  std::fprintf(out, "usage:\n");
  for (const verb& v : verbs) std::fprintf(out, "  groxtool %s %s\n", v.name, v.usage);
}

}  // namespace

int parselevel(const char* text) {
  // Four digits at most keep n within 9999, so the sum below cannot overflow.
  if (!text || !*text || std::strlen(text) > 4) return -1;
  int n = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return -1;
    // "0120" goes through 0, 1, 12 and 120; leading zeros are harmless.
    n = 10 * n + (*p - '0');
  }
  return n;
}

int useresourcefile(const char* path) {
  // Cleared first, so that a path too long or a missing HOME leaves an empty name and not that of
  // an earlier file.
  resourcename.fill(0);
  if (path) {
    // A length equal to the size is refused too, since strcpy also writes the closing zero.
    if (std::strlen(path) >= resourcename.size()) {
      std::fprintf(stderr, "groxtool: %s: path too long\n", path);
      return 0;
    }
    std::strcpy(resourcename.data(), path);
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      std::fprintf(stderr, "groxtool: HOME is not set; name the levels with --levels FILE\n");
      return 0;
    }
    if (!joinpath(resourcename.data(), home, ".groxer", "levels.gxl")) {
      std::fprintf(stderr, "groxtool: HOME is too long\n");
      return 0;
    }
    if (const char* bad = untrusted(std::string(home).append("/.groxer").c_str())) {
      std::fprintf(stderr, "groxtool: %s\n", bad);
      return 0;
    }
  }
  // never an open that waits: a FIFO in place of the library would hang the tool
  const int fd = openregular(resourcename.data());
  if (fd < 0) {
    std::fprintf(stderr, "groxtool: cannot read %s: %s\n", resourcename.data(), openproblem(fd));
    return 0;
  }
  close(fd);
  std::array<uint8_t, 1> probe{};
  // The open above shows only that the file can be read; this asks for one byte of record 0, level
  // 1's grid, to see whether it has the right form. A result of 0 passes, and a negative one
  // refuses the file.
  if (getresource(0, probe.data(), 1) < 0) {
    std::fprintf(stderr, "groxtool: %s is not a resource file of levels\n", resourcename.data());
    return 0;
  }
  return 1;
}

int uselevel(const char* verbname, const char* path, int n) {
  // Level 0 leaves resourcename as it was, so it can be shown or exported with no library at all.
  if (n != 0 && !useresourcefile(path)) return 0;
  if (loadlevel(n)) return 1;
  std::fprintf(stderr, "groxtool %s: %s holds no level %d\n", verbname, resourcename.data(), n);
  return 0;
}

int reportdamage(const char* verbname) {
  // This looks at the resource file as a whole, so a verb can print the levels it could read and
  // still exit with a failure.
  const int fault = checkresources();
  if (fault == 0) return 0;
  // the write-time text says "it was not written"; here nothing was to be written
  if (fault == -7)
    std::fprintf(stderr, "groxtool %s: %s: %s, so the levels past the damage cannot be read. %s\n", verbname,
                 resourcename.data(), damagedlibrary, recoverlibrary);
  else
    std::fprintf(stderr, "groxtool %s: %s: %s\n", verbname, resourcename.data(), resourcefault(fault));
  return exitfail;
}

int cannotwrite(const char* verbname, const char* path) {
  // errno must still be that of the failed write, so a caller that cleans up first saves and
  // restores it, as compile does.
  std::fprintf(stderr, "groxtool %s: cannot write %s: %s\n", verbname, path, std::strerror(errno));
  return exitfail;
}

int main(int argc, char** argv) {
  // With no verb the usage is an error, on standard error with status 2; when asked for, it goes
  // to standard output with status 0.
  if (argc < 2) {
    usage(stderr);
    return exitusage;
  }
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
    usage(stdout);
    return 0;
  }
  // The program and verb names are dropped, so for "groxtool show 12" the verb gets argc 1 and
  // argv[0] "12".
  for (const verb& v : verbs)
    if (!std::strcmp(argv[1], v.name)) return v.run(argc - 2, argv + 2);
  std::fprintf(stderr, "groxtool: unknown verb \"%s\"\n", argv[1]);
  usage(stderr);
  return exitusage;
}
