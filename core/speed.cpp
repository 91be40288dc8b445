// The game speed: five tick rates for play, their keys, and the menu's line that names them.
#include <strings.h>

#include <cctype>
#include <cstdio>

#include "core/grox.h"
#include "core/groxlocal.h"
#include "x/x.h"

namespace {

struct speedstep {
  int rate;           // ticks per second
  const char* name;   // as the menu shows it; the rc file keeps it in lower case
};
constexpr std::array<speedstep, 5> speedsteps = {{
    {16, "SLOWEST"},
    {24, "SLOW"},
    {32, "NORMAL"},
    {40, "FAST"},
    {48, "FASTEST"},
}};
constexpr int normalstep = 2;
static_assert(speedsteps[normalstep].rate == 32, "normal is the rate the rules were made for");

constexpr unsigned ksminus = 0x2D, ksequal = 0x3D;

// The screens the player's speed paces: play, its caught beat, its rewind and the stored game.
// Every other screen (the attract demo above all) runs at normal speed.
bool paced() { return mode == mode1 || mode == mode7 || mode == mode6 || mode == moderewind; }

}  // namespace

int speedat() {
  for (int i = 0; i < static_cast<int>(speedsteps.size()); i++)
    if (strcasecmp(gamespeed.data(), speedsteps[static_cast<size_t>(i)].name) == 0) return i;
  return normalstep;   // a name of no step (a hand edit) plays at normal speed
}

bool belownormal() { return speedat() < normalstep; }

const char* speedname() { return speedsteps[static_cast<size_t>(speedat())].name; }

int speedrate(int step) { return speedsteps[static_cast<size_t>(step)].rate; }

int setspeed(int step) {
  const int n = static_cast<int>(speedsteps.size());
  step = step < 0 ? 0 : step >= n ? n - 1 : step;
  const int was = speedat();
  std::snprintf(gamespeed.data(), gamespeed.size(), "%s", speedsteps[static_cast<size_t>(step)].name);
  for (char* p = gamespeed.data(); *p; p++) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  if (step == was) return 0;
  // kept for the next start; a file that cannot be written is not reported, as with F7
  char path[256];
  makercname(path);
  makercfile(path);
  return 1;
}

int speedkeys() {
  const bool slower = addeddown(ksminus) || addeddown(kskpsubtract);
  const bool faster = addeddown(ksequal) || addeddown(kskpadd);
  if (slower == faster) return 0;   // neither, or both in one scan
  setspeed(speedat() + (faster ? 1 : -1));
  return 1;
}

void playspeedkeys() {
  if (!speedkeys()) return;
  char line[32];
  std::snprintf(line, sizeof line, "SPEED %s", speedname());
  notebottom(line, noteframes);
}

void speedline() {
  char line[64];
  std::snprintf(line, sizeof line, "-,=       GAME SPEED %-7s  BACKSPACE IN PLAY: REWIND", speedname());
  lefttext(line);
}

void speedframe() { setpace(paced() ? speedrate(speedat()) : speedrate(normalstep)); }
