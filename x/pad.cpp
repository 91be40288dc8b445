// Game pads through SDL's game controller API, input only: each scan turns the pads' buttons
// and sticks into the same held and down keys the keyboard gives.
#include <SDL.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "x/xlocal.h"

namespace {

constexpr int maxpads = 4;
constexpr int lookframes = 64;          // SDL looks for pads for two seconds after a change in /dev
constexpr int16_t deadzone = 16384;     // half the stick's travel moves nothing

// What one control of the pad gives, in the order the prompts and the remapping screen read
// them: its own code first (what the remapping takes), then the keys it stands for; Back
// gives Escape first, so it leaves the remapping's key as Escape does.
struct padcontrol {
  int button;                 // SDL_CONTROLLER_BUTTON_*
  unsigned code;
  const char* name;
  std::array<unsigned, 3> gives;   // 0: none
};
constexpr unsigned ksup = 0xFF52, ksdown = 0xFF54, ksleft = 0xFF51, ksright = 0xFF53;
constexpr unsigned kschoose = 0xFFC3;   // F6, the menu's level choice
constexpr std::array<padcontrol, 13> controls = {{
    {SDL_CONTROLLER_BUTTON_DPAD_UP, padup, "Pad_Up", {padup, ksup}},           // also the stick
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, paddown, "Pad_Down", {paddown, ksdown}},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, padleft, "Pad_Left", {padleft, ksleft}},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, padright, "Pad_Right", {padright, ksright}},
    // Return before Space: a prompt ends on the first and never types the second
    {SDL_CONTROLLER_BUTTON_A, padsouth, "Pad_South", {padsouth, ksreturn, ksspace}},
    {SDL_CONTROLLER_BUTTON_B, padeast, "Pad_East", {padeast}},
    {SDL_CONTROLLER_BUTTON_X, padwest, "Pad_West", {padwest, ksf7}},
    {SDL_CONTROLLER_BUTTON_Y, padnorth, "Pad_North", {padnorth, kschoose}},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, padl1, "Pad_L1", {padl1}},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, padr1, "Pad_R1", {padr1}},
    {SDL_CONTROLLER_BUTTON_BACK, padback, "Pad_Back", {ksescape, padback}},
    {SDL_CONTROLLER_BUTTON_START, padstart, "Pad_Start", {padstart, kspause}},
    {SDL_CONTROLLER_BUTTON_GUIDE, padguide, "Pad_Guide", {padguide}},
}};
static_assert(controls.size() == padcount, "one row for each pad code");

bool sdlon = false;                     // SDL's controller subsystem runs
std::array<SDL_GameController*, maxpads> pads{};
int npads = 0;
int lookleft = 0;                       // scans SDL still looks for pads while none is in use
                                        // (-1: every scan, for want of a watch)
std::atomic<int> devchanged{0};         // set by SIGIO from the watch: something came in /dev
struct sigaction oldsigio {};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
int watchfd = -1;                       // inotify on /dev/input (on /dev until that exists)
bool watchinginput = false;
uint32_t heldbits = 0;                  // controls held at the latest scan, one bit each
uint32_t tappedbits = 0;                // pressed since the latest scan, maybe released again

void addpad(int index) {
  if (npads >= maxpads || !SDL_IsGameController(index)) return;
  if (SDL_GameController* g = SDL_GameControllerOpen(index)) pads[size_t(npads++)] = g;
}

void droppad(SDL_JoystickID id) {
  for (int i = 0; i < npads; i++) {
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pads[size_t(i)])) != id) continue;
    SDL_GameControllerClose(pads[size_t(i)]);
    pads[size_t(i)] = pads[size_t(--npads)];
    pads[size_t(npads)] = nullptr;
    return;
  }
}

uint32_t controlbit(unsigned code) { return uint32_t{1} << (code - padbase); }

void takebutton(uint8_t button) {
  for (const padcontrol& c : controls)
    if (c.button == button) tappedbits |= controlbit(c.code);
}

// The queued events: pads that came and went, and presses however short. Without the pump
// the queue holds only what SDL posted by itself (a virtual pad), and no system call is made.
void takeevents(bool pump) {
  if (pump) SDL_PumpEvents();
  SDL_Event e;
  // PeepEvents, not PollEvent: that one would pump again for every event it takes
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    if (e.type == SDL_CONTROLLERDEVICEADDED) addpad(e.cdevice.which);
    else if (e.type == SDL_CONTROLLERDEVICEREMOVED) droppad(e.cdevice.which);
    else if (e.type == SDL_CONTROLLERBUTTONDOWN) takebutton(e.cbutton.button);
  }
}

