// Zoom and full screen: the surfaces held on the server at the zoom, scaled once by the
// rendering extension, so that every frame's copies to the window are plain copies.
#include <X11/Xatom.h>
#include <X11/extensions/Xrender.h>

#include <array>
#include <cstdio>

#include "x/xlocal.h"

int zoom = 1, zoomx0 = 0, zoomy0 = 0;
Pixmap artwork1 = 0, artmask1 = 0, flat = 0, backdrop = 0;

namespace {

int zoomasked = 1;       // setzoom: 1..8 or zoomauto
int fullasked = 0;       // setfullscreen
int winzoom = 1;         // the zoom of the window when not in full screen
int full = 0;
int havewm = 0;          // full screen went through the window manager
int savedx = 20, savedy = 20;
int winwidth = winw, winheight = winh;  // the window's size as the server last told it
bool render = false;
bool tried = false;      // openrender has been asked
XRenderPictFormat* format = nullptr;

int screenw() { return DisplayWidth(dp, screen); }
int screenh() { return DisplayHeight(dp, screen); }

// 32-bit items of a property of the root, into out; how many were read
int rootlongs(const char* name, Atom type, long* out, int max) {
  Atom got;
  int fmt;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  int read = 0;
  if (XGetWindowProperty(dp, RootWindow(dp, screen), XInternAtom(dp, name, False), 0, max, False,
                         type, &got, &fmt, &n, &after, &data) == Success &&
      data) {
    if (got == type && fmt == 32)
      for (; read < max && static_cast<unsigned long>(read) < n; read++)
        out[read] = reinterpret_cast<long*>(data)[read];
    XFree(data);
  }
  return read;
}

// The size a window may take without covering the desktop's panels: the window manager's
// _NET_WORKAREA of the current desktop when it offers one, else the whole screen.
void workarea(int& w, int& h) {
  w = screenw();
  h = screenh();
  constexpr int maxdesks = 32;
  std::array<long, 4 * maxdesks> area{};
  const int n = rootlongs("_NET_WORKAREA", XA_CARDINAL, area.data(), 4 * maxdesks);
  long desk = 0;
  if (rootlongs("_NET_CURRENT_DESKTOP", XA_CARDINAL, &desk, 1) != 1 || desk < 0 ||
      4 * desk + 4 > n)
    desk = 0;
  if (n < 4 * desk + 4 || area[4 * desk + 2] <= 0 || area[4 * desk + 3] <= 0) return;
  w = static_cast<int>(area[4 * desk + 2]);
  h = static_cast<int>(area[4 * desk + 3]);
}

// the window may take any size between min and max
void sizehints(int minw, int minh, int maxw, int maxh) {
  XSizeHints* h = XAllocSizeHints();
  if (!h) return;
  h->flags = PSize | PMinSize | PMaxSize;
  h->width = minw;
  h->height = minh;
  h->min_width = minw;
  h->min_height = minh;
  h->max_width = maxw;
  h->max_height = maxh;
  XSetWMNormalHints(dp, wi, h);
  XFree(h);
}

void fixedhints() { sizehints(winw * winzoom, winh * winzoom, winw * winzoom, winh * winzoom); }

// the rendering extension with a direct-colour format for the default visual: scaled copies
// then give every pixel value exactly as the frame holds it
bool openrender() {
  int ev = 0, err = 0;
  if (!XRenderQueryExtension(dp, &ev, &err)) return false;
  format = XRenderFindVisualFormat(dp, visual);
  return format && format->type == PictTypeDirect;
}

Pixmap surface(int w, int h) {
  const Pixmap p = XCreatePixmap(dp, wi, static_cast<unsigned>(w), static_cast<unsigned>(h),
                                 static_cast<unsigned>(xdepth));
  // new pixmaps hold garbage: every surface starts at pixel value 0
  XSetForeground(dp, copygc, 0);
  XFillRectangle(dp, p, copygc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
  return p;
}

// the figure sheets used at zoom n, cleared: the 640x480-scale ones at zoom 1, else new ones
// as large as the zoomed sheets' columns need
void sheetsat(int n) {
  artwork = artwork1;
  artmask = artmask1;
  if (n == 1) return;
  int w, h;
  zoomedsheetsize(n, w, h);
  artwork = surface(w, h);
  artmask = surface(w, h);
}

// The surfaces at zoom n: the frame and the save-under slots take what they held at the
// old zoom, the figure sheets are scaled anew from their 640x480-scale originals.
void resurface(int n) {
  if (n == zoom) return;
  const int old = zoom;
  zoom = n;
  if (!bgframe) return;  // openx makes them at this zoom
  touch(0, 0, winw, winh);
  const Pixmap frame = surface(winw * n, winh * n), store = surface(24 * n, 24 * storeslots * n);
  const Pixmap back = surface(winw * n, winh * n);
  rescaled(bgframe, old, frame, n, 0, 0, winw, winh, 0, 0);
  rescaled(backdrop, old, back, n, 0, 0, winw, winh, 0, 0);
  rescaled(storeage, old, store, n, 0, 0, 24, 24 * storeslots, 0, 0);
  XFreePixmap(dp, bgframe);
  XFreePixmap(dp, backdrop);
  XFreePixmap(dp, storeage);
  bgframe = frame;
  backdrop = back;
  storeage = store;
  if (artwork != artwork1) XFreePixmap(dp, artwork);
  if (artmask != artmask1) XFreePixmap(dp, artmask);
  sheetsat(n);
  zoomsheets(0, 0, sheetw, sheeth);
  makeshapes();
  if (n > 1 && !flat) flat = surface(winw, winh);
  if (n == 1 && flat) {
    XFreePixmap(dp, flat);
    flat = 0;
  }
}

int fitzoom(int w, int h) {
  int n = w / winw < h / winh ? w / winw : h / winh;
  if (n > maxzoom) n = maxzoom;
  return n < 1 ? 1 : n;
}

// a window manager is running and can make windows fill the screen
bool wmfullscreen() {
  const Window root = RootWindow(dp, screen);
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  bool ok = false;
  if (XGetWindowProperty(dp, root, XInternAtom(dp, "_NET_SUPPORTING_WM_CHECK", False), 0, 1,
                         False, XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
      data) {
    ok = n == 1 && *reinterpret_cast<Window*>(data) != 0;
    XFree(data);
  }
  if (!ok) return false;
  ok = false;
  const Atom want = XInternAtom(dp, "_NET_WM_STATE_FULLSCREEN", False);
  data = nullptr;
  if (XGetWindowProperty(dp, root, XInternAtom(dp, "_NET_SUPPORTED", False), 0, 4096, False,
                         XA_ATOM, &type, &format, &n, &after, &data) == Success &&
      data) {
    const Atom* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < n && !ok; i++) ok = atoms[i] == want;
    XFree(data);
  }
  return ok;
}

void askwm(int add) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = wi;
  e.xclient.message_type = XInternAtom(dp, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = add;
  e.xclient.data.l[1] = static_cast<long>(XInternAtom(dp, "_NET_WM_STATE_FULLSCREEN", False));
  e.xclient.data.l[2] = 0;
  e.xclient.data.l[3] = 1;  // a normal application asks
  XSendEvent(dp, RootWindow(dp, screen), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &e);
}

// the largest zoom that fits a window of w x h, the frame centred in it
void place(int w, int h) {
  winwidth = w;
  winheight = h;
  resurface(render ? fitzoom(w, h) : 1);
  const int n = zoom;
  zoomx0 = (w - winw * n) / 2;
  zoomy0 = (h - winh * n) / 2;
}

// Before full screen: the fixed size gives way so the window can grow to the screen, and
// havewm tells whether a window manager will make it so.
void freesize() {
  sizehints(winw, winh, screenw(), screenh());
  havewm = wmfullscreen();
}

// full screen without a window manager: the window itself moves over the screen
void coverscreen() {
  XMoveResizeWindow(dp, wi, 0, 0, static_cast<unsigned>(screenw()),
                    static_cast<unsigned>(screenh()));
}

void savegeometry() {
  Window child;
  if (!XTranslateCoordinates(dp, wi, RootWindow(dp, screen), 0, 0, &savedx, &savedy, &child))
    savedx = savedy = 20;
}

}  // namespace

void setzoom(int n) { zoomasked = n == zoomauto || (n >= 1 && n <= maxzoom) ? n : 1; }

void setfullscreen(int on) { fullasked = on != 0; }

int xzoom() { return dp ? zoom : 1; }

int xfullscreen() { return dp ? full : 0; }

void zoomopen() {
  zoom = 1;
  zoomx0 = zoomy0 = 0;
  full = havewm = 0;
  savedx = savedy = 20;
  render = false;
  format = nullptr;
  int n = zoomasked;
  if (n == zoomauto) {
    int w, h;
    workarea(w, h);
    n = fitzoom(w, h);
  }
  // the plain 640x480 window asks nothing of the extension until full screen wants a zoom
  if (n > 1 || fullasked) render = openrender();
  tried = n > 1 || fullasked;
  // a zoom the player named is refused aloud; the one fitted to the screen quietly
  if (!render && n > 1 && zoomasked != zoomauto)
    fprintf(stderr,
            "groxer: no usable RENDER extension on this X server, so the game runs at zoom 1\n");
  if (!render && n > 1) n = 1;
  winzoom = n;
  zoom = n;
  winwidth = winw * n;
  winheight = winh * n;
  if (n > 1) {
    XResizeWindow(dp, wi, static_cast<unsigned>(winwidth), static_cast<unsigned>(winheight));
    fixedhints();
  }
  if (!fullasked) return;
  // full screen from the start: a window manager reads the state as the window maps; without
  // one the window is placed over the screen now (no configure event reaches us before the map)
  full = 1;
  freesize();
  if (havewm) {
    const Atom state = XInternAtom(dp, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(dp, wi, XInternAtom(dp, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&state), 1);
    return;
  }
  coverscreen();
  place(screenw(), screenh());
}

void zoomsurfaces() {
  const int n = zoom;
  artwork1 = surface(sheetw, sheeth);
  artmask1 = surface(sheetw, sheeth);
  sheetsat(n);
  bgframe = surface(winw * n, winh * n);
  backdrop = surface(winw * n, winh * n);
  storeage = surface(24 * n, 24 * storeslots * n);
  flat = n > 1 ? surface(winw, winh) : 0;
  keepreset();
}

void rescaledpieces(Drawable src, int from, Drawable dst, int to, const piece* pieces, int n) {
  if (!format || n <= 0) return;
  const Picture s = XRenderCreatePicture(dp, src, format, 0, nullptr);
  const Picture d = XRenderCreatePicture(dp, dst, format, 0, nullptr);
  // destination pixel (u, v) samples the source at (u * from / to, v * from / to): with
  // nearest sampling every pixel of the destination lies inside its frame pixel's square
  XTransform t = {{{XDoubleToFixed(from), 0, 0},
                   {0, XDoubleToFixed(from), 0},
                   {0, 0, XDoubleToFixed(to)}}};
  XRenderSetPictureTransform(dp, s, &t);
  XRenderSetPictureFilter(dp, s, const_cast<char*>(FilterNearest), nullptr, 0);
  // the source's coordinates are in the destination's scale: the transform divides them back
  for (int i = 0; i < n; i++) {
    const piece& p = pieces[i];
    if (p.w <= 0 || p.h <= 0) continue;
    XRenderComposite(dp, PictOpSrc, s, None, d, to * p.x, to * p.y, 0, 0, to * p.dx, to * p.dy,
                     static_cast<unsigned>(to * p.w), static_cast<unsigned>(to * p.h));
  }
  XRenderFreePicture(dp, s);
  XRenderFreePicture(dp, d);
}

void rescaled(Drawable src, int from, Drawable dst, int to, int x, int y, int w, int h, int dx,
              int dy) {
  const piece p{x, y, w, h, dx, dy};
  rescaledpieces(src, from, dst, to, &p, 1);
}

void zoomclose() {
  render = tried = false;
  format = nullptr;
  artwork1 = artmask1 = flat = backdrop = 0;  // the server frees the pixmaps with the connection
  zoom = 1;
  zoomx0 = zoomy0 = 0;
  full = 0;
}

void togglefullscreen() {
  if (!dp) return;
  full = !full;
  if (full && !tried) {
    tried = true;
    render = openrender();
  }
  if (full) {
    freesize();
    if (havewm) {
      askwm(1);
    } else {
      savegeometry();
      coverscreen();
      XRaiseWindow(dp, wi);
    }
  } else {
    if (havewm)
      askwm(0);
    else
      XMoveResizeWindow(dp, wi, savedx, savedy, static_cast<unsigned>(winw * winzoom),
                        static_cast<unsigned>(winh * winzoom));
    fixedhints();
  }
  XFlush(dp);
}

void xconfigured(int w, int h) {
  if (w == winwidth && h == winheight) return;  // moved, not resized
  place(w, h);
  // black margins once, then the whole frame in its new place
  const unsigned fw = static_cast<unsigned>(winw * zoom), fh = static_cast<unsigned>(winh * zoom);
  if (zoomy0 > 0) {
    XClearArea(dp, wi, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(zoomy0), False);
    XClearArea(dp, wi, 0, zoomy0 + static_cast<int>(fh), static_cast<unsigned>(w), 0, False);
  }
  if (zoomx0 > 0) {
    XClearArea(dp, wi, 0, zoomy0, static_cast<unsigned>(zoomx0), fh, False);
    XClearArea(dp, wi, zoomx0 + static_cast<int>(fw), zoomy0, 0, fh, False);
  }
  copyup();
}

void towindow(int x, int y, int w, int h) {
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  if (x + w > winw) w = winw - x;
  if (y + h > winh) h = winh - y;
  if (w <= 0 || h <= 0) return;
  flushmeeting(x, y, w, h);
  bakestraddling(x, y, w, h);
  // the frame is held at the zoom: plain copies at every zoom, of what changed
  copyparts(x, y, w, h);
  drawwindowfigures(x, y, w, h);
  shown(x, y, w, h);
}
