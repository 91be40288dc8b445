// Keyboard and mouse state: scaninput turns the queued X events into held and down sets.
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

#include "x/xlocal.h"

const std::array<keypair, 41> keylist = {{
    {0x61, 'a'}, {0x62, 'b'}, {0x63, 'c'}, {0x64, 'd'}, {0x65, 'e'}, {0x66, 'f'}, {0x67, 'g'},
    {0x68, 'h'}, {0x69, 'i'}, {0x6A, 'j'}, {0x6B, 'k'}, {0x6C, 'l'}, {0x6D, 'm'}, {0x6E, 'n'},
    {0x6F, 'o'}, {0x70, 'p'}, {0x71, 'q'}, {0x72, 'r'}, {0x73, 's'}, {0x74, 't'}, {0x75, 'u'},
    {0x76, 'v'}, {0x77, 'w'}, {0x78, 'x'}, {0x79, 'y'}, {0x7A, 'z'},
    {ksspace, ' '}, {ksreturn, 10}, {ksbackspace, 8}, {ksescape, 27},
    {0x30, '0'}, {0x31, '1'}, {0x32, '2'}, {0x33, '3'}, {0x34, '4'},
    {0x35, '5'}, {0x36, '6'}, {0x37, '7'}, {0x38, '8'}, {0x39, '9'},
    {0xFF, 0},  // end of table
}};

namespace {

constexpr int maxkeys = 128;

std::array<unsigned, maxkeys> pressedcodes;
int numpressed = 0;
std::array<unsigned, maxkeys> downcodes;
int numdown = 0;
uint32_t buttonstate = 0, buttondown = 0;
int mxpos = 0, mypos = 0;
int closerequest = 0;   // the window manager's close button in the latest scan

// GROXER_TESTSYNC set: each wait for a tick publishes its count in a window property, so a
// test driving the program can wait for it to have handled its input and gone idle
Atom waitsatom = None;
long waits = 0;

int inlist(const std::array<unsigned, maxkeys>& list, int n, unsigned keysym) {
  for (int i = 0; i < n; i++)
    if (list[i] == keysym) return i;
  return -1;
}

uint32_t buttonbit(unsigned b) { return b < 32 ? uint32_t{1} << b : 0; }

// a window coordinate in frame pixels: the offset off, then divided by the zoom, rounding
// down also left of and above the frame
int toframe(int v, int off) {
  const int d = v - off;
  return d >= 0 ? d / zoom : -((-d + zoom - 1) / zoom);
}

}  // namespace

const char* keyname(unsigned keysym) {
  if (const char* pad = padname(keysym)) return pad;
  const char* name = XKeysymToString(static_cast<KeySym>(keysym));
  return name ? name : "";
}

void xreset() {
  pressedcodes.fill(0);
  downcodes.fill(0);
  numpressed = numdown = 0;
  buttonstate = buttondown = 0;
  mxpos = mypos = 0;
  closerequest = 0;
  needwhole = needtoptext = needbottomtext = 0;
  padreset();
}

void xinputopen() {
  numdown = 0;
  numpressed = 0;
  closerequest = 0;
  const char* sync = getenv("GROXER_TESTSYNC");
  waitsatom = sync && *sync ? XInternAtom(dp, "_GROXER_WAITS", False) : None;
  waits = 0;
}

