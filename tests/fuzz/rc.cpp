// Fuzz target: the rc file parser, and the rc file it writes back reading the same.
#include "fuzzhome.h"

namespace {

const std::array<pathname*, 4> names = {&gfxname0, &gfxname1, &gfxname2, &gfxname3};


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  filesreset();
  fuzzhome::setup();
  const std::string rc = fuzzhome::local("groxrc");
  fuzzhome::put(rc, data, size);
  getconfig();
  for (const pathname* p : names) {
    if (!memchr(p->data(), 0, p->size())) fuzzhome::fail("picture name not terminated");
    for (const char* c = p->data(); *c; ++c)
      if (*c == '\n' || *c == '\r' || (*c >= 'A' && *c <= 'Z'))
        fuzzhome::fail("name keeps a line end or a capital");
  }

  // what the key remapping writes must read back as the same settings
  std::array<pathname, 4> before;
  for (size_t i = 0; i < names.size(); ++i) before[i] = *names[i];
  const std::array<int, 6> k = movekeys;
  if (!makercfile(rc.c_str())) fuzzhome::fail("rc file not written");
  if (fuzzhome::get(rc).size() > 1023) return 0;   // only the first 1023 bytes are read
  filesreset();
  fuzzhome::setup();
  getconfig();
  if (movekeys != k) fuzzhome::fail("keys differ after a rewrite");
  for (size_t i = 0; i < names.size(); ++i)
    if (strcmp(before[i].data(), names[i]->data()) != 0) fuzzhome::fail("names differ after a rewrite");
  return 0;
}
