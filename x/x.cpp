// Window, graphics contexts, off-screen surfaces, colours and palettes, and the figure sheet.
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/files.h"
#include "x/xlocal.h"

#ifndef GROXER_VERSION
#define GROXER_VERSION "dev"
#endif

Display* dp = nullptr;
int screen = 0;
Window wi = 0;
Colormap cmap = 0;
Colormap mycolormap = 0;
Visual* visual = nullptr;
int xdepth = 0;
GC copygc = nullptr, andgc = nullptr, orgc = nullptr, xorgc = nullptr;
Pixmap bgframe = 0, artwork = 0, artmask = 0, storeage = 0;
XImage* myimage = nullptr;
char* imageloc = nullptr;
Atom wmprotocols = None, wmdelete = None;

std::array<uint8_t, 768> mymap;
int usedcolors = 0;
std::array<unsigned long, 256> map2;
std::array<unsigned long, 256> xcolors;

namespace {

constexpr char title[] = "X Groxer - groxer " GROXER_VERSION;
constexpr char iconname[] = "X Groxer";
constexpr char resname[] = "groxer";   // WM_CLASS, as the desktop entry's StartupWMClass
constexpr char resclass[] = "Groxer";
constexpr char netname[] = "X Groxer";
constexpr int maxslots = 256;
constexpr int imagebytes = 24 * 24 * 4;

int visclass() { return visual->c_class; }

bool fixedvisual() {
  const int c = visclass();
  return c == StaticGray || c == StaticColor || c == TrueColor;
}

int maskshift(unsigned long m) {
  int s = 0;
  while (m && !(m & 1)) {
    m >>= 1;
    s++;
  }
  return s;
}

int maskbits(unsigned long m) {
  int n = 0;
  for (; m; m >>= 1) n += static_cast<int>(m & 1);
  return n;
}

// the channel value v (0..255) placed into a field of the visual
unsigned long tofield(unsigned v, unsigned long m) {
  const int bits = maskbits(m);
  const unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(v) << (bits - 8)
                                         : static_cast<unsigned long>(v) >> (8 - bits);
  return (scaled << maskshift(m)) & m;
}

unsigned fromfield(unsigned long p, unsigned long m) {
  const int bits = maskbits(m);
  if (!bits) return 0;
  const unsigned long v = (p & m) >> maskshift(m);
  if (bits >= 8) return static_cast<unsigned>(v >> (bits - 8));
  return static_cast<unsigned>(v * 255 / ((1ul << bits) - 1));
}

bool maskedvisual() {
  const int c = visclass();
  return (c == TrueColor || c == DirectColor) && visual->red_mask && visual->green_mask &&
         visual->blue_mask;
}

// TrueColor with 8 bits in each channel: a pixel value is its RGB
bool exactvisual() {
  return visclass() == TrueColor && maskedvisual() && maskbits(visual->red_mask) == 8 &&
         maskbits(visual->green_mask) == 8 && maskbits(visual->blue_mask) == 8;
}

// slot of mymap nearest in RGB to r, g, b among the first n
int nearestslot(int n, int r, int g, int b) {
  int best = 0;
  long bestd = -1;
  for (int i = 0; i < n; i++) {
    const long dr = mymap[3 * i] - r, dg = mymap[3 * i + 1] - g, db = mymap[3 * i + 2] - b;
    const long d = dr * dr + dg * dg + db * db;
    if (bestd < 0 || d < bestd) {
      bestd = d;
      best = i;
    }
  }
  return best;
}

unsigned long allones() { return xdepth >= 32 ? ~0ul : (1ul << xdepth) - 1; }

}  // namespace

int xopen() { return dp != nullptr; }

