// Fuzz target: the ILBM reader, through a picture set load as start-up does it.
#include "fuzzhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhome::setup();
  fuzzhome::put(fuzzhome::local("fuzz.lbm"), data, size);
  setstring("fuzz.lbm", gfxname0.data());
  const char* msg = getgfx(0);
  // the refusals the reader has for a file that is no picture it can show; nothing else
  static const char* const refusals[] = {"Picture file must be in IFF format.",
                                         "Picture has a width or height of 0.",
                                         "Picture has a mask plane, which is not supported.",
                                         "Picture compression must be none or ByteRun1."};
  bool refused = false;
  for (const char* r : refusals) refused = refused || (msg && strstr(msg, r));
  if (msg && !refused) fuzzhome::fail(msg);
  if (!msg && (bmw < 0 || bmh < 0 || depth < 0)) fuzzhome::fail("negative picture size");
  return 0;
}
