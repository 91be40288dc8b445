// Test support, X side: private Xvfb, temporary directories, XTest input, capture, game processes.
#include "support/support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "x/x.h"
#include "x/xlocal.h"

namespace {

// A positive value also tells startxvfb that the server is already up, so one test program never
// starts two.
pid_t xvfbpid = -1;
std::string displayname;
std::vector<std::string> tempdirs;
// Opened on first use by tdisplay. supporterror compares against it to tell the support's errors
// from those of other connections.
Display* tdp = nullptr;  // the support's own connection

// Returns 0 even when remove fails, because any other value would end nftw's walk and leave the
// rest of the tree behind.
int removeone(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

// FTW_DEPTH visits a directory after its contents, so remove finds it empty; FTW_PHYS removes a
// symbolic link itself and never walks into its target. The connection must close before the
// server is stopped: Xlib ends the process when it finds its server gone.
void atexitall() {
  for (const auto& d : tempdirs) nftw(d.c_str(), removeone, 16, FTW_DEPTH | FTW_PHYS);
  if (tdp) {
    XCloseDisplay(tdp);
    tdp = nullptr;
  }
  if (xvfbpid > 0) {
    ::kill(xvfbpid, SIGTERM);
    waitpid(xvfbpid, nullptr, 0);
    xvfbpid = -1;
  }
}

// Both startxvfb and maketempdir call this, in either order; the once flag keeps the cleanup from
// being registered twice.
void registerexit() {
  static std::once_flag once;
  std::call_once(once, [] { atexit(atexitall); });
}

// The steady clock keeps the deadlines built on this right when the system time is set during a
// test.
long nowms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void sleepms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

XErrorHandler previoushandler = nullptr;

// the support asks about windows that may vanish at any moment (a game that ended): errors
// on its own connection are expected; others go to the handler that was there before
int supporterror(Display* d, XErrorEvent* e) {
  // Returning lets the failed Xlib call report failure to its caller, where Xlib's default handler
  // would end the program.
  if (d == tdp) return 0;
  return previoushandler ? previoushandler(d, e) : 0;
}

Display* tdisplay() {
  if (!tdp) {
    // Returns at once if a test has already started the server with a screen of its own.
    startxvfb();
    tdp = XOpenDisplay(displayname.c_str());
    if (!tdp) {
      fprintf(stderr, "test support: cannot connect to %s\n", displayname.c_str());
      abort();
    }
    // The handler holds for the whole process, not for one connection, hence the check of the
    // display in supporterror.
    previoushandler = XSetErrorHandler(supporterror);
    // a held key gives exactly the presses a test sends, never auto-repeats
    XAutoRepeatOff(tdp);
    XSync(tdp, False);
  }
  return tdp;
}

// keycode for a keysym; binds an unused keycode when the keymap has none
KeyCode keycodefor(unsigned keysym) {
  Display* d = tdisplay();
  KeyCode kc = XKeysymToKeycode(d, keysym);
  if (kc) return kc;
  int lo = 0, hi = 0, per = 0;
  XDisplayKeycodes(d, &lo, &hi);
  KeySym* map = XGetKeyboardMapping(d, lo, hi - lo + 1, &per);
  // The map holds per keysyms for each keycode, starting at lo: with lo 8 and per 7, keycode 10
  // has entries 14 to 20. A keycode is free only if all of its entries are NoSymbol.
  for (int k = hi; k >= lo; k--) {
    bool empty = true;
    for (int j = 0; j < per; j++)
      if (map[(k - lo) * per + j] != NoSymbol) empty = false;
    if (empty) {
      KeySym ks = keysym;
      XChangeKeyboardMapping(d, k, 1, &ks, 1);
      XSync(d, False);
      XFree(map);
      return static_cast<KeyCode>(k);
    }
  }
  XFree(map);
  fprintf(stderr, "test support: no keycode for keysym 0x%x\n", keysym);
  abort();
}

std::string propstring(Display* d, Window w, Atom prop) {
  XTextProperty tp;
  std::string s;
  if (XGetTextProperty(d, w, &tp, prop) && tp.value) {
    s.assign(reinterpret_cast<char*>(tp.value), tp.nitems);
    XFree(tp.value);
  }
  return s;
}

// Gives -1 when the window is gone or the property is missing or of another type. Xlib hands
// format 32 data over as longs, whatever the size of a long, so the value is read as one.
long cardinal(Display* d, Window w, const char* name) {
  Atom prop = XInternAtom(d, name, False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  long v = -1;
  if (XGetWindowProperty(d, w, prop, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                         &data) == Success &&
      data) {
    if (n == 1 && format == 32) v = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  return v;
}

long windowpid(Display* d, Window w) { return cardinal(d, w, "_NET_WM_PID"); }

// the atoms a window takes in WM_PROTOCOLS
std::vector<Atom> protocolsof(Display* d, Window w) {
  std::vector<Atom> v;
  Atom* list = nullptr;
  int n = 0;
  if (XGetWMProtocols(d, w, &list, &n) && list) {
    v.assign(list, list + n);
    XFree(list);
  }
  return v;
}

// Follows the shell's convention: an exit with 3 gives 3, and a death by SIGKILL (9) gives 137.
int decodestatus(int ws) {
  if (WIFEXITED(ws)) return WEXITSTATUS(ws);
  if (WIFSIGNALED(ws)) return 128 + WTERMSIG(ws);
  return -1;
}

}  // namespace

// Only the first call's screen counts; later calls return the running server's name and ignore the
// argument. Xvfb picks a free display number itself and writes it to the pipe, so test programs
// running side by side do not collide.
const char* startxvfb(const char* screen) {
  if (xvfbpid > 0) return displayname.c_str();
  registerexit();
  int fds[2];
  if (pipe(fds) != 0) abort();
  // The write end stays open across exec, since pipe sets no close-on-exec flag, and Xvfb gets its
  // number as text.
  std::string fd = std::to_string(fds[1]);
  // the screen, then any further server arguments separated by spaces
  std::vector<std::string> words;
  std::string w;
  for (const char* c = screen; *c; c++) {
    if (*c == ' ') {
      // Skipping empty words lets several spaces in a row count as one; the last word has no space
      // after it and is added below the loop.
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w += *c;
    }
  }
  if (!w.empty()) words.push_back(w);
  std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0"};
  args.insert(args.end(), words.begin(), words.end());
  args.push_back("-nolisten");
  args.push_back("tcp");
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must not change or grow from here to the
  // exec.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t p = fork();
  if (p < 0) abort();
  if (p == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive a crashed test program
    close(fds[0]);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execvp("Xvfb", argv.data());
    // _exit, not exit: the child has inherited the exit handler and would delete the parent's
    // temporary directories.
    _exit(127);
  }
  // Must come before the read: while the parent holds a write end too, a server that dies early
  // would never give end of file and the read would hang.
  close(fds[1]);
  xvfbpid = p;
  std::string num;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') num += c;
  close(fds[0]);
  // End of file without a digit means that the exec failed or the server ended before it was
  // ready.
  if (num.empty()) {
    fprintf(stderr, "test support: Xvfb did not start (is the xvfb package installed?)\n");
    abort();
  }
  displayname = ":" + num;
  // openx in this process and the games, which get a copy of this environment in launch, find the
  // server through this.
  setenv("DISPLAY", displayname.c_str(), 1);
  return displayname.c_str();
}

// Runs the X side inside the test program itself, so the window is looked up under the program's
// own pid.
unsigned long openxtest() {
  startxvfb();
  static char name[] = "groxtest";
  static char* argv[] = {name, nullptr};
  openx(1, argv);
  xsync();
  return findwindow(getpid());
}

// ---- files ----------------------------------------------------------------------------------

std::string maketempdir() {
  registerexit();
  const char* base = getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/groxtest-XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a writable buffer that ends
  // in a zero byte.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) {
    perror("test support: mkdtemp");
    abort();
  }
  tempdirs.emplace_back(buf.data());
  return tempdirs.back();
}

// A file that cannot be opened reads as empty; fileexists tells the two cases apart.
std::string readfile(const std::string& path) {
  std::string s;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return s;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

bool writefile(const std::string& path, const std::string& data, int mode) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    // A write may take only part of the data, so the loop goes on from done; a result of 0 counts
    // as failure, or the loop might never end.
    if (n <= 0) {
      close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // open's mode is cut by the umask and ignored for a file that already exists: 0666 under umask
  // 022 would give 0644. This sets the exact mode in both cases.
  fchmod(fd, static_cast<mode_t>(mode));
  return close(fd) == 0;
}

// lstat does not follow links, so a symbolic link counts as existing even when its target does
// not.
bool fileexists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

int filemode(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return -1;
  // The mask keeps the setuid, setgid and sticky bits beside the nine permission bits.
  return static_cast<int>(st.st_mode & 07777);
}

// ---- XTest and queries ----------------------------------------------------------------------

void xkey(unsigned keysym, int down) {
  Display* d = tdisplay();
  // No Shift is added: the keysym of a capital letter presses the same key as the small one.
  XTestFakeKeyEvent(d, keycodefor(keysym), down ? True : False, CurrentTime);
  XFlush(d);
}

void xtap(unsigned keysym) {
  xkey(keysym, 1);
  xkey(keysym, 0);
}

// The keys overlap, a going down first and coming up first, and all four events leave in one
// flush.
void xchord(unsigned a, unsigned b) {
  Display* d = tdisplay();
  // the keycodes first: binding a spare one takes a round trip of its own
  const KeyCode ka = keycodefor(a), kb = keycodefor(b);
  XTestFakeKeyEvent(d, ka, True, CurrentTime);
  XTestFakeKeyEvent(d, kb, True, CurrentTime);
  XTestFakeKeyEvent(d, ka, False, CurrentTime);
  XTestFakeKeyEvent(d, kb, False, CurrentTime);
  XFlush(d);
}

void xpointer(unsigned long win, int x, int y) {
  Display* d = tdisplay();
  int rx = x, ry = y;
  // XTest takes root coordinates: for a window at 100, 50 the point 10, 20 becomes 110, 70. With
  // win 0 the point is taken as a root position already.
  if (win) {
    Window child;
    XTranslateCoordinates(d, win, DefaultRootWindow(d), x, y, &rx, &ry, &child);
  }
  XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
  XFlush(d);
}

void xbutton(int button, int down) {
  Display* d = tdisplay();
  XTestFakeButtonEvent(d, static_cast<unsigned>(button), down ? True : False, CurrentTime);
  XFlush(d);
}

void xfocus(unsigned long win) {
  Display* d = tdisplay();
  // With win 0 the focus goes to None, and the server then drops key events until some window gets
  // the focus.
  XSetInputFocus(d, win ? win : None, RevertToNone, CurrentTime);
  XFlush(d);
}

// Covers the window with another of the same size and takes that away again, which makes the
// server send real Expose events.
void xexpose(unsigned long win) {
  Display* d = tdisplay();
  XWindowAttributes wa;
  if (!XGetWindowAttributes(d, win, &wa)) return;
  int rx = 0, ry = 0;
  Window child;
  XTranslateCoordinates(d, win, DefaultRootWindow(d), 0, 0, &rx, &ry, &child);
  XSetWindowAttributes sa;
  sa.override_redirect = True;
  sa.background_pixel = WhitePixel(d, DefaultScreen(d));
  Window over = XCreateWindow(d, DefaultRootWindow(d), rx, ry, static_cast<unsigned>(wa.width),
                              static_cast<unsigned>(wa.height), 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWOverrideRedirect | CWBackPixel, &sa);
  XMapRaised(d, over);
  // The cover has to be on the screen before it is destroyed; this waits until the server has
  // handled the mapping.
  XSync(d, False);
  XDestroyWindow(d, over);
  XSync(d, False);
}

void xsetworkarea(int x, int y, int w, int h) {
  Display* d = tdisplay();
  // Format 32 data must be passed as an array of longs, even where a long has 64 bits.
  const long area[4] = {x, y, w, h};
  XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_WORKAREA", False), XA_CARDINAL,
                  32, PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
  XSync(d, False);
}

void xsettle() {
  Display* d = tdisplay();
  XSync(d, False);
  // the server has now queued the resulting events for their clients; give delivery a moment
  sleepms(5);
}

// The deadline is checked after the search, so ms 0 still looks once. Only direct children of the
// root are searched, and 0 means that none was found in time.
unsigned long findwindow(pid_t pid, int ms) {
  Display* d = tdisplay();
  long end = nowms() + ms;
  for (;;) {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) {
      for (unsigned i = 0; i < n && !found; i++) {
        if (windowpid(d, kids[i]) != pid) continue;
        // rfind from position 0 is a test of how the title begins; whatever follows may vary.
        if (propstring(d, kids[i], XA_WM_NAME).rfind("X Groxer", 0) != 0) continue;
        XWindowAttributes wa;
        // An unmapped window would not do for the callers: setting the focus to it or reading its
        // pixels is an X error.
        if (XGetWindowAttributes(d, kids[i], &wa) && wa.map_state == IsViewable) found = kids[i];
      }
      if (kids) XFree(kids);
    }
    if (found) return found;
    if (nowms() > end) return 0;
    sleepms(10);
  }
}

// Each query stands alone: where one fails, the fields it would fill keep the values that winfacts
// starts with.
winfacts xfacts(unsigned long win) {
  Display* d = tdisplay();
  winfacts f;
  f.title = propstring(d, win, XA_WM_NAME);
  f.iconname = propstring(d, win, XA_WM_ICON_NAME);
  XClassHint ch;
  if (XGetClassHint(d, win, &ch)) {
    f.resname = ch.res_name ? ch.res_name : "";
    f.resclass = ch.res_class ? ch.res_class : "";
    if (ch.res_name) XFree(ch.res_name);
    if (ch.res_class) XFree(ch.res_class);
  }
  XSizeHints sh;
  long supplied;
  if (XGetWMNormalHints(d, win, &sh, &supplied)) {
    f.sizeflags = sh.flags;
    f.minw = sh.min_width;
    f.minh = sh.min_height;
    f.maxw = sh.max_width;
    f.maxh = sh.max_height;
  }
  if (XWMHints* wh = XGetWMHints(d, win)) {
    f.wmflags = static_cast<unsigned long>(wh->flags);
    f.wminput = wh->input;
    f.wmstate = wh->initial_state;
    XFree(wh);
  }
  XWindowAttributes wa;
  if (XGetWindowAttributes(d, win, &wa)) {
    Window child;
    // Asks for the position relative to the root, since wa.x and wa.y are relative to the parent.
    XTranslateCoordinates(d, win, DefaultRootWindow(d), 0, 0, &f.x, &f.y, &child);
    f.w = wa.width;
    f.h = wa.height;
    f.viewable = wa.map_state == IsViewable;
    f.eventmask = wa.all_event_masks;
  }
  for (const Atom a : protocolsof(d, win)) {
    char* name = XGetAtomName(d, a);
    f.protocols.emplace_back(name ? name : "");
    if (name) XFree(name);
  }
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  // The length counts units of four bytes, so 256 takes at most 1024 bytes of the name.
  if (XGetWindowProperty(d, win, XInternAtom(d, "_NET_WM_NAME", False), 0, 256, False,
                         XInternAtom(d, "UTF8_STRING", False), &type, &format, &n, &after,
                         &data) == Success &&
      data) {
    if (format == 8) f.netname.assign(reinterpret_cast<char*>(data), n);
    XFree(data);
  }
  return f;
}

std::vector<uint32_t> xicon(unsigned long win) {
  Display* d = tdisplay();
  xsync();  // an icon set in this process reaches the server first
  std::vector<uint32_t> v;
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, win, XInternAtom(d, "_NET_WM_ICON", False), 0, 1 << 20, False,
                         XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
      data) {
    // format 32 comes as longs on the client side
    if (format == 32)
      for (unsigned long i = 0; i < n; i++)
        v.push_back(static_cast<uint32_t>(reinterpret_cast<unsigned long*>(data)[i]));
    XFree(data);
  }
  return v;
}

// Acts as a window manager does: a window that takes WM_DELETE_WINDOW is asked to close, and for
// any other the client's connection is cut.
void xclose(unsigned long win) {
  Display* d = tdisplay();
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
  const std::vector<Atom> takes = protocolsof(d, win);
  if (std::find(takes.begin(), takes.end(), del) == takes.end()) {
    XKillClient(d, win);
  } else {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = win;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(del);
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, whatever
    // events it has selected.
    XSendEvent(d, win, False, NoEventMask, &e);
  }
  XSync(d, False);
}

std::vector<uint8_t> xgrab(unsigned long win) { return xgrabsize(win, winw, winh); }

// Gives three bytes a pixel, red first, row by row from the top. The result is empty when the
// server refuses, as it does for an area that reaches outside the window or the screen.
std::vector<uint8_t> xgrabsize(unsigned long win, int w, int h) {
  std::vector<uint8_t> rgb;
  Display* d = tdisplay();
  xsync();  // in-process drawing reaches the server first (nothing without an open display)
  XSync(d, False);
  XImage* im = XGetImage(d, win, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                         AllPlanes, ZPixmap);
  if (!im) return rgb;
  // The position of the mask's lowest set bit: 0xF800 gives 11. The check of m ends the loop for
  // an empty mask.
  auto shiftof = [](unsigned long m) {
    int s = 0;
    while (m && !(m & 1)) {
      m >>= 1;
      s++;
    }
    return s;
  };
  auto widthof = [](unsigned long m) {
    int w = 0;
    while (m) {
      w += m & 1;
      m >>= 1;
    }
    return w;
  };
  const unsigned long masks[3] = {im->red_mask, im->green_mask, im->blue_mask};
  rgb.resize(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      unsigned long p = XGetPixel(im, x, y);
      for (int c = 0; c < 3; c++) {
        int s = shiftof(masks[c]), bits = widthof(masks[c]);
        unsigned long v = (p & masks[c]) >> s;
        // Brings a channel of any width to 8 bits: a 5-bit 31 becomes 255 and a 5-bit 16 becomes
        // 131, while a 10-bit value loses its two lowest bits. A channel without a mask gives 0.
        rgb[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<uint8_t>(
            bits >= 8 ? v >> (bits - 8) : (bits ? v * 255 / ((1ul << bits) - 1) : 0));
      }
    }
  XDestroyImage(im);
  return rgb;
}

// Counts rows of winw pixels, so it fits pictures from xgrab but not those that xgrabsize took at
// another width. Outside the picture it gives 0xFFFFFFFF, which no pixel can equal because a
// colour leaves the top byte 0.
uint32_t rgbat(const std::vector<uint8_t>& rgb, int x, int y) {
  size_t i = (static_cast<size_t>(y) * winw + x) * 3;
  if (i + 2 >= rgb.size()) return 0xFFFFFFFF;
  return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
}

// ---- the game ----------------------------------------------------------------------------

void gamerun::launch() {
  // Has to come before environ is copied below, so that the game's environment holds the right
  // DISPLAY.
  startxvfb();
  // A home that is already set is kept, so a second launch of the same object finds the files the
  // first one left.
  if (home.empty()) home = maketempdir();
  if (cwd.empty()) cwd = maketempdir();
  std::string logs = maketempdir();
  outpath = logs + "/stdout";
  errpath = logs + "/stderr";
  // the whole environment and argument vector are built before fork: the child only execs
  std::vector<std::string> changes = {"HOME=" + home, "GROXER_SOUND=off",
                                      "GROXER_LIB=" GROXER_BUILD_LIB, "USER=tester",
                                      "GROXER_TESTSYNC=1",
                                      "GROXER_TESTSPEED=" + std::to_string(testspeed)};
  // The test's own entries come last and so replace the defaults above.
  changes.insert(changes.end(), env.begin(), env.end());
  std::vector<std::string> envs;
  for (char** e = environ; *e; e++) envs.emplace_back(*e);
  for (const auto& c : changes) {
    // An entry without an equals sign only removes: "USER" leaves the game without that variable,
    // while "USER=x" replaces it. The "=" in the comparison keeps HOME from matching a longer name
    // that begins the same way.
    const std::string name = c.substr(0, c.find('='));
    std::erase_if(envs, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
    if (c.find('=') != std::string::npos) envs.push_back(c);
  }
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  argv.push_back(bin.data());
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid = fork();
  if (pid < 0) abort();
  if (pid == 0) {
    // The kernel ties this to the thread that called fork: a game launched from a thread is killed
    // when that thread ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The codes 126 and 127 reach status through running, so a bad working directory can be told
    // from a failed exec.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open(outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(bin.c_str(), argv.data(), envp.data());
    _exit(127);
  }
}

// False means that the game ended or showed no window in time; in the second case it is still
// running. Once the window is there the result is true, even if no picture came before the
// deadline.
bool gamerun::start(int ms) {
  launch();
  long end = nowms() + ms;
  while (nowms() < end) {
    if (!running()) return false;
    // Looks without waiting, so that a game that has ended is noticed on the next turn and not at
    // the deadline.
    win = findwindow(pid, 0);
    if (win) {
      xfocus(win);
      xsettle();
      // the window maps before the first screen is painted: wait (a little) for a picture
      while (nowms() < end && running()) {
        const auto rgb = xgrab(win);
        bool lit = false;
        // Tests one pixel in 97 for anything but black, which is enough for a painted screen. An
        // empty grab counts as dark.
        for (size_t i = 0; i < rgb.size() && !lit; i += 3 * 97) lit = rgb[i] | rgb[i + 1] | rgb[i + 2];
        if (lit) break;
        sleepms(10);
      }
      return true;
    }
    sleepms(10);
  }
  return false;
}

void gamerun::key(unsigned keysym) {
  xtap(keysym);
  xsettle();
}
void gamerun::keydown(unsigned keysym) {
  xkey(keysym, 1);
  xsettle();
}
void gamerun::keyup(unsigned keysym) {
  xkey(keysym, 0);
  xsettle();
}
void gamerun::move(int x, int y) {
  xpointer(win, x, y);
  xsettle();
}
void gamerun::button(int b, int down) {
  xbutton(b, down);
  xsettle();
}
void gamerun::click(int b) {
  xbutton(b, 1);
  xbutton(b, 0);
  xsettle();
}
long xwaits(unsigned long win) { return win ? cardinal(tdisplay(), win, "_GROXER_WAITS") : -1; }

void gamerun::frames(int n) {
  const long c0 = xwaits(win);
  if (c0 < 0) {  // no scan count published: guess by the clock
    // The extra half frame covers a start in the middle of one: n 2 with a framems of 40 would
    // sleep 100 ms.
    sleepms(n * framems + framems / 2);
    return;
  }
  // n more waits for a tick, allowing for a slow machine; a program that stopped waiting
  // (busy, or ended) gives up after the allowance
  const long end = nowms() + 2000 + 4L * n * framems;
  while (xwaits(win) < c0 + n && nowms() < end && running()) sleepms(2);
}
std::vector<uint8_t> gamerun::grab() { return win ? xgrab(win) : std::vector<uint8_t>(); }

int gamerun::quit(int ms) {
  // running has stored the exit code if the game ended by itself.
  if (!running()) return status;
  // Alt must still be held in the frame that sees x go down: one frame between the steps
  keydown(ksaltl);
  frames(1);
  key(ksx);
  frames(1);
  // with editor work unsaved the first Alt-X only asks; the second, as a user gives it, quits
  if (running()) {
    key(ksx);
    frames(1);
  }
  // The server outlives the game, so a key left down here would still be down for the next one.
  keyup(ksaltl);
  return wait(ms);
}

// A game that overruns is killed and gives -1 here, while status then holds 137 from the SIGKILL.
int gamerun::wait(int ms) {
  long end = nowms() + ms;
  for (;;) {
    if (!running()) return status;
    if (nowms() > end) {
      kill();
      return -1;
    }
    sleepms(5);
  }
}

void gamerun::kill() {
  // Needed for more than speed: the system call takes pid -1 as every process it may signal, and 0
  // as the caller's own group.
  if (pid <= 0) return;
  if (running()) {
    ::kill(pid, SIGKILL);
    int ws;
    // Waits without a time limit, which SIGKILL keeps short, and leaves no zombie behind.
    if (waitpid(pid, &ws, 0) == pid) status = decodestatus(ws);
  }
  pid = -1;
}

// More than a query: the system gives an exit status only once, so the call that sees the end
// stores it and sets pid to -1. Later calls then return false at the first line.
bool gamerun::running() {
  if (pid <= 0) return false;
  int ws;
  pid_t r = waitpid(pid, &ws, WNOHANG);
  if (r == 0) return true;
  if (r == pid) status = decodestatus(ws);
  pid = -1;
  return false;
}

// Reads the file anew at each call, so it also shows what a running game has written so far.
std::string gamerun::out() const { return readfile(outpath); }
std::string gamerun::err() const { return readfile(errpath); }

gamerun::~gamerun() { kill(); }

void xplaindraw(bool on) {
  // Runs while the old setting still holds. Once plaindraw is on, shapeready refuses every figure
  // and putshape returns false.
  bakeall();
  plaindraw = on;
}

// Leaves the drawing as on a server without XFixes until shapesopen runs again. The known figures
// are forgotten too, so figurebox gives the full 24 by 24 square until shaperow is called for a
// figure.
void xnofixes() { shapesclose(); }