void openx(int argc, char** argv) {
  if (dp) return;
  dp = XOpenDisplay(nullptr);
  if (!dp) {
    printf("Cannot open display\n");
    fflush(stdout);
    exit(1);
  }
  // events are taken from the connection's own queue (scaninput), so that the frame's flush
  // writes without a read, and a read happens only when the socket has bytes
  XSetEventQueueOwner(dp, XCBOwnsEventQueue);
  screen = DefaultScreen(dp);
  cmap = DefaultColormap(dp, screen);
  xdepth = DefaultDepth(dp, screen);
  visual = DefaultVisual(dp, screen);

  wi = XCreateSimpleWindow(dp, RootWindow(dp, screen), 20, 20, winw, winh, 0, 0, 0);

  XWMHints* wmhints = XAllocWMHints();
  XClassHint* classhint = XAllocClassHint();
  XSizeHints* sizehints = XAllocSizeHints();
  if (!wmhints || !classhint || !sizehints) {
    fprintf(stderr, "X: Cannot create window name resource!\n");
    exit(3);
  }
  wmhints->input = True;
  wmhints->initial_state = NormalState;
  wmhints->icon_pixmap = None;
  wmhints->flags = InputHint | StateHint | IconPixmapHint;
  classhint->res_name = const_cast<char*>(resname);
  classhint->res_class = const_cast<char*>(resclass);
  sizehints->flags = PSize | PMinSize | PMaxSize;
  sizehints->width = sizehints->min_width = sizehints->max_width = winw;
  sizehints->height = sizehints->min_height = sizehints->max_height = winh;

  XTextProperty windowname, icon;
  char* titlep = const_cast<char*>(title);
  char* iconp = const_cast<char*>(iconname);
  if (!XStringListToTextProperty(&titlep, 1, &windowname) ||
      !XStringListToTextProperty(&iconp, 1, &icon)) {
    fprintf(stderr, "X: Cannot create window name resource!\n");
    exit(3);
  }
  XSetWMProperties(dp, wi, &windowname, &icon, argv, argc, sizehints, wmhints, classhint);
  XFree(windowname.value);
  XFree(icon.value);
  XFree(wmhints);
  XFree(classhint);
  XFree(sizehints);
  // lets window managers (and our tests) tell which process owns the window
  const long pid = getpid();
  XChangeProperty(dp, wi, XInternAtom(dp, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  // the close button asks by a message (scaninput) instead of cutting the connection
  char* names[] = {const_cast<char*>("WM_PROTOCOLS"), const_cast<char*>("WM_DELETE_WINDOW"),
                   const_cast<char*>("_NET_WM_NAME"), const_cast<char*>("UTF8_STRING")};
  Atom atoms[4];
  XInternAtoms(dp, names, 4, False, atoms);
  wmprotocols = atoms[0];
  wmdelete = atoms[1];
  XChangeProperty(dp, wi, wmprotocols, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&wmdelete), 1);
  XChangeProperty(dp, wi, atoms[2], atoms[3], 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(netname), sizeof netname - 1);

  zoomopen();
  XMapWindow(dp, wi);
  // structure events bring the size the window really got (full screen)
  XSelectInput(dp, wi,
               KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   PointerMotionMask | ExposureMask | FocusChangeMask | StructureNotifyMask);

  // copies come from our own pixmaps, which are never obscured: no exposure events needed
  XGCValues gv;
  gv.graphics_exposures = False;
  copygc = XCreateGC(dp, wi, GCGraphicsExposures, &gv);
  gv.function = GXor;
  orgc = XCreateGC(dp, wi, GCFunction | GCGraphicsExposures, &gv);
  gv.function = GXand;
  andgc = XCreateGC(dp, wi, GCFunction | GCGraphicsExposures, &gv);
  gv.function = GXxor;
  xorgc = XCreateGC(dp, wi, GCFunction | GCGraphicsExposures, &gv);
  shapesopen();

  myimage = XCreateImage(dp, visual, static_cast<unsigned>(xdepth), ZPixmap, 0, nullptr, 24,
                         24, 8, 0);
  const int need = myimage ? myimage->bytes_per_line * 24 : 0;
  if (!imageloc) imageloc = static_cast<char*>(calloc(need > imagebytes ? need : imagebytes, 1));
  if (myimage) myimage->data = imageloc;

  zoomsurfaces();
  // until the graphics editor loads a palette, colour 0 is the cleared frame's pixel and every
  // other index is white, so the level editor's selection frame shows on any visual
  if (!mycolormap && xcolors == decltype(xcolors){}) {
    xcolors.fill(WhitePixel(dp, screen));
    xcolors[0] = 0;
  }

  xinputopen();
  padopen();
}

void closex() {
  if (!dp) return;
  XFreeGC(dp, copygc);
  XFreeGC(dp, andgc);
  XFreeGC(dp, orgc);
  XFreeGC(dp, xorgc);
  shapesclose();
  zoomclose();
  smallclose();
  padclose();
  XDestroyWindow(dp, wi);
  if (myimage) {
    myimage->data = nullptr;  // the buffer stays for a later openx
    XDestroyImage(myimage);
    myimage = nullptr;
  }
  XCloseDisplay(dp);
  dp = nullptr;
  wi = 0;
  wmprotocols = wmdelete = None;
  mycolormap = 0;
  copygc = andgc = orgc = xorgc = nullptr;
  bgframe = artwork = artmask = storeage = 0;
}

// ---- shared colour table ------------------------------------------------------------------

void dumpgfx() { usedcolors = 0; }

void createinout(int set) {
  if (set < 0 || set > 3) return;
  gfxset& g = gfxsets[set];
  g.slots[0] = 0;
  if (!g.pixels) return;
  std::array<int, 256> count{};
  for (int i = 0; i < picsize; i++) count[g.pixels[i]]++;
  for (int c = 1; c < 256; c++) {
    if (!count[c]) continue;
    const uint8_t r = g.pal[3 * c], gr = g.pal[3 * c + 1], b = g.pal[3 * c + 2];
    int slot = -1;
    for (int s = 0; s < usedcolors; s++)
      if (mymap[3 * s] == r && mymap[3 * s + 1] == gr && mymap[3 * s + 2] == b) {
        slot = s;
        break;
      }
    if (slot < 0 && usedcolors < maxslots) {
      slot = usedcolors++;
      mymap[3 * slot] = r;
      mymap[3 * slot + 1] = gr;
      mymap[3 * slot + 2] = b;
    }
    // the table is full: the colour shows as the nearest one it holds
    if (slot < 0) slot = nearestslot(usedcolors, r, gr, b);
    g.slots[c] = static_cast<uint8_t>(slot);
  }
}

void getcolors() {
  if (!dp) return;
  if (exactvisual()) {
    // read-only colours of a TrueColor visual with 8 bits a channel are the RGB itself,
    // placed by the masks: what XAllocColor answers, without a round trip per colour
    for (int s = 0; s < usedcolors; s++)
      map2[s] = tofield(mymap[3 * s], visual->red_mask) |
                tofield(mymap[3 * s + 1], visual->green_mask) |
                tofield(mymap[3 * s + 2], visual->blue_mask);
    return;
  }
  std::array<bool, 256> ok{};
  for (int s = 0; s < usedcolors; s++) {
    XColor c;
    c.red = static_cast<unsigned short>(mymap[3 * s] * 256);
    c.green = static_cast<unsigned short>(mymap[3 * s + 1] * 256);
    c.blue = static_cast<unsigned short>(mymap[3 * s + 2] * 256);
    c.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(dp, cmap, &c)) {
      map2[s] = c.pixel;
      ok[s] = true;
      continue;
    }
    printf("Failed on color %d\n", s);
    // the nearest colour already allocated stands in; black when there is none
    map2[s] = BlackPixel(dp, screen);
    long bestd = -1;
    for (int t = 0; t < s; t++) {
      if (!ok[t]) continue;
      const long dr = mymap[3 * t] - mymap[3 * s], dg = mymap[3 * t + 1] - mymap[3 * s + 1],
                 db = mymap[3 * t + 2] - mymap[3 * s + 2];
      const long d = dr * dr + dg * dg + db * db;
      if (bestd < 0 || d < bestd) {
        bestd = d;
        map2[s] = map2[t];
      }
    }
  }
}

