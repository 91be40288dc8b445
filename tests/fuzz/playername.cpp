// Fuzz target: "player.nam" read at start-up, then shown in the menu and on the player line.
#include "fuzzhome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhome::setup();
  fuzzhome::put(fuzzhome::local("player.nam"), data, size);
  setenv("USER", "fuzzer", 1);
  readplayername();
  for (int i = 16; i < 20; ++i)
    if (playername[size_t(i)] != 0) fuzzhome::fail("name not ended at byte 16");
  for (size_t i = 0; i < size && i < 16; ++i)
    if (uint8_t(playername[i]) != data[i]) fuzzhome::fail("name bytes not taken as they are");
  paintmode3();
  playing = 1;
  loadlevel(0);
  paintfield();
  playing = 0;
  writestring(playername.data(), 0, 0);
  centertext(playername.data());
  return 0;
}
