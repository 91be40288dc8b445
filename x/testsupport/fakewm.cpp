// Test support: the least window manager that offers full screen, in a thread of its own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/support.h"

namespace {

// Runs a tiny window manager on its own X connection so that tests can exercise full screen.
// startfakewm claims the root window's redirected requests, announces the supported states and
// then hands the connection to wmloop, whose thread is its sole user from there on. The loop maps
// and configures windows as they ask and passes full-screen changes to setfull, which keeps the
// old geometry in wins. The two atomics are what the threads share: wmstop ends the loop and
// wmasked counts requests.
std::thread wmthread;
std::atomic<bool> wmstop{false};
std::atomic<int> wmasked{0};

struct managed {
  Window w = 0;
  int x = 0, y = 0, width = 0, height = 0;  // the geometry before full screen
  bool full = false;
};
managed wins[8];

// Finds the window's slot or claims a free one, marked by w 0. Claiming resets the slot, so a new
// window starts as not full.
managed& entry(Window w) {
  for (auto& m : wins)
    if (m.w == w) return m;
  for (auto& m : wins)
    if (!m.w) {
      m = managed{};
      m.w = w;
      return m;
    }
  return wins[0];
}

bool statesays(Display* d, Window w, Atom want) {
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_STATE", False), 0, 32, False, XA_ATOM,
                         &type, &format, &n, &after, &data) == Success &&
      data) {
    // Xlib hands over 32-bit property items as an array of long, which is the size of Atom, so the
    // cast holds on 64-bit systems too.
    for (unsigned long i = 0; i < n; i++) found |= reinterpret_cast<Atom*>(data)[i] == want;
    XFree(data);
  }
  return found;
}

void setfull(Display* d, Window w, bool on) {
  managed& m = entry(w);
  const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
  const Atom fs = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
  // Geometry is saved only on the change to full screen; a repeated request would otherwise
  // overwrite it with the screen's size and lose the way back.
  if (on && !m.full) {
    XWindowAttributes wa;
    if (XGetWindowAttributes(d, w, &wa)) {
      m.x = wa.x;
      m.y = wa.y;
      m.width = wa.width;
      m.height = wa.height;
    }
    const int s = DefaultScreen(d);
    XMoveResizeWindow(d, w, 0, 0, static_cast<unsigned>(DisplayWidth(d, s)),
                      static_cast<unsigned>(DisplayHeight(d, s)));
    XChangeProperty(d, w, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&fs), 1);
  } else if (!on && m.full) {
    XMoveResizeWindow(d, w, m.x, m.y, static_cast<unsigned>(m.width),
                      static_cast<unsigned>(m.height));
    XDeleteProperty(d, w, state);
  }
  m.full = on;
}

void wmloop(Display* d) {
  const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
  const Atom fs = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
  pollfd p = {ConnectionNumber(d), POLLIN, 0};
  while (!wmstop.load()) {
    // XPending comes first because events already read into Xlib's queue would not wake poll. The
    // 20 ms limit lets the loop notice wmstop when no events arrive.
    if (!XPending(d)) {
      poll(&p, 1, 20);
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == MapRequest) {
      const Window w = e.xmaprequest.window;
      // a window that asks for full screen before it maps gets it as it maps
      if (statesays(d, w, fs)) setfull(d, w, true);
      XMapWindow(d, w);
    } else if (e.type == ConfigureRequest) {
      // Configure requests are granted as asked; value_mask tells the server which of the copied
      // fields count.
      const XConfigureRequestEvent& r = e.xconfigurerequest;
      XWindowChanges c;
      c.x = r.x;
      c.y = r.y;
      c.width = r.width;
      c.height = r.height;
      c.border_width = r.border_width;
      c.sibling = r.above;
      c.stack_mode = r.detail;
      XConfigureWindow(d, r.window, static_cast<unsigned>(r.value_mask), &c);
    } else if (e.type == ClientMessage && e.xclient.message_type == state &&
               static_cast<Atom>(e.xclient.data.l[1]) == fs) {
      // Counts each full-screen request, also one that changes nothing, such as adding the state
      // twice.
      wmasked++;
      const long action = e.xclient.data.l[0];  // 0 remove, 1 add, 2 toggle
      const bool on = action == 2 ? !entry(e.xclient.window).full : action == 1;
      setfull(d, e.xclient.window, on);
    }
    XFlush(d);
  }
  XCloseDisplay(d);
}

void stopwm() {
  wmstop.store(true);
  // The join is needed: destroying a std::thread that is still joinable ends the process.
  if (wmthread.joinable()) wmthread.join();
}

}  // namespace

void startfakewm() {
  if (wmthread.joinable()) return;
  startxvfb();
  // startxvfb has set DISPLAY, so the null name leads to the private server.
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    fprintf(stderr, "test support: the window manager cannot connect\n");
    abort();
  }
  const Window root = DefaultRootWindow(d);
  // Redirection turns other clients' map and configure requests into events for this connection.
  // The server grants it to one client at a time.
  XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
  const Window check = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  XChangeProperty(d, root, XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&check), 1);
  const Atom supported[] = {XInternAtom(d, "_NET_WM_STATE", False),
                            XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False)};
  XChangeProperty(d, root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(supported), 2);
  // The server has handled the setup before the thread takes over, so a program started next finds
  // the manager in place.
  XSync(d, False);
  wmthread = std::thread(wmloop, d);
  atexit(stopwm);  // before the server goes (exit handlers run last registered first)
}

int fakewmrequests() { return wmasked.load(); }
