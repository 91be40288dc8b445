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

// shown: the characters drawn before; a text that got shorter (an old name replaced) is
// padded with spaces over them, so nothing of it is left behind
void drawprompt(const char* work, int& shown) {
  char line[workmax + 3];
  const int n = std::snprintf(line, sizeof line, "%.*s# ", workmax, work);
  std::snprintf(line + n, sizeof line - n, "%*s", std::max(0, shown - n), "");
  shown = n;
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
constexpr const char* pausedtext = "PAUSED - P GOES ON";

std::array<char, 76> bottombase;   // what the line below the playfield reads as a rule
std::array<char, 76> bottomhold;   // a text standing over it until taken away
std::array<char, 76> bottomnote;   // a message shown over both for a while
int bottomheld = 0;                // the standing text is up
int bottomnoteticks = 0;           // frames the message has left

// Text centred in a status line's 72 positions, where centertext would put it on x = 320;
// the positions around it are spaces, so a shorter text wipes out a longer one.
void centreline(std::array<char, 76>& line, const char* text) {
  const int len = static_cast<int>(strnlen(text, textlen));
  line.fill(0);
  std::fill_n(line.begin(), textlen, fillline);
  std::memcpy(line.data() + textlen / 2 - len / 2, text, len);
}

void composebottom() {
  bottomwant = bottomnoteticks > 0 ? bottomnote : bottomheld ? bottomhold : bottombase;
}

}  // namespace

