// Status lines, the bonus clock, text lines, the one-line text prompt and key remapping.
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "core/grox.h"
#include "x/x.h"

std::array<char, 76> topwant, bottomwant;
std::array<char, 72> toptext, bottomtext;
int pty;

namespace {

constexpr int textlen = 72;        // characters of a status line ever drawn
constexpr int topx = 32, topy = 24, bottomy = 444;
constexpr int prompty = 468;       // the text prompt's line
constexpr int workmax = 77;        // prompt and edited text together

// Draws the characters of one status line that changed since it was last drawn.
// Returns whether anything was drawn.
bool fixline(const std::array<char, 76>& want, std::array<char, 72>& shown, int y) {
  bool drawn = false;
  for (int i = 0; i < textlen; i++) {
    if (shown[i] != want[i]) {
      shown[i] = want[i];
      writechar(topx + 8 * i, y, static_cast<unsigned char>(want[i]));
      drawn = true;
    }
  }
  return drawn;
}

void blankprompt() {
  char line[textlen + 1];
  std::snprintf(line, sizeof line, "%-72s", "");
  writestring(line, 0, prompty);
}

void drawprompt(const char* work) {
  char line[workmax + 3];
  std::snprintf(line, sizeof line, "%s# ", work);
  writestring(line, 0, prompty);
  copyup();
}

// The character a text-entry key gives, or -1 for a key that is not one.
int keychar(unsigned keysym) {
  for (const keypair& k : keylist) {
    if (k.keysym == 0xFF) break;
    if (k.keysym == keysym) return k.ch;
  }
  return -1;
}

constexpr int fillline = ' ';
constexpr const char* pausedtext = "PAUSED - PAUSE GOES ON";

std::array<char, 76> bottombase;   // what the line below the playfield reads as a rule
std::array<char, 76> bottomnote;   // a message shown over it for a while
int bottomnoteticks = 0;           // frames the message has left

// Text centred in a status line's 72 positions, where centertext would put it on x = 320;
// the positions around it are spaces, so a shorter text wipes out a longer one.
void centreline(std::array<char, 76>& line, const char* text) {
  const int len = static_cast<int>(strnlen(text, textlen));
  line.fill(0);
  std::fill_n(line.begin(), textlen, fillline);
  std::memcpy(line.data() + textlen / 2 - len / 2, text, len);
}

void composebottom() { bottomwant = bottomnoteticks > 0 ? bottomnote : bottombase; }

}  // namespace

void playerline(char* line, int size) {
  std::snprintf(line, static_cast<std::size_t>(size), "PLAYER:%.16s", playername.data());
}

void paintfield() {
  paintlevel();
  if (!playing) return;
  char line[32];
  playerline(line, sizeof line);
  pty = 444;
  centertext(line);
}

void setbottom(const char* text) {
  centreline(bottombase, text);
  composebottom();
}

void playerbottom() {
  char line[32];
  playerline(line, sizeof line);
  setbottom(line);
}

void notebottom(const char* text, int ticks) {
  centreline(bottomnote, text);
  bottomnoteticks = ticks;
  composebottom();
}

void stepbottom() {
  if (bottomnoteticks > 0) bottomnoteticks--;
  composebottom();
}

void drawbottom() {
  if (fixline(bottomwant, bottomtext, bottomy)) needbottomtext = 1;
}

void pauseline(int on) {
  if (on) {
    centreline(bottomwant, pausedtext);
    drawbottom();
  } else {
    composebottom();
  }
}

void maketext() {
  // Wide enough for every field at its widest; a number outgrowing its field pushes the rest.
  char line[192];
  std::snprintf(line, sizeof line, "LEVEL %04d       BEST %05ld  %-18.16sBONUS %03d00   SCORE %05ld",
                clevel, static_cast<long>(bestscore), bestname.data(), time1,
                static_cast<long>(score));
  topwant.fill(0);
  std::memcpy(topwant.data(), line, std::min(std::strlen(line), topwant.size() - 1));
  mtflag = 0;
}

