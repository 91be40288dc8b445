// Effect synthesis: each effect is a list of tone segments played by one voice; voices are summed.
#include <algorithm>
#include <array>
#include <cmath>

#include "serverlocal.h"

namespace {

// One stretch of tone: its pitch slides exponentially from f0 to f1 and its loudness linearly
// from a0 to a1. The wave mixes a triangle (tri), pitched noise (noise) and a pulse of the
// given duty for the rest; vib is the depth of a 7 Hz vibrato.
struct segment {
  float len, f0, f1, duty, tri, noise, a0, a1, vib;
};

constexpr int maxsegments = 6;
struct effect {
  int count;
  std::array<segment, maxsegments> seg;
};

// note pitches in Hz
constexpr float c5 = 523.25f, e5 = 659.25f, g5 = 783.99f, c6 = 1046.50f, e6 = 1318.51f,
                b6 = 1975.53f;

constexpr std::array<effect, effects> effecttab = {{
    // 0 fall: a whistle gliding down, long enough for a deep fall
    {2, {{{2.5f, 1100, 220, .5f, .7f, 0, .24f, .20f, .004f},
          {0.5f, 220, 160, .5f, .7f, 0, .20f, 0, .004f}}}},
    // 1 dig: three gritty chirps, like a shovel biting into brick
    {6, {{{.05f, 900, 300, .5f, 0, .45f, .34f, .24f, 0},
          {.08f, 300, 120, .5f, 0, .6f, .24f, 0, 0},
          {.05f, 850, 280, .5f, 0, .45f, .30f, .20f, 0},
          {.08f, 280, 110, .5f, 0, .6f, .20f, 0, 0},
          {.05f, 800, 260, .5f, 0, .45f, .26f, .18f, 0},
          {.10f, 260, 100, .5f, 0, .6f, .18f, 0, 0}}}},
    // 2 pick-up: a bright two-note chime
    {2, {{{.06f, e6, e6, .25f, .2f, 0, .26f, .22f, 0},
          {.16f, b6, b6, .25f, .2f, 0, .26f, 0, 0}}}},
    // 3 level done: a rising arpeggio ending on a held high note
    {5, {{{.10f, c5, c5, .5f, .5f, 0, .26f, .18f, 0},
          {.10f, e5, e5, .5f, .5f, 0, .26f, .18f, 0},
          {.10f, g5, g5, .5f, .5f, 0, .26f, .18f, 0},
          {.10f, c6, c6, .5f, .5f, 0, .28f, .22f, 0},
          {.45f, e6, e6, .5f, .6f, 0, .24f, 0, .01f}}}},
    // 4 death: three sagging notes and a long wobbling slide to the bottom
    {4, {{{.25f, g5, 740, .4f, .3f, 0, .28f, .22f, .04f},
          {.25f, e5, 622, .4f, .3f, 0, .28f, .22f, .04f},
          {.25f, 554, c5, .4f, .3f, 0, .28f, .22f, .04f},
          {.60f, 466, 98, .4f, .3f, .1f, .28f, 0, .06f}}}},
}};

constexpr int fadesamples = samplerate / 200;  // a stop fades out over 5 ms, so it never clicks
constexpr float master = 0.8f;
// a gentle one-pole low-pass (about 5 kHz) takes the fizz off the raw pulse waves
constexpr float smoothing = 0.5f;
float lowpass = 0;
constexpr double twopi = 6.283185307179586;

struct voice {
  bool on = false;
  int seg = 0;          // current segment
  int pos = 0;          // samples into the segment
  int fade = 0;         // samples left of a stop's fade, 0 when not stopping
  double phase = 0;     // oscillator phase in cycles
  double nphase = 0;    // noise sample-and-hold phase
  double vphase = 0;    // vibrato phase in cycles
  uint16_t lfsr = 0xACE1;
  float noise = 0;
};

std::array<voice, effects> voices;

int seglength(const segment& s) { return std::max(1, static_cast<int>(s.len * samplerate)); }

float sample(voice& v, const segment& s) {
  const float t = static_cast<float>(v.pos) / static_cast<float>(seglength(s));
  float f = s.f0 * std::pow(s.f1 / s.f0, t);
  f *= 1.0f + s.vib * static_cast<float>(std::sin(twopi * v.vphase));
  v.vphase += 7.0 / samplerate;
  v.vphase -= std::floor(v.vphase);
  v.phase += f / samplerate;
  v.phase -= std::floor(v.phase);
  // noise changes eight times per cycle, so it keeps the pitch of the tone
  v.nphase += 8.0 * f / samplerate;
  if (v.nphase >= 1) {
    v.nphase -= std::floor(v.nphase);
    const uint16_t bit = ((v.lfsr >> 0) ^ (v.lfsr >> 2) ^ (v.lfsr >> 3) ^ (v.lfsr >> 5)) & 1;
    v.lfsr = static_cast<uint16_t>((v.lfsr >> 1) | (bit << 15));
    v.noise = (v.lfsr & 1) ? 1.0f : -1.0f;
  }
  const float p = static_cast<float>(v.phase);
  const float triangle = 4.0f * std::fabs(p - 0.5f) - 1.0f;
  const float pulse = p < s.duty ? 1.0f : -1.0f;
  const float wave = s.tri * triangle + s.noise * v.noise + (1.0f - s.tri - s.noise) * pulse;
  return wave * (s.a0 + (s.a1 - s.a0) * t);
}

}  // namespace

void synthreset() {
  voices.fill(voice{});
  lowpass = 0;
}

void synthstart(int n) {
  if (n < 0 || n >= effects) return;
  voice& v = voices[n];
  v.on = true;
  v.seg = 0;
  v.pos = 0;
  v.fade = 0;
  v.vphase = 0;
}

void synthstop(int n) {
  if (n < 0 || n >= effects) return;
  voice& v = voices[n];
  if (v.on && v.fade == 0) v.fade = fadesamples;
}

void synthstopall() {
  for (int n = 0; n < effects; n++) synthstop(n);
}

bool synthactive() {
  return std::any_of(voices.begin(), voices.end(), [](const voice& v) { return v.on; });
}

void synthrender(int16_t* out, int n) {
  for (int i = 0; i < n; i++) {
    float mix = 0;
    for (int e = 0; e < effects; e++) {
      voice& v = voices[e];
      if (!v.on) continue;
      const effect& fx = effecttab[e];
      const segment& s = fx.seg[v.seg];
      float x = sample(v, s);
      if (v.fade > 0) {
        x *= static_cast<float>(v.fade) / fadesamples;
        if (--v.fade == 0) v.on = false;
      }
      mix += x;
      if (++v.pos >= seglength(s)) {
        v.pos = 0;
        if (++v.seg >= fx.count) v.on = false;
      }
    }
    lowpass += smoothing * (mix - lowpass);
    const float y = std::clamp(lowpass * master, -1.0f, 1.0f);
    out[i] = static_cast<int16_t>(std::lround(y * 32767.0f));
  }
}
