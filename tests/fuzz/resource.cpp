// Fuzz target: getresource and putresource over a damaged resource file. The input is two
// bytes of resource number, one of length, then the file itself.
#include <dirent.h>

#include <algorithm>

#include <vector>

#include "fuzzhome.h"

namespace {

uint32_t be32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
         uint32_t(uint8_t(s[at + 2])) << 8 | uint8_t(s[at + 3]);
}

// A file whose entries all lie inside its data and do not overlap: only there can the
// other resources be expected to survive a rewrite unchanged.
bool wellformed(const std::string& f) {
  if (f.size() < 8 || f.compare(0, 4, "GROX") != 0) return false;
  const uint64_t n = be32(f, 4);
  if (n > 512 || 8 + 8 * n > f.size()) return false;
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t off = be32(f, 8 + 8 * i), len = be32(f, 12 + 8 * i);
    if (off == 0) continue;
    if (off < 8 + 8 * n || off + len > f.size()) return false;
    spans.emplace_back(off, off + len);
  }
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second) return false;
  return true;
}

int files(const std::string& dir) {
  int count = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) ++count;
    closedir(d);
  }
  return count;
}

std::array<uint8_t, 70000> buf;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  fuzzhome::setup();
  const int r = (data[0] << 8 | data[1]) % 520;
  const int len = data[2] * 3;
  const std::string file(reinterpret_cast<const char*>(data + 3), size - 3);
  fuzzhome::put(resourcename.data(), data + 3, size - 3);

  const int got = getresource(r, buf.data(), int(buf.size()));
  if (got > int(buf.size())) fuzzhome::fail("read more than asked");
  const int few = getresource(r, buf.data(), 3);
  if (few > 3) fuzzhome::fail("read more than asked");

  // other resources as they were, when the file is sound enough to keep them
  const bool sound = wellformed(file);
  std::vector<std::string> others;
  const uint32_t n = sound ? be32(file, 4) : 0;
  for (uint32_t i = 0; i < n; ++i) {
    const int m = getresource(int(i), buf.data(), int(buf.size()));
    others.emplace_back(reinterpret_cast<const char*>(buf.data()), size_t(std::max(m, 0)));
  }

  std::vector<uint8_t> payload(static_cast<size_t>(len));
  for (int i = 0; i < len; ++i) payload[size_t(i)] = uint8_t(i * 7 + r);
  const int put = putresource(r, payload.data(), len);
  const std::string after = fuzzhome::get(resourcename.data());
  if (files(fuzzhome::home() + "/.groxer") != 1) fuzzhome::fail("stray file beside the resource file");
  if (put != 0) {
    if (after != file) fuzzhome::fail("a failed write changed the file");
    if (put == -5 && r < 512) fuzzhome::fail("-5 for a number in range");
    return 0;
  }
  if (r >= 512) fuzzhome::fail("number above 511 written");
  if (!sound) return 0;
  if (!wellformed(after)) fuzzhome::fail("a sound file became unsound");
  const int back = getresource(r, buf.data(), int(buf.size()));
  if (back != len || (len && memcmp(buf.data(), payload.data(), size_t(len)) != 0))
    fuzzhome::fail("written resource reads back differently");
  for (uint32_t i = 0; i < n; ++i) {
    if (int(i) == r) continue;
    const int m = getresource(int(i), buf.data(), int(buf.size()));
    if (std::string(reinterpret_cast<const char*>(buf.data()), size_t(std::max(m, 0))) != others[i])
      fuzzhome::fail("another resource changed");
  }
  return 0;
}