void dectime() {
  if (!playing || time1 <= 0 || freezing) return;
  if (++time2 > 59) {
    time2 = 0;
    time1--;
    mtflag++;
  }
}

void fixtext() {
  if (!playing) return;
  if (fixline(topwant, toptext, topy)) needtoptext = 1;
  if (fixline(bottomwant, bottomtext, bottomy)) needbottomtext = 1;
}

void writestring(const char* text, int x, int y) {
  for (const char* p = text; *p; p++, x += 8) writechar(x, y, static_cast<unsigned char>(*p));
}

void lefttext(const char* text) {
  writestring(text, 100, pty);
  pty += 16;
}

void centertext(const char* text) {
  const int len = static_cast<int>(std::strlen(text));
  writestring(text, 320 - 8 * (len / 2), pty);
  pty += 16;
}

void query(char* s, int maxlen, const char* prompt) {
  char work[workmax + 1];
  const int plen = static_cast<int>(std::min(std::strlen(prompt), std::size_t(workmax)));
  std::memcpy(work, prompt, plen);
  // the edited part never outgrows the line, whatever the caller allows
  maxlen = std::max(0, maxlen);
  const int room = std::min(maxlen, workmax - plen);
  int len = static_cast<int>(strnlen(s, room));
  std::memcpy(work + plen, s, len);
  work[plen + len] = 0;
  drawprompt(work);
  for (;;) {
    scaninput();
    waittick();
    // every key of the scan, in the order typed: a fast typist puts two in one tick
    bool changed = false;
    for (int i = 0; i < anydown(); i++) {
      const int c = keychar(nthdown(i));
      if (c < 0) continue;
      if (c == 27) {
        blankprompt();
        return;
      }
      if (c == '\n') {
        // zero-filled to the limit, so no byte of an older, longer text survives behind it
        std::memset(s, 0, maxlen + 1);
        std::memcpy(s, work + plen, len);
        blankprompt();
        return;
      }
      if (c == 8) {
        if (len == 0) continue;
        work[plen + --len] = 0;
      } else {
        if (len >= room) continue;
        work[plen + len++] = static_cast<char>(c);
        work[plen + len] = 0;
      }
      changed = true;
    }
    if (changed) drawprompt(work);
  }
}

void getplayername() { query(playername.data(), 16, "Enter name:"); }

void remapkey(const char* desc, int* key, int row) {
  char line[300];
  const int y = 64 + 12 * row;
  std::snprintf(line, sizeof line, "Press %s:", desc);
  writestring(line, 0, y);
  copyup();
  do {
    waittick();
    scaninput();
  } while (!anydown());
  const unsigned k = firstdown();
  if (k != ksescape) *key = static_cast<int>(k);
  // the code as the rc file keeps it, then the key's name, which the font shows in capitals
  const std::size_t n = std::strlen(line);
  std::snprintf(line + n, sizeof line - n, "%x %.40s", static_cast<unsigned>(*key),
                keyname(static_cast<unsigned>(*key)));
  writestring(line, 0, y);
  copyup();
}

void remapkeys() {
  clear();
  remapkey("key for moving up", &upkey, 0);
  remapkey("key for moving down", &downkey, 1);
  remapkey("key for moving left", &leftkey, 2);
  remapkey("key for moving right", &rightkey, 3);
  remapkey("key for digging left", &digleftkey, 4);
  remapkey("key for digging right", &digrightkey, 5);
  // a file that cannot be written is not reported: the keys hold until the program ends
  char path[256];
  makercname(path);
  makercfile(path);
}

void statusreset() {
  topwant.fill(0);
  bottomwant.fill(0);
  bottombase.fill(0);
  bottomnote.fill(0);
  bottomnoteticks = 0;
  toptext.fill(0);
  bottomtext.fill(0);
  pty = 0;
}