// ---- figures ---------------------------------------------------------------------------------

namespace {

// one figure and its mask into the sheets at 640x480 scale
void putfigure(int set, int fig, int sheetfig) {
  // a figure on the window alone goes into the frame as it was, before its picture changes
  bakeall();
  smallstale = 1;
  const gfxset& g = gfxsets[set];
  const int sx = 24 * (fig % 12), sy = 24 * (fig / 12);
  const int dx = 24 * (sheetfig % 12), dy = 24 * (sheetfig / 12);
  for (int y = 0; y < 24; y++) {
    uint32_t row = 0;
    for (int x = 0; x < 24; x++) {
      const int c = g.pixels ? g.pixels[(sy + y) * picw + sx + x] : 0;
      XPutPixel(myimage, x, y, c ? map2[g.slots[c]] : 0);
      if (c) row |= uint32_t{1} << x;
    }
    shaperow(sheetfig, y, row);
  }
  XPutImage(dp, artwork1, copygc, myimage, 0, 0, dx, dy, 24, 24);
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 24; x++) {
      const int c = g.pixels ? g.pixels[(sy + y) * picw + sx + x] : 0;
      XPutPixel(myimage, x, y, c ? 0 : allones());
    }
  XPutImage(dp, artmask1, copygc, myimage, 0, 0, dx, dy, 24, 24);
}

}  // namespace