int playerline(char* line, int size) {
  const int n = std::snprintf(line, static_cast<std::size_t>(size), "PLAYER:%.16s", playername.data());
  return std::clamp(n, 0, size - 1);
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

void goldbottom() {
  char line[64];
  const int n = playerline(line, sizeof line);
  if (numgold > 0) std::snprintf(line + n, sizeof line - n, "   GOLD LEFT %d", numgold);
  else std::snprintf(line + n, sizeof line - n, "   ESCAPE LADDERS OPEN");
  setbottom(line);
}

void holdbottom(const char* text) {
  bottomheld = text != nullptr;
  if (text) centreline(bottomhold, text);
  composebottom();
}

void notebottom(const char* text, int ticks) {
  centreline(bottomnote, text);
  bottomnoteticks = ticks;
  composebottom();
}

bool notestands(const char* text) {
  std::array<char, 76> line;
  centreline(line, text);
  return bottomnoteticks > 0 && line == bottomnote;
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

namespace {

// the prompt's state while it stands
struct promptstate {
  char work[workmax + 1];    // the prompt, then the edited text
  int plen, len, room;       // lengths of the prompt and the text, room for the text
  int fresh;                 // the old text stands untouched: a character typed replaces it
  int shown;                 // characters on the line as drawn
  char* target;              // where Return puts the text
  int maxlen;                // bytes of target zero-filled on Return
  void (*back)();            // the handler that opened the prompt
  void (*done)();
};
promptstate prompt;

// Ends the prompt with the line blanked in the frame: the handler that opened it goes on.
void promptdone() {
  blankprompt();
  mode = prompt.back;
  prompt.done();
}

}  // namespace

void query(char* s, int maxlen, const char* text, void (*done)()) {
  promptstate& p = prompt;
  p.plen = static_cast<int>(std::min(std::strlen(text), std::size_t(workmax)));
  std::memcpy(p.work, text, p.plen);
  // the edited part never outgrows the line, whatever the caller allows
  p.maxlen = std::max(0, maxlen);
  p.room = std::min(p.maxlen, workmax - p.plen);
  p.len = static_cast<int>(strnlen(s, p.room));
  std::memcpy(p.work + p.plen, s, p.len);
  p.work[p.plen + p.len] = 0;
  p.fresh = p.len > 0;
  p.shown = 0;
  p.target = s;
  p.back = mode;
  p.done = done;
  mode = mode9;
  drawprompt(p.work, p.shown);
}

void mode9() {
  promptstate& p = prompt;
  // every key of the scan, in the order typed: a fast typist puts two in one tick
  bool changed = false;
  for (int i = 0; i < anydown(); i++) {
    const unsigned k = nthdown(i);
    if (k == ksx && altxdown()) continue;   // the frame loop's quit key, asking first
    const int c = keychar(k);
    if (c < 0) continue;
    if (c == 27) {
      promptdone();
      return;
    }
    if (c == '\n') {
      // zero-filled to the limit, so no byte of an older, longer text survives behind it
      std::memset(p.target, 0, p.maxlen + 1);
      std::memcpy(p.target, p.work + p.plen, p.len);
      promptdone();
      return;
    }
    if (c == 8) {
      p.fresh = 0;   // Backspace edits the old text instead
      if (p.len == 0) continue;
      p.work[p.plen + --p.len] = 0;
    } else {
      if (p.fresh) p.len = 0;
      p.fresh = 0;
      if (p.len >= p.room) continue;
      p.work[p.plen + p.len++] = static_cast<char>(c);
      p.work[p.plen + p.len] = 0;
    }
    changed = true;
  }
  if (changed) drawprompt(p.work, p.shown);
  stepbottom();
  drawbottom();
}

void getplayername(void (*done)()) { query(playername.data(), 16, "Enter name:", done); }

namespace {

constexpr std::array<const char*, 6> remapdescs = {
    "key for moving up",    "key for moving down",  "key for moving left",
    "key for moving right", "key for digging left", "key for digging right"};
static_assert(remapdescs.size() == movekeys.size(), "one step for each movement key");

// The key that step n of the remapping sets.
int* remaptarget(int n) {
  return &movekeys[static_cast<size_t>(n)];
}

int remapstep = 0;                 // the key asked for
void (*remapback)() = nullptr;     // the handler that opened the remapping
void (*remapdone)() = nullptr;
char remapline[300];               // the step's row as drawn

int remapy(int n) { return 64 + 12 * n; }

// The key as the rc file keeps its code, then its X name (at most namemax characters), which
// the font shows in capitals.
void keytext(char* dst, std::size_t size, int key, int namemax) {
  std::snprintf(dst, size, "%x %.*s", static_cast<unsigned>(key), namemax,
                keyname(static_cast<unsigned>(key)));
}

// Asks for the key of a step on its row, with the key in use, which Escape keeps.
void askkey(int n) {
  char now[64];
  keytext(now, sizeof now, *remaptarget(n), 20);
  std::snprintf(remapline, sizeof remapline, "Press %s - now %s, Escape keeps it:",
                remapdescs[n], now);
  writestring(remapline, 0, remapy(n));
  copyup();
}

}  // namespace

void remapkeys(void (*done)()) {
  clear();
  blankbottom();
  remapstep = 0;
  remapback = mode;
  remapdone = done;
  mode = mode10;
  askkey(0);
}

void mode10() {
  stepbottom();
  drawbottom();
  // the first key that went down, any key but the x of Alt-X (which the frame loop takes)
  if (!anydown() || altxdown()) return;
  int* const key = remaptarget(remapstep);
  const unsigned k = firstdown();
  if (k != ksescape) *key = static_cast<int>(k);
  // the row says what the key is now, padded over the whole of the longer question
  char now[64], row[128];
  keytext(now, sizeof now, *key, 40);
  std::snprintf(row, sizeof row, "%s: %s", remapdescs[remapstep], now);
  const int asked = static_cast<int>(std::strlen(remapline));
  std::snprintf(remapline, sizeof remapline, "%-*s", asked, row);
  writestring(remapline, 0, remapy(remapstep));
  if (++remapstep < static_cast<int>(remapdescs.size())) {
    askkey(remapstep);
    return;
  }
  copyup();
  // a file that cannot be written is not reported: the keys hold until the program ends
  char path[256];
  makercname(path);
  makercfile(path);
  mode = remapback;
  remapdone();
}

void blankbottom() {
  bottomtext.fill(0);
  setbottom("");
}

void statusreset() {
  topwant.fill(0);
  bottomwant.fill(0);
  bottombase.fill(0);
  bottomhold.fill(0);
  bottomnote.fill(0);
  bottomheld = 0;
  bottomnoteticks = 0;
  toptext.fill(0);
  bottomtext.fill(0);
  pty = 0;
  prompt = {};
  remapstep = 0;
  remapback = remapdone = nullptr;
  remapline[0] = 0;
}
