// Sound: the client of the sound server and the game's sound hooks.
// GROXER_SOUND names the device (unset: "default", the default ALSA device); "off" or empty
// starts no process, and every request is dropped.
#ifndef GROX_SOUND_H
#define GROX_SOUND_H

#include <array>
#include <cstdint>

// game sound numbers
constexpr int sfall = 0, sdig = 1, spickup = 2, sleveldone = 3, sdeath = 4;

extern std::array<char, 256> unixSoundDev;
extern int audioOK;
extern int soundfd;
extern int child;
extern std::array<uint8_t, 19> sound_flags;
extern int soundmuted;                // m in the demo, the menu and play: requests are dropped

void init_sound();            // start-up, after the window, before the rc file
// The server init_sound starts, into dst (256 bytes): the library's own (libname/vidideviri)
// when it is there; else, unless the game runs from its build tree (frombuild), the installed
// one when that is there; else the library's again, for the message when it fails.
void findserver(char* dst, const char* installed, bool frombuild);
int play_sound(int request);
void maybe_play_sound(int n);
void sound_completed(int n);
void kill_sound();
// 1: sends the stop-everything request, then drops every request; 0: sends them again.
void mutesound(int on);
int test_sound();

// game hooks
int makesound(int n);
void stopsound(int n);
void quiet();
void waitsound();

void soundreset();

#endif