void gfxfetch(int set, int fig, int sheetfig) {
  if (!dp || !myimage || set < 0 || set > 3 || fig < 0 || fig > 95 || sheetfig < 0 ||
      sheetfig > 383)
    return;
  putfigure(set, fig, sheetfig);
  zoomsheets(24 * (sheetfig % 12), 24 * (sheetfig / 12), 24, 24);
  makeshape(sheetfig);
}

void getfigures() {
  if (!dp || !myimage) return;
  for (int f = 0; f < 384; f++) putfigure(f / 96, f % 96, f);
  // the whole sheet scaled once
  zoomsheets(0, 0, sheetw, sheeth);
  makeshapes();
}

void makefigures() {
  dumpgfx();
  for (int set = 0; set < 4; ++set) createinout(set);
  getcolors();
  getfigures();
}

namespace {

constexpr int herofig = 72;   // the hero's figure that the desktop icons show too
constexpr int iconlongs = 2 + 24 * 24 + 2 + 48 * 48;

// ARGB of a colour index of the set: index 0 is transparent, as on the screen
unsigned long argb(const gfxset& g, int c) {
  if (!c) return 0;
  const uint8_t* p = &g.pal[3 * static_cast<size_t>(c)];
  return 0xFF000000ul | static_cast<unsigned long>(p[0]) << 16 |
         static_cast<unsigned long>(p[1]) << 8 | p[2];
}

}  // namespace

