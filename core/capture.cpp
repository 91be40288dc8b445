// Sys_Req or Print: the frame as shown, read back from the window and written as a capture.
#include <new>

#include "core/grox.h"
#include "x/x.h"

static_assert(capw == winw && caph == winh, "a capture is the whole frame");

void capturescreen() {
  static uint8_t* frame = new (std::nothrow) uint8_t[3 * capw * caph];   // allocated once
  if (frame && readframe(frame)) writecapture(frame);
}
