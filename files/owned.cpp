// The local directory must be the user's own: another user who can write it, or a file in it
// that the game follows, could steer what the game reads and replace what it writes.
#include "files/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::array<char, 9000> complaint;

// Null when path (links of our own followed) is missing or ours alone, else what is wrong.
const char* vet(const char* path) {
  std::array<char, 4200> target{};
  if (linktarget(path, target) != 0) {
    snprintf(complaint.data(), complaint.size(), "%s is a loop of links or leads to too long a name; remove it", path);
    return complaint.data();
  }
  struct stat st {};
  if (lstat(target.data(), &st) != 0) {
    if (errno == ENOENT) return nullptr;   // made afresh, by us, when it is needed
    snprintf(complaint.data(), complaint.size(), "%s cannot be checked: %s", target.data(), strerror(errno));
    return complaint.data();
  }
  // a link that is still a link was not followed: another user made it
  if (S_ISLNK(st.st_mode)) {
    snprintf(complaint.data(), complaint.size(), "%s is a link that belongs to user %u, not to you; remove it",
             target.data(), unsigned(st.st_uid));
    return complaint.data();
  }
  const char* who = st.st_mode & S_IWOTH ? "others" : st.st_mode & S_IWGRP ? "its group" : nullptr;
  if (st.st_uid != geteuid())
    snprintf(complaint.data(), complaint.size(),
             "%s belongs to user %u, not to you (user %u): move it away, and the game sets up its own",
             target.data(), unsigned(st.st_uid), unsigned(geteuid()));
  else if (who)
    snprintf(complaint.data(), complaint.size(), "%s is writable by %s; run chmod go-w %s", target.data(), who,
             target.data());
  else
    return nullptr;
  return complaint.data();
}

}  // namespace

const char* untrusted(const char* dir) {
  if (const char* bad = vet(dir)) return bad;
  for (const char* f : localfiles) {
    pathname p;
    if (!joinpath(p.data(), dir, f)) continue;   // a name that cannot be made is never used
    if (const char* bad = vet(p.data())) return bad;
  }
  return nullptr;
}