void seticon() {
  const gfxset& g = gfxsets[1];
  if (!dp || !g.pixels) return;
  const int sx = 24 * (herofig % 12), sy = 24 * (herofig / 12);
  // width, height, then the pixels row by row, for each size: the figure as drawn and doubled
  std::array<unsigned long, iconlongs> icon;
  size_t n = 0;
  for (const int k : {1, 2}) {
    icon[n++] = 24ul * k;
    icon[n++] = 24ul * k;
    for (int y = 0; y < 24 * k; y++)
      for (int x = 0; x < 24 * k; x++) icon[n++] = argb(g, g.pixels[(sy + y / k) * picw + sx + x / k]);
  }
  XChangeProperty(dp, wi, XInternAtom(dp, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(icon.data()),
                  static_cast<int>(n));
}

// ---- the graphics editor's palette ---------------------------------------------------------

void colormapon() {
  if (!dp || mycolormap) return;
  mycolormap = XCreateColormap(dp, wi, visual, fixedvisual() ? AllocNone : AllocAll);
  XSetWindowColormap(dp, wi, mycolormap);
}

void palette(const uint8_t* pal768) {
  if (!dp || !mycolormap) return;
  if (maskedvisual()) {
    // the pixel value itself carries the colour: compose it from the visual's masks, so
    // every entry shows its RGB exactly (DirectColor also gets the ramp stored below)
    for (int i = 0; i < 256; i++)
      xcolors[i] = tofield(pal768[3 * i], visual->red_mask) |
                   tofield(pal768[3 * i + 1], visual->green_mask) |
                   tofield(pal768[3 * i + 2], visual->blue_mask);
    if (visclass() == DirectColor) {
      // identity ramp in each channel, so the composed values mean what they say
      const int n = visual->map_entries;
      for (int i = 0; i < n; i++) {
        XColor c;
        const unsigned v = static_cast<unsigned>(i * 255 / (n > 1 ? n - 1 : 1));
        c.pixel = tofield(v, visual->red_mask) | tofield(v, visual->green_mask) |
                  tofield(v, visual->blue_mask);
        c.red = c.green = c.blue = static_cast<unsigned short>(v * 257);
        c.flags = DoRed | DoGreen | DoBlue;
        XStoreColor(dp, mycolormap, &c);
      }
    }
    return;
  }
  if (fixedvisual()) {
    for (int i = 0; i < 256; i++) {
      XColor c;
      c.red = static_cast<unsigned short>(pal768[3 * i] * 256);
      c.green = static_cast<unsigned short>(pal768[3 * i + 1] * 256);
      c.blue = static_cast<unsigned short>(pal768[3 * i + 2] * 256);
      c.flags = DoRed | DoGreen | DoBlue;
      XAllocColor(dp, mycolormap, &c);
      xcolors[i] = c.pixel;
    }
    return;
  }
  const int n = visual->map_entries < 256 ? visual->map_entries : 256;
  for (int i = 0; i < n; i++) {
    XColor c;
    c.pixel = static_cast<unsigned long>(i);
    c.red = static_cast<unsigned short>(pal768[3 * i] * 256);
    c.green = static_cast<unsigned short>(pal768[3 * i + 1] * 256);
    c.blue = static_cast<unsigned short>(pal768[3 * i + 2] * 256);
    c.flags = DoRed | DoGreen | DoBlue;
    XStoreColor(dp, mycolormap, &c);
    xcolors[i] = static_cast<unsigned long>(i);
  }
  // a colormap with fewer cells than the palette: the rest show the last cell
  for (int i = n; i < 256; i++) xcolors[i] = static_cast<unsigned long>(n - 1);
}

void colormapoff() {
  if (!dp || !mycolormap) return;
  XSetWindowColormap(dp, wi, cmap);
  XFreeColormap(dp, mycolormap);
  mycolormap = 0;
}

unsigned long getcolor(const char* name) {
  if (!dp) return 0;
  XColor screencol, exact;
  if (!XAllocNamedColor(dp, cmap, name, &screencol, &exact)) {
    printf("Couldn't allocate color %s\n", name);
    fflush(stdout);
    exit(4);
  }
  return screencol.pixel;
}

namespace {

// asks the colormap for the RGB of n pixel values, 256 to a request
void querycolors(Colormap cm, const unsigned long* pixels, int n, uint8_t* rgb) {
  XColor batch[256];
  for (int i = 0; i < n; i += 256) {
    const int m = n - i < 256 ? n - i : 256;
    for (int k = 0; k < m; k++) {
      batch[k].pixel = pixels[i + k];
      batch[k].flags = DoRed | DoGreen | DoBlue;
    }
    XQueryColors(dp, cm, batch, m);
    for (int k = 0; k < m; k++) {
      rgb[3 * (i + k)] = static_cast<uint8_t>(batch[k].red >> 8);
      rgb[3 * (i + k) + 1] = static_cast<uint8_t>(batch[k].green >> 8);
      rgb[3 * (i + k) + 2] = static_cast<uint8_t>(batch[k].blue >> 8);
    }
  }
}

}  // namespace

void pixeltorgb(const unsigned long* pixels, int n, Colormap cm, uint8_t* rgb) {
  if (maskedvisual() && visclass() == TrueColor) {
    for (int i = 0; i < n; i++) {
      rgb[3 * i] = static_cast<uint8_t>(fromfield(pixels[i], visual->red_mask));
      rgb[3 * i + 1] = static_cast<uint8_t>(fromfield(pixels[i], visual->green_mask));
      rgb[3 * i + 2] = static_cast<uint8_t>(fromfield(pixels[i], visual->blue_mask));
    }
    return;
  }
  // other visuals: ask the colormap in force; small depths once for every cell
  if (xdepth > 12) {
    querycolors(cm, pixels, n, rgb);
    return;
  }
  const int cells = 1 << xdepth;
  std::array<unsigned long, 4096> all;
  std::array<uint8_t, 3 * 4096> table{};
  for (int i = 0; i < cells; i++) all[i] = static_cast<unsigned long>(i);
  querycolors(cm, all.data(), cells, table.data());
  for (int i = 0; i < n; i++) {
    const unsigned long p = pixels[i] & static_cast<unsigned long>(cells - 1);
    memcpy(rgb + 3 * i, &table[3 * p], 3);
  }
}
