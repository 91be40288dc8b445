// vidideviri, the game's sound server: reads one-byte requests on standard input and plays them.
// Usage: vidideviri DIRS DEVICE. DIRS (local and library directory) is not needed: every effect
// is made in code. DEVICE is an ALSA name such as "default", or "wav:PATH" to write the mixed
// output to a WAV file in real time. Requests: n starts effect n, 64 + n stops it, 255 stops all.
// The server ends at end of input.
#include <alsa/asoundlib.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "serverlocal.h"

namespace {

constexpr int stopbase = 64;
constexpr int stopall = 255;
constexpr int wavperiod = samplerate / 100;  // 10 ms of samples per step of a WAV
constexpr int maxperiod = 4096;
constexpr unsigned alsalatency = 40000;      // microseconds of device buffer
constexpr uint32_t maxwavsamples = 0x3FFF0000;  // keeps the file under the format's 2 GB sizes

enum class outkind { none, alsa, wav };

struct output {
  outkind kind = outkind::none;
  snd_pcm_t* pcm = nullptr;
  int period = wavperiod;
  FILE* wav = nullptr;
  uint32_t written = 0;          // samples in the WAV so far
  double start = 0;              // clock time of the WAV's first sample
};

output out;
volatile sig_atomic_t stopflag = 0;
std::array<int16_t, maxperiod> buf;

double now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void onsignal(int) { stopflag = 1; }

// ALSA reports every failed open on standard error; our own one-line message is enough.
void alsaquiet(const char*, int, const char*, int, const char*, ...) {}

// ---- WAV file: 44-byte header, 16-bit mono PCM, little-endian ---------------------------

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

bool wavheader(FILE* f, uint32_t samples) {
  std::array<uint8_t, 44> h{};
  const uint32_t bytes = samples * 2;
  std::memcpy(&h[0], "RIFF", 4);
  put32(&h[4], 36 + bytes);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  put32(&h[16], 16);                 // format chunk size
  put16(&h[20], 1);                  // PCM
  put16(&h[22], 1);                  // mono
  put32(&h[24], samplerate);
  put32(&h[28], samplerate * 2);     // bytes per second
  put16(&h[32], 2);                  // bytes per sample frame
  put16(&h[34], 16);                 // bits per sample
  std::memcpy(&h[36], "data", 4);
  put32(&h[40], bytes);
  return std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), f) == h.size();
}

void wavwrite(const int16_t* s, int n) {
  if (out.written + n > maxwavsamples) {
    // the file is full: it stays valid and the rest of the session is left out
    if (out.written < maxwavsamples) std::fprintf(stderr, "vidideviri: the WAV file is full\n");
    out.written = maxwavsamples;
    return;
  }
  std::array<uint8_t, maxperiod * 2> bytes;
  for (int i = 0; i < n; i++) put16(&bytes[2 * i], static_cast<uint16_t>(s[i]));
  if (std::fwrite(bytes.data(), 2, n, out.wav) != static_cast<size_t>(n)) {
    std::fprintf(stderr, "vidideviri: writing the WAV file failed: %s\n", std::strerror(errno));
    stopflag = 1;
    return;
  }
  out.written += n;
}

// The WAV's timeline follows the clock: silence fills the time in which nothing played.
void wavcatchup() {
  const double elapsed = now() - out.start;
  const uint32_t due = static_cast<uint32_t>(elapsed * samplerate) / wavperiod * wavperiod;
  buf.fill(0);
  while (out.written < std::min(due, maxwavsamples) && !stopflag) wavwrite(buf.data(), wavperiod);
}

void wavclose() {
  wavcatchup();
  if (!wavheader(out.wav, out.written) || std::fclose(out.wav) != 0)
    std::fprintf(stderr, "vidideviri: finishing the WAV file failed\n");
  out.wav = nullptr;
}

// ---- ALSA device ------------------------------------------------------------------------