namespace {

// An error of a request without reply goes where Xlib would send it: to the error handler
// in force (by default a message and the end of the process).
void xerror(const xcb_generic_error_t* e) {
  XErrorEvent x{};
  x.type = 0;
  x.display = dp;
  x.resourceid = e->resource_id;
  x.serial = e->full_sequence;
  x.error_code = e->error_code;
  x.request_code = e->major_code;
  x.minor_code = static_cast<unsigned char>(e->minor_code);
  const XErrorHandler h = XSetErrorHandler(nullptr);
  XSetErrorHandler(h);
  if (h) h(dp, &x);
}

// The next event the connection holds, to be freed by the caller; null when there is none.
// The socket is read (without waiting) once a scan, when the queue first runs dry: what came
// with the frame arrives in that one read.
xcb_generic_event_t* nextevent(bool& mayread) {
  xcb_connection_t* c = XGetXCBConnection(dp);
  xcb_generic_event_t* e = xcb_poll_for_queued_event(c);
  if (!e && mayread) {
    mayread = false;
    e = xcb_poll_for_event(c);
  }
  if (!e && xcb_connection_has_error(c)) {
    fprintf(stderr, "groxer: the connection to the X server is lost\n");
    exit(1);
  }
  return e;
}

// the keysym of a key event's keycode, unshifted
unsigned keysymof(const xcb_generic_event_t* e) {
  const auto* k = reinterpret_cast<const xcb_key_press_event_t*>(e);
  XKeyEvent x{};
  x.type = k->response_type & 0x7F;
  x.display = dp;
  x.window = k->event;
  x.keycode = k->detail;
  x.state = k->state;
  return static_cast<unsigned>(XLookupKeysym(&x, 0));
}

// a changed keymap must reach XLookupKeysym
void refreshmapping(const xcb_generic_event_t* e) {
  const auto* m = reinterpret_cast<const xcb_mapping_notify_event_t*>(e);
  XMappingEvent x{};
  x.type = MappingNotify;
  x.display = dp;
  x.request = m->request;
  x.first_keycode = m->first_keycode;
  x.count = m->count;
  XRefreshKeyboardMapping(&x);
}

unsigned buttonof(const xcb_generic_event_t* e) {
  return reinterpret_cast<const xcb_button_press_event_t*>(e)->detail;
}

// the message a window manager sends for the close button (ICCCM WM_DELETE_WINDOW)
bool deleterequest(const xcb_generic_event_t* e) {
  const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
  return wmdelete != None && m->type == wmprotocols && m->format == 32 &&
         m->data.data32[0] == wmdelete;
}

}  // namespace

void scaninput() {
  numdown = 0;
  buttondown = 0;
  closerequest = 0;
  if (!dp) return;
  // every queued event is taken, also those no mask selects (MappingNotify), so none pile up
  bool mayread = true;
  while (xcb_generic_event_t* e = nextevent(mayread)) {
    switch (e->response_type & 0x7F) {
      case 0:
        xerror(reinterpret_cast<const xcb_generic_error_t*>(e));
        break;
      case KeyPress: {
        const unsigned ks = keysymof(e);
        keydown(ks);
        keyheld(ks);
        break;
      }
      case KeyRelease:
        keyup(keysymof(e));
        break;
      case ButtonPress:
        buttonstate |= buttonbit(buttonof(e));
        buttondown |= buttonbit(buttonof(e));
        break;
      case ButtonRelease:
        buttonstate &= ~buttonbit(buttonof(e));
        break;
      case MotionNotify: {
        const auto* m = reinterpret_cast<const xcb_motion_notify_event_t*>(e);
        mxpos = toframe(m->event_x, zoomx0);
        mypos = toframe(m->event_y, zoomy0);
        break;
      }
      case ConfigureNotify: {
        const auto* g = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
        xconfigured(g->width, g->height);
        break;
      }
      case FocusOut:
        numpressed = 0;
        break;
      case Expose:
        copyup();
        break;
      case MappingNotify:
        refreshmapping(e);
        break;
      case ClientMessage:
        if (deleterequest(e)) closerequest = 1;
        break;
      default:
        break;
    }
    free(e);
  }
  padscan();
}

void xidle() {
  if (!dp) return;
  if (waitsatom != None) {
    waits++;
    XChangeProperty(dp, wi, waitsatom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&waits), 1);
  }
  // what a screen drew and copied after the frame's own copy goes out before the wait
  XFlush(dp);
}

void keydown(unsigned keysym) {
  if (numdown < maxkeys) downcodes[numdown++] = keysym;
}

void keyheld(unsigned keysym) {
  if (inlist(pressedcodes, numpressed, keysym) < 0 && numpressed < maxkeys)
    pressedcodes[numpressed++] = keysym;
}

void keyup(unsigned keysym) {
  const int i = inlist(pressedcodes, numpressed, keysym);
  if (i >= 0) pressedcodes[i] = pressedcodes[--numpressed];
}

int checkpressed(unsigned keysym) { return inlist(pressedcodes, numpressed, keysym) >= 0; }

int checkdown(unsigned keysym) { return inlist(downcodes, numdown, keysym) >= 0; }

int checkbutton(int b) {
  return b >= 0 ? static_cast<int>(buttonstate & buttonbit(static_cast<unsigned>(b))) : 0;
}

int checkbuttondown(int b) {
  return b >= 0 ? static_cast<int>(buttondown & buttonbit(static_cast<unsigned>(b))) : 0;
}

int anydown() { return numdown; }

int closeasked() { return closerequest; }

unsigned firstdown() { return downcodes[0]; }

unsigned nthdown(int i) { return i >= 0 && i < numdown ? downcodes[size_t(i)] : 0u; }

int getmousex() { return mxpos; }

int getmousey() { return mypos; }
