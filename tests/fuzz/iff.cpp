// Fuzz target: the ILBM reader, through a picture set load as start-up does it.
#include "fuzzhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhome::setup();
  fuzzhome::put(fuzzhome::local("fuzz.lbm"), data, size);
  setstring("fuzz.lbm", gfxname0.data());
  const char* msg = getgfx(0);
  if (msg && !strstr(msg, "Picture file must be in IFF format.")) fuzzhome::fail(msg);
  if (!msg && (bmw < 0 || bmh < 0 || depth < 0)) fuzzhome::fail("negative picture size");
  return 0;
}