// The controls held on any pad; the stick counts along its stronger axis past the dead zone.
uint32_t readheld() {
  uint32_t bits = 0;
  for (int i = 0; i < npads; i++) {
    SDL_GameController* g = pads[size_t(i)];
    for (const padcontrol& c : controls)
      if (SDL_GameControllerGetButton(g, SDL_GameControllerButton(c.button)))
        bits |= controlbit(c.code);
    const int x = SDL_GameControllerGetAxis(g, SDL_CONTROLLER_AXIS_LEFTX);
    const int y = SDL_GameControllerGetAxis(g, SDL_CONTROLLER_AXIS_LEFTY);
    if (abs(x) >= abs(y) && abs(x) > deadzone) bits |= controlbit(x < 0 ? padleft : padright);
    if (abs(y) > abs(x) && abs(y) > deadzone) bits |= controlbit(y < 0 ? padup : paddown);
  }
  return bits;
}

// A pad plugged in makes a node in /dev/input. An inotify watch on that directory sends SIGIO
// when it has news, so a frame without a pad makes no system call at all for pads.
void ondevchange(int) { devchanged.store(1, std::memory_order_relaxed); }

void watchdevices() {
  watchinginput = inotify_add_watch(watchfd, "/dev/input", IN_CREATE | IN_ATTRIB) >= 0;
  if (!watchinginput) inotify_add_watch(watchfd, "/dev", IN_CREATE);
}

// SDL's start connects to the session bus, which pads do not need, and where there is none
// libdbus forks dbus-launch to make one; the bus is named "disabled:" for that moment only.
bool startsdl() {
  constexpr const char* busvar = "DBUS_SESSION_BUS_ADDRESS";
  char bus[1024];
  const char* was = getenv(busvar);
  if (was && snprintf(bus, sizeof bus, "%s", was) >= int(sizeof bus))   // left as it is
    return SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  setenv(busvar, "disabled:", 1);
  const bool on = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (was) setenv(busvar, bus, 1);
  else unsetenv(busvar);
  return on;
}

}  // namespace

void padopen() {
  if (sdlon) return;
  // input only: SDL keeps its hands off the signals and opens no window
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // without a udev daemon (containers) SDL must find the devices itself
  if (access("/run/udev/control", F_OK) != 0) setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 0);
  if (!startsdl()) {
    fprintf(stderr, "groxer: no game pads: %s\n", SDL_GetError());
    return;
  }
  sdlon = true;
  // the player's own additions to SDL's mappings, in the community database's form
  if (const char* home = getenv("HOME")) {
    char path[512];
    snprintf(path, sizeof path, "%s/.groxer/gamecontrollerdb.txt", home);
    SDL_GameControllerAddMappingsFromFile(path);
  }
  // pads plugged in already are announced by SDL's start; later ones through the watch
  watchfd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  struct sigaction sa {};
  sa.sa_handler = ondevchange;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  if (watchfd >= 0 && sigaction(SIGIO, &sa, &oldsigio) == 0) {
    if (fcntl(watchfd, F_SETOWN, getpid()) == 0 &&
        fcntl(watchfd, F_SETFL, fcntl(watchfd, F_GETFL) | O_ASYNC) == 0) {
      watchdevices();
      return;
    }
    sigaction(SIGIO, &oldsigio, nullptr);
  }
  // no watch: SDL looks every frame, as it does with a pad
  if (watchfd >= 0) close(watchfd);
  watchfd = -1;
  lookleft = -1;
}

void padclose() {
  if (!sdlon) return;
  for (int i = 0; i < npads; i++) SDL_GameControllerClose(pads[size_t(i)]);
  pads.fill(nullptr);
  npads = 0;
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  sdlon = false;
  if (watchfd >= 0) {
    close(watchfd);   // no SIGIO after this, so the old handler can come back
    sigaction(SIGIO, &oldsigio, nullptr);
  }
  watchfd = -1;
  watchinginput = false;
  devchanged.store(0);
  lookleft = 0;
  heldbits = tappedbits = 0;
}

void padreset() {
  heldbits = tappedbits = 0;
  if (lookleft > 0) lookleft = 0;
}

void padscan() {
  if (!sdlon) return;
  if (devchanged.exchange(0, std::memory_order_relaxed)) {
    char buf[4096];
    while (read(watchfd, buf, sizeof buf) > 0) {
    }
    if (!watchinginput) watchdevices();
    // udev may give the node its owner a little later: look for a while
    lookleft = lookframes;
  }
  // with a pad every scan reads it; without one SDL looks only after a change in /dev (or
  // always, lookleft -1, where there is no watch)
  const bool look = npads > 0 || lookleft != 0;
  if (lookleft > 0) lookleft--;
  takeevents(look);
  const uint32_t now = readheld();
  const uint32_t down = (now & ~heldbits) | tappedbits;
  for (const padcontrol& c : controls) {
    const uint32_t bit = controlbit(c.code);
    for (unsigned k : c.gives) {
      if (!k) continue;
      if (down & bit) keydown(k);
      if (now & bit) keyheld(k);
      else if (heldbits & bit) keyup(k);
    }
  }
  heldbits = now;
  tappedbits = 0;
}

int padsopen() { return npads; }

const char* padname(unsigned code) {
  return code >= padbase && code < padbase + padcount ? controls[code - padbase].name : nullptr;
}

int padbutton(unsigned code) {
  return code >= padbase && code < padbase + padcount ? controls[code - padbase].button : -1;
}
