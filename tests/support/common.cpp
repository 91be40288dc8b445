// Test support without a display: directory listings, shell runs, module resets.
#include <dirent.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>

#include "core/grox.h"
#include "files/files.h"
#include "support/support.h"
#include "world/world.h"
#include "x/x.h"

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
  const std::string line = "cd '" + dir + "' && " + cmd + " >out.txt 2>err.txt";
  shellresult r;
  const int st = std::system(line.c_str());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = readfile(dir + "/out.txt");
  r.err = readfile(dir + "/err.txt");
  return r;
}

void resetrules() {
  corereset();
  filesreset();
  xreset();
  worldreset();
}