bool alsaopen(const char* name) {
  snd_lib_error_set_handler(alsaquiet);
  int err = snd_pcm_open(&out.pcm, name, SND_PCM_STREAM_PLAYBACK, 0);
  if (err >= 0)
    err = snd_pcm_set_params(out.pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                             samplerate, 1, alsalatency);
  snd_pcm_uframes_t buffer = 0, period = 0;
  if (err >= 0) err = snd_pcm_get_params(out.pcm, &buffer, &period);
  if (err < 0) {
    std::fprintf(stderr, "vidideviri: cannot open sound device %s: %s\n", name,
                 snd_strerror(err));
    if (out.pcm) snd_pcm_close(out.pcm);
    out.pcm = nullptr;
    return false;
  }
  out.period = std::clamp(static_cast<int>(period), 64, maxperiod);
  return true;
}

// Blocks until the device takes the samples: this paces the server while sound plays.
void alsawrite(const int16_t* s, int n) {
  while (n > 0 && !stopflag) {
    snd_pcm_sframes_t r = snd_pcm_writei(out.pcm, s, n);
    if (r < 0) r = snd_pcm_recover(out.pcm, static_cast<int>(r), 1);  // after an underrun
    if (r < 0) {
      std::fprintf(stderr, "vidideviri: sound device failed: %s\n",
                   snd_strerror(static_cast<int>(r)));
      snd_pcm_close(out.pcm);
      out.pcm = nullptr;
      out.kind = outkind::none;
      return;
    }
    s += r;
    n -= static_cast<int>(r);
  }
}

// ---- requests and the main loop ----------------------------------------------------------

void request(uint8_t b) {
  if (b < effects)
    synthstart(b);
  else if (b >= stopbase && b < stopbase + effects)
    synthstop(b - stopbase);
  else if (b == stopall)
    synthstopall();
  // other sound numbers have no effect here
}

void openoutput(const char* dev) {
  if (std::strncmp(dev, "wav:", 4) == 0) {
    out.wav = std::fopen(dev + 4, "wb");
    if (out.wav && wavheader(out.wav, 0)) {
      out.kind = outkind::wav;
      out.start = now();
      return;
    }
    std::fprintf(stderr, "vidideviri: cannot write %s: %s\n", dev + 4, std::strerror(errno));
    if (out.wav) std::fclose(out.wav);
    out.wav = nullptr;
  } else if (dev[0] && alsaopen(dev)) {
    out.kind = outkind::alsa;
  }
}

// How long to wait for requests: forever when silent, else until the next samples are due.
int waitms() {
  if (!synthactive() || out.written >= maxwavsamples) return -1;
  if (out.kind != outkind::wav) return 0;
  const double due = out.start + static_cast<double>(out.written) / samplerate;
  return std::max(0, static_cast<int>(std::ceil((due - now()) * 1000)));
}

// Plays what is due: one device period, or every WAV period whose time has come.
void play() {
  if (out.kind == outkind::alsa) {
    synthrender(buf.data(), out.period);
    alsawrite(buf.data(), out.period);
  } else if (out.kind == outkind::wav) {
    while (synthactive() && !stopflag && out.written < maxwavsamples &&
           out.start + static_cast<double>(out.written) / samplerate <= now()) {
      synthrender(buf.data(), wavperiod);
      wavwrite(buf.data(), wavperiod);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  struct sigaction sa {};
  sa.sa_handler = onsignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  synthreset();
  openoutput(argc > 2 ? argv[2] : "");

  std::array<uint8_t, 4096> in;
  while (!stopflag) {
    pollfd p{0, POLLIN, 0};
    const int ready = poll(&p, 1, out.kind == outkind::none ? -1 : waitms());
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      const ssize_t n = read(0, in.data(), in.size());
      if (n == 0) break;  // the game has gone
      if (n < 0 && errno != EINTR && errno != EAGAIN) break;
      // silence up to now first, so a sound starts where it was asked for
      if (n > 0 && out.kind == outkind::wav && !synthactive()) wavcatchup();
      for (ssize_t i = 0; i < n; i++) request(in[i]);
    }
    if (synthactive()) play();
  }

  if (out.kind == outkind::wav) wavclose();
  if (out.pcm) {
    snd_pcm_drop(out.pcm);
    snd_pcm_close(out.pcm);
  }
  return 0;
}
