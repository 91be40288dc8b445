// Test support: a private Xvfb, temporary homes, whole-file helpers, XTest input and window
// capture, and running the real game binary. No X type appears here; windows are plain ids.
//
// Typical use against the real game:
//   startxvfb();
//   gamerun g;                       // fresh temporary HOME and working directory
//   ASSERT_TRUE(g.start());          // launched, window "X Groxer" mapped
//   g.key(ksspace); g.frames(4);     // a key tap, then about four frames
//   auto rgb = g.grab();             // 640x480 RGB of the window
//   EXPECT_EQ(g.quit(), 0);          // Alt-X, exit status
//
// In-process use (the test calls the x module itself):
//   startxvfb(); openxtest();        // openx with a dummy argument vector
//   xkey(ksx, 1); xsettle(); scaninput(); ...
#ifndef GROX_TESTS_SUPPORT_H
#define GROX_TESTS_SUPPORT_H

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

// ---- X server -----------------------------------------------------------------------

// Starts, once per test program, a private Xvfb (1024x768x24, no TCP) on a free display, sets
// DISPLAY in this process and kills the server at exit. Returns the display name, e.g. ":5".
// Aborts the test program with a message when Xvfb cannot be started. The first call of a
// program may name another screen, e.g. "1024x768x8" for an 8-bit PseudoColor display; words
// after the first are further server arguments ("1024x768x24 -cc 5": DirectColor default).
const char* startxvfb(const char* screen = "1024x768x24");

// Starts, once, the least window manager that offers full screen (_NET_WM_STATE_FULLSCREEN
// in _NET_SUPPORTED) on the private Xvfb: it maps and configures windows as they ask, and a
// full-screen request moves the window over the screen or back. It runs until the program
// ends, so a test program that starts it manages every window it opens afterwards.
void startfakewm();
int fakewmrequests();   // full-screen requests it has had so far

// openx(1, {"groxtest"}) for tests that drive the x module in this process; then returns the
// window id of that window (found by this process's id).
unsigned long openxtest();

// The window's whole frame as RGB rows (winw x winh), as readframe gives it; a failed read
// is a failure of the test.
std::vector<uint8_t> framergb();

// ---- files -----------------------------------------------------------------------------

