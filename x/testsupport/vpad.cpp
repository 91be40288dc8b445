// A virtual game pad for tests: SDL's virtual joystick in the game controller layout.
#include <SDL.h>

#include "support/support.h"
#include "x/xlocal.h"

namespace {

// Simulates one pad through SDL, keeping its handle and device index here; button and stick calls
// do nothing until an attach succeeds.
SDL_Joystick* vjoy = nullptr;
int vindex = -1;

}  // namespace

int vpadattach() {
  vpaddetach();
  vindex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                     SDL_CONTROLLER_BUTTON_MAX, 0);
  if (vindex < 0) return 0;
  vjoy = SDL_JoystickOpen(vindex);
  // After a failed open vindex stays set, so vpaddetach still removes the device.
  return vjoy != nullptr;
}

void vpadbutton(unsigned padcode, int down) {
  const int b = padbutton(padcode);
  if (vjoy && b >= 0) SDL_JoystickSetVirtualButton(vjoy, b, down ? SDL_PRESSED : SDL_RELEASED);
}

void vpadstick(int x, int y) {
  if (!vjoy) return;
  // The cast wraps outside Sint16: 32768 becomes -32768, full left.
  SDL_JoystickSetVirtualAxis(vjoy, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x));
  SDL_JoystickSetVirtualAxis(vjoy, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(y));
}

void vpaddetach() {
  if (vjoy) SDL_JoystickClose(vjoy);
  vjoy = nullptr;
  if (vindex >= 0) SDL_JoystickDetachVirtual(vindex);
  // With both reset, a second detach does nothing.
  vindex = -1;
}
