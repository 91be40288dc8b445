// Zoom and full screen: the 640x480 frame scaled onto the window by the rendering extension.
#include <X11/Xatom.h>
#include <X11/extensions/Xrender.h>

#include <cstdio>

#include "x/xlocal.h"

int zoom = 1, zoomx0 = 0, zoomy0 = 0;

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
Picture framepic = 0, winpic = 0;

int screenw() { return DisplayWidth(dp, screen); }
int screenh() { return DisplayHeight(dp, screen); }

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

// destination pixel (x, y) samples the frame at (x / n, y / n)
void scaleby(int n) {
  if (!framepic) return;
  XTransform t = {{{XDoubleToFixed(1), 0, 0},
                   {0, XDoubleToFixed(1), 0},
                   {0, 0, XDoubleToFixed(n)}}};
  XRenderSetPictureTransform(dp, framepic, &t);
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
  const int n = render ? fitzoom(w, h) : 1;
  if (n != zoom) scaleby(n);
  zoom = n;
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
  framepic = winpic = 0;
  int n = zoomasked;
  // nine tenths of the screen in both directions
  if (n == zoomauto) n = fitzoom(screenw() * 9 / 10, screenh() * 9 / 10);
  // the plain 640x480 window asks nothing of the extension until full screen wants a zoom
  if (n > 1 || fullasked) render = openrender();
  tried = n > 1 || fullasked;
  if (!render && n > 1) {
    fprintf(stderr,
            "groxer: no usable RENDER extension on this X server, so the game runs at zoom 1\n");
    n = 1;
  }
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
  if (!render) return;
  framepic = XRenderCreatePicture(dp, bgframe, format, 0, nullptr);
  winpic = XRenderCreatePicture(dp, wi, format, 0, nullptr);
  XRenderSetPictureFilter(dp, framepic, const_cast<char*>(FilterNearest), nullptr, 0);
  scaleby(zoom);
}

void zoomclose() {
  if (framepic) XRenderFreePicture(dp, framepic);
  if (winpic) XRenderFreePicture(dp, winpic);
  framepic = winpic = 0;
  render = tried = false;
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
    zoomsurfaces();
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
  if (zoom == 1) {
    XCopyArea(dp, bgframe, wi, copygc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
              zoomx0 + x, zoomy0 + y);
    return;
  }
  // source coordinates are in window space: the transform divides them back
  XRenderComposite(dp, PictOpSrc, framepic, None, winpic, zoom * x, zoom * y, 0, 0,
                   zoomx0 + zoom * x, zoomy0 + zoom * y, static_cast<unsigned>(zoom * w),
                   static_cast<unsigned>(zoom * h));
}