// Builders of test files byte by byte, into a std::string or a std::vector<uint8_t>: v in
// big-endian order (the order of the picture and resource files), and an IFF chunk (its id,
// its length, its data and a pad byte when the length is odd).
template <class B>
void add32(B& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(typename B::value_type(v >> s));
}
template <class B>
void addchunk(B& b, const char* id, const std::type_identity_t<B>& data) {
  for (int i = 0; i < 4; ++i) b.push_back(typename B::value_type(id[i]));
  add32(b, uint32_t(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() & 1) b.push_back(0);
}

// The items of a, then those of b, as one list.
template <class T>
std::vector<T> joined(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A fresh empty directory under $TMPDIR (or /tmp), removed with its contents at exit.
std::string maketempdir();
// Whole file as bytes; "" when it cannot be read (use fileexists to tell empty from missing).
std::string readfile(const std::string& path);
// Writes the whole file (created or truncated) with the given mode; true on success.
bool writefile(const std::string& path, const std::string& data, int mode = 0644);
bool fileexists(const std::string& path);
// Waits (at most ms) for a file to appear, as another process makes it; whether it is there.
bool waitfile(const std::string& path, int ms = 5000);
// The bytes given as numbers 0..255, as a string.
std::string bytestring(std::initializer_list<int> v);
int filemode(const std::string& path);          // permission bits, -1 when missing
std::vector<std::string> listdir(const std::string& path);  // names without . and ..
// The files module's resource file becomes path (cut to fit resourcename).
void setresourcefile(const std::string& path);
// The lines of text without their newlines; a last line without one counts too.
std::vector<std::string> textlines(const std::string& text);

// Runs a shell command in dir with standard output and error captured to files there.
struct shellresult {
  int status;         // exit status, -1 when it did not exit
  std::string out, err;
};
shellresult runshell(const std::string& cmd, const std::string& dir);

// Runs fn in a forked child with its standard output into a pipe. The child ends with
// _exit(0) after fn (not exit: the temporary directories and their clean-up belong to the
// parent), unless fn ends it first. cpusec > 0 limits its processor time (SIGXCPU past it),
// wallsec > 0 its time on the clock (SIGALRM: it waited on something).
struct childresult {
  int status = -1;    // exit status, or 128 + the signal that ended it
  std::string out;    // what it wrote on standard output
};
childresult inchild(const std::function<void()>& fn, int cpusec = 0, int wallsec = 0);

// ---- a virtual game pad (SDL's virtual joystick, in this process) ---------------------------

// Plugs in a pad of the standard layout, as a hot plug would; the game's next scan finds it.
// 1 on success.
int vpadattach();
void vpadbutton(unsigned padcode, int down);   // the button of a pad code (padsouth, padup ...)
void vpadstick(int x, int y);                  // the left stick, -32768 .. 32767 each
void vpaddetach();                             // pulls it out again

// ---- module state ------------------------------------------------------------------------

// Core, files, input and world back to their start values, for a clean case.
void resetrules();

// ---- XTest input and window queries (on the support's own connection to the Xvfb) --------

void xkey(unsigned keysym, int down);  // one press (down 1) or release (0); maps a spare
                                       // keycode for keysyms the keymap lacks
void xtap(unsigned keysym);            // press and release
// Two presses, then the two releases, sent to the server in one write: a program that reads
// its events once a frame gets both presses in one read, even when it runs late.
void xchord(unsigned a, unsigned b);
void xpointer(unsigned long win, int x, int y);  // pointer to window coordinates (may be outside)
void xbutton(int button, int down);    // pointer button 1..5
void xfocus(unsigned long win);        // gives the keyboard focus to win (0: to no window)
void xexpose(unsigned long win);       // covers win with another window and uncovers it again
// The root's _NET_WORKAREA, as a window manager sets it: one desktop, its free area x, y, w, h.
void xsetworkarea(int x, int y, int w, int h);
void xsettle();                        // waits until the server has handled all of the above
// In-process drawing without its shortcuts, as the reference they must match: every figure in
// a mask pass and a colour pass, every sprite restored, stored and drawn anew each frame.
void xplaindraw(bool on);
// In-process drawing from now until closex as on a server without XFIXES 2 (whose Xvfb does
// not run): every figure in its two passes, the other shortcuts kept.
void xnofixes();
// Auto-repeat is switched off on the private server: a held key gives exactly the presses sent.

// The mapped top-level window of process pid titled "X Groxer..."; waits up to ms; 0 if none.
unsigned long findwindow(pid_t pid, int ms = 5000);

// Ticks the program owning win has waited for so far: it went idle that often, its frame or
// dialogue step done (published when it runs with GROXER_TESTSYNC set, as gamerun starts it);
// -1 when it publishes none.
long xwaits(unsigned long win);

struct winfacts {
  std::string title, iconname, resname, resclass;
  long sizeflags = 0;                  // XSizeHints flags (PSize 8, PMinSize 16, PMaxSize 32)
  int minw = 0, minh = 0, maxw = 0, maxh = 0;
  int x = 0, y = 0, w = 0, h = 0;      // position on the root and size
  int viewable = 0;                    // mapped and visible
  long eventmask = 0;                  // events selected by the window's owner
  unsigned long wmflags = 0;           // XWMHints flags
  int wminput = 0, wmstate = 0;        // XWMHints input and initial_state
  std::vector<std::string> protocols;  // names of the atoms in WM_PROTOCOLS
  std::string netname;                 // _NET_WM_NAME when its type is UTF8_STRING
};
winfacts xfacts(unsigned long win);
// _NET_WM_ICON as its 32-bit items (width, height, then width x height ARGB, per size);
// empty when the window has none.
std::vector<uint32_t> xicon(unsigned long win);
// What a window manager's close button does: WM_DELETE_WINDOW to a window that takes it in
// WM_PROTOCOLS, else the end of its client's connection (XKillClient).
void xclose(unsigned long win);

// The window's contents as 640x480 RGB triples (what the user sees); empty on failure.
std::vector<uint8_t> xgrab(unsigned long win);
// The same for the top-left w x h of the window (a zoomed or full-screen one), w triples a row.
std::vector<uint8_t> xgrabsize(unsigned long win, int w, int h);
// RGB of one pixel of a grab (x, y in window coordinates).
uint32_t rgbat(const std::vector<uint8_t>& rgb, int x, int y);

// ---- the real game --------------------------------------------------------------------------

constexpr int framems = 32;            // one tick of the game, rounded up

struct gamerun {
  std::string home;                    // HOME; a fresh temporary directory when left empty
  std::string cwd;                     // working directory; a fresh temporary one when empty
  std::vector<std::string> args;       // command-line arguments after the program name
  // extra environment: "NAME=VALUE" sets, "NAME" alone unsets. GROXER_LIB defaults to the
  // build's library directory, USER to "tester", GROXER_TESTSYNC to 1 (see frames),
  // GROXER_SOUND to off (no sound server); DISPLAY comes from startxvfb.
  std::vector<std::string> env;
  std::string bin = GROXER_BIN;        // program to start
  // GROXER_TESTSPEED: the game's clock runs this many times as fast (1: real time), so that
  // waiting for n frames takes an eighth of the real time; the game counts the same ticks
  int testspeed = 8;

  pid_t pid = -1;
  unsigned long win = 0;               // game window once found
  int status = -1;                     // exit status once ended (128+signal when killed)

  // Launches the program (stdout and stderr to files), waits up to ms for its window and then
  // for a first picture that is not all black (giving up on that silently at ms).
  // False when it ended first or no window appeared; status then holds the exit status if any.
  bool start(int ms = 10000);
  // Launches only, without waiting for a window (for start-up failures).
  void launch();

  void key(unsigned keysym);           // tap: press and release, then settle
  void keydown(unsigned keysym);
  void keyup(unsigned keysym);
  void move(int x, int y);             // pointer in window coordinates
  void button(int b, int down);
  void click(int b);
  // Waits until the program has waited for n more ticks: n frames are done and it is idle, so a grab now sees a whole frame. Gives up after
  // 2 s + 4 n ticks (a program that stopped). Without GROXER_TESTSYNC it sleeps n ticks
  // and a half instead.
  void frames(int n);
  std::vector<uint8_t> grab();         // window contents, see xgrab

  // Alt-X as a user types it (Alt held over a frame), again when the game asks because of
  // unsaved editor work, then wait: exit status, or -1 (killed)
  int quit(int ms = 5000);
  int wait(int ms = 5000);             // waits for the end; exit status or -1 on timeout
  void kill();                         // SIGKILL and reap
  bool running();
  std::string out() const;             // what it wrote on standard output so far
  std::string err() const;             // and on standard error
  ~gamerun();

 private:
  std::string outpath, errpath;
};

#endif
