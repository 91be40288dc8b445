// The sound server's synthesiser: five effects made in code, mixed into 16-bit mono samples.
#ifndef GROX_SERVERLOCAL_H
#define GROX_SERVERLOCAL_H

#include <cstdint>

constexpr int samplerate = 44100;
constexpr int effects = 5;           // 0 fall, 1 dig, 2 pick-up, 3 level done, 4 death

void synthreset();                   // every voice silent
void synthstart(int n);              // starts effect n from its beginning (restarts it if playing)
void synthstop(int n);               // ends effect n within a few milliseconds
void synthstopall();
bool synthactive();                  // some voice still sounds
void synthrender(int16_t* out, int n);  // the next n mixed samples

#endif
