/*
 * Connects to an X display and drives the program's windows, pointer, cursor, palette and screen
 * reading on it. Open must finish first: it picks a visual, interns atoms, creates the two hidden
 * windows, adopts a palette, sets the clock offset and installs the signal handlers. The host's
 * methods then work on the one State it owns, finding a window's record by id and multiplying
 * platform coordinates by the scale before they become requests. X reports errors late, so
 * handlers only record them and ErrorTrap asks afterwards whether its own stretch of requests
 * failed. The State destructor undoes the setup and closes the connection.
 */
#include "platform/host/x11/x11_state.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include <X11/XKBlib.h>
#include <X11/cursorfont.h>

#include "platform/host/x11/scale_factor.h"

namespace platform::host::x11 {
namespace {

// Errors of requests on windows that vanished under us; see ErrorTrap.
unsigned long g_last_error_serial = 0;
bool g_error_seen = false;
std::vector<Display*> g_lost_displays;

// Returning lets the program go on; Xlib's default handler would end it. Just the newest failing
// serial is kept, which is enough for ErrorTrap to compare with the serial at which it began.
int OnXError(Display* /*display*/, XErrorEvent* error) {
  g_last_error_serial = error->serial;
  g_error_seen = true;
  return 0;
}

// The connection broke: remember it and return, so the program can end through its own
// message loop instead of being ended by the library.
int OnIoError(Display* display) {
  g_lost_displays.push_back(display);
  return 0;
}
// Xlib calls this once the I/O error handler has returned, in place of its usual exit. OnIoError
// has normally listed the display by then, so the search keeps it from being entered twice.
void OnIoErrorExit(Display* display, void* /*data*/) {
  if (std::find(g_lost_displays.begin(), g_lost_displays.end(), display) == g_lost_displays.end())
    g_lost_displays.push_back(display);
}

// The colours of the system palette before any program sets it: the 20 static colours at
// both ends, black between.
SystemPalette DefaultPalette() {
  SystemPalette p{};
  const PaletteColor low[10] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},   {128, 128, 0},
                                {0, 0, 128},     {128, 0, 128},   {0, 128, 128}, {192, 192, 192},
                                {192, 220, 192}, {166, 202, 240}};
  const PaletteColor high[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128},
                                 {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                 {0, 0, 255},     {255, 0, 255},   {0, 255, 255},
                                 {255, 255, 255}};
  // Low entries fill 0 to 9 and high ones 246 to 255: with i = 3, {128, 128, 0} goes to index 3
  // and {255, 0, 0} to index 249.
  for (int i = 0; i < 10; ++i) {
    p[i] = low[i];
    p[246 + i] = high[i];
  }
  return p;
}

// Latin-1 byte values equal their Unicode code points, so a byte from 0x80 up needs exactly two
// UTF-8 bytes. For 0xE9 the top two bits give 0xC0 | 3 = 0xC3 and the low six give 0x80 | 0x29 =
// 0xA9.
std::string Latin1ToUtf8(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Compares without regard to case, by the C locale functions. The sizes are checked first because
// std::equal takes no end for b and would read past a shorter one. The unsigned char parameters
// matter: toupper is undefined for negative values, which a plain char above 0x7F may be.
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::toupper(x) == std::toupper(y);
         });
}

// SIGTERM and SIGHUP end the session: the handler only writes to a pipe the event loop
// watches, and the loop turns it into a SessionEnd event.
int g_signal_pipe[2] = {-1, -1};
int g_signal_users = 0;  // hosts alive; the handlers stay while any is
// What the program had installed for the two signals before us, put back when the last host goes.
struct sigaction g_old_term {}, g_old_hup {};

// Set by the handler, cleared when the event loop takes the event: a second signal while
// the first is still unread means the program is not reading its events, and it ends the
// way the signal would have ended it without us.
volatile sig_atomic_t g_signal_unread = 0;

void OnSignal(int signo) {
  if (g_signal_unread) {
    // The signal is blocked while its own handler runs, so the raised one stays pending and is
    // delivered on return, when the default action restored here ends the process.
    signal(signo, SIG_DFL);
    raise(signo);
    return;
  }
  g_signal_unread = 1;
  // Only async-signal-safe calls belong in here; write is one. The write end does not block, so a
  // full pipe cannot hang the handler.
  if (g_signal_pipe[1] >= 0) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = write(g_signal_pipe[1], &c, 1);
  }
}

// Counts its callers, and just the first installs anything. If the pipe cannot be made, the
// signals keep their previous actions and both ends stay -1, which RemoveSignalHandlers takes to
// mean there is nothing to restore.
void InstallSignalHandlers() {
  if (g_signal_users++ > 0) return;
  if (pipe(g_signal_pipe) != 0) return;
  // Neither end may block: one is written in a signal handler, the other is read by the event
  // loop. Close-on-exec keeps both out of programs that this one starts.
  for (int fd : g_signal_pipe) {
    fcntl(fd, F_SETFL, O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // Lets interrupted calls such as a blocking read resume instead of failing with EINTR in code
  // that knows nothing of these signals.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, &g_old_term);
  sigaction(SIGHUP, &sa, &g_old_hup);
}

// Undoes the installation when the last user leaves; the zero check keeps the count from going
// negative. The old actions are restored before the pipe is closed, so that OnSignal cannot write
// to a descriptor that has been closed or reused.
void RemoveSignalHandlers() {
  if (g_signal_users == 0 || --g_signal_users > 0 || g_signal_pipe[0] < 0) return;
  sigaction(SIGTERM, &g_old_term, nullptr);
  sigaction(SIGHUP, &g_old_hup, nullptr);
  close(g_signal_pipe[0]);
  close(g_signal_pipe[1]);
  g_signal_pipe[0] = g_signal_pipe[1] = -1;
}

// Hit-test codes of the parts of a window frame, to _NET_WM_MOVERESIZE directions.
int MoveResizeDirection(int hit_code) {
  switch (hit_code) {
    case 2: return 8;    // caption: move
    case 10: return 7;   // left
    case 11: return 3;   // right
    case 12: return 1;   // top
    case 13: return 0;   // top left
    case 14: return 2;   // top right
    case 15: return 5;   // bottom
    case 16: return 6;   // bottom left
    case 17: return 4;   // bottom right
    // Other parts of a window cannot start a move or resize; BeginMoveResize refuses them on
    // seeing the negative value.
    default: return -1;
  }
}

// Looks the font resolution up in the resource string the server holds, which belongs to Xlib and
// must not be freed. For "Xft.dpi: 144", p + 8 steps over the key and its colon, atof skips the
// blank and 144 comes back. Zero means not set, and Open then works from the screen's physical
// size.
double ResourceDpi(Display* display) {
  const char* resources = XResourceManagerString(display);
  if (!resources) return 0;
  const char* p = std::strstr(resources, "Xft.dpi:");
  if (!p) return 0;
  return std::atof(p + 8);
}

}  // namespace

// Gives -1 while no handlers are installed.
int SignalPipeReadEnd() { return g_signal_pipe[0]; }
// Arms the handler again. Until this runs, another SIGTERM or SIGHUP takes the branch in OnSignal
// that ends the program.
void SignalTaken() { g_signal_unread = 0; }

// Goes by the pointer's value alone and never follows it, so it may be asked about a broken
// connection. An entry lasts until the State destructor has closed that display.
bool DisplayIsLost(Display* display) {
  return std::find(g_lost_displays.begin(), g_lost_displays.end(), display) !=
         g_lost_displays.end();
}

// Notes the serial that the next request will get, so errors of earlier requests are not blamed on
// this scope. Traps hold no other state and restore nothing when they end.
ErrorTrap::ErrorTrap(Display* d) : display(d), first_serial(NextRequest(d)) {}
ErrorTrap::~ErrorTrap() = default;
// The sync is a round trip: once it returns, errors of the requests sent so far have reached
// OnXError. With first_serial 500, an error for request 498 that arrives now does not count, while
// one for 503 does. Some callers ignore the result and want just the errors flushed out at this
// point.
bool ErrorTrap::Failed() {
  XSync(display, False);
  return g_error_seen && g_last_error_serial >= first_serial;
}

// Turns a server timestamp into the host's own millisecond clock. Zero is X's CurrentTime and
// carries no time, so it yields the present and leaves last_time alone. last_time keeps the raw
// server value, because requests sent back to the server must speak in its clock.
std::uint32_t State::EventTime(Time t) {
  if (t == 0) return Now();
  last_time = t;
  const auto x = static_cast<std::uint32_t>(t);
  const std::uint32_t now = Now();
  // The server's clock, moved onto ours: set from a fresh server time at start, and pulled
  // back whenever an event would seem to come from the future (the clocks drift apart).
  if (!time_offset_set || static_cast<std::int32_t>(x + time_offset - now) > 0) {
    // Both clocks wrap at 32 bits, hence the unsigned sums and the signed test of the difference.
    // With offset 1000, x = 5000 and now = 5900, the event would lie 100 ms ahead; the offset
    // drops to 900 and 5900 is returned. A late event leaves the offset unchanged.
    time_offset = now - x;
    time_offset_set = true;
  }
  return x + time_offset;
}

// Gets a current server time by causing a PropertyNotify on the helper window and waiting for it.
// That window must exist with PropertyChangeMask selected, and the server_time atom must be
// interned. The wait is bounded at 200 rounds and stops on a lost display; the last known time is
// then returned, which may be old.
Time ServerTime(State& s) {
  // Touching a property of our own window makes the server report its time.
  const unsigned char nothing = 0;
  // Appending zero bytes leaves the property's contents as they are, yet the server still sends
  // the notification.
  XChangeProperty(s.display, s.helper, s.atoms.server_time, XA_STRING, 8, PropModeAppend,
                  &nothing, 0);
  XEvent ev;
  for (int tries = 0; tries < 200; ++tries) {
    if (XCheckTypedWindowEvent(s.display, s.helper, PropertyNotify, &ev)) {
      if (ev.xproperty.atom == s.atoms.server_time) {
        s.last_time = ev.xproperty.time;
        return ev.xproperty.time;
      }
      // A notification for another property has already left the queue, so it is passed on here or
      // it would be lost.
      s.Translate(ev);
      continue;
    }
    XSync(s.display, False);
    if (DisplayIsLost(s.display)) break;
  }
  return s.last_time;
}

// A null display means that Open gave up and has already closed the connection, so there is
// nothing to undo. Otherwise server resources are released only while the connection works, and
// the display is closed after that.
State::~State() {
  if (!display) return;
  if (!DisplayIsLost(display)) {
    for (auto& [id, w] : windows) {
      FreeImage(w.image);
      XDestroyWindow(display, w.xid);
    }
    for (auto& [key, c] : cursors) XFreeCursor(display, c);
    if (arrow) XFreeCursor(display, arrow);
    // Gives up the clipboard. The server ignores a request older than the selection's last change,
    // so an owner that took over later is not displaced.
    if (offer) XSetSelectionOwner(display, atoms.clipboard, 0L, last_time);
  } else {
    for (auto& [id, w] : windows) FreeImage(w.image);  // our side of the shared memory
  }
  // On a lost connection this only frees our side: the library sends nothing more.
  XCloseDisplay(display);
  // The address may come back for another connection, which is not lost.
  g_lost_displays.erase(std::remove(g_lost_displays.begin(), g_lost_displays.end(), display),
                        g_lost_displays.end());
  RemoveSignalHandlers();
}

// A null name makes Xlib use the DISPLAY environment variable.
std::unique_ptr<Host> CreateX11Host(std::string& error) { return X11Host::Open(nullptr, error); }

X11Host::X11Host(std::unique_ptr<State> state) : s_(std::move(state)) {}
X11Host::~X11Host() = default;

// Builds a complete State or returns null with the reason in error. The steps depend on each
// other: the visual decides depth, colormap and packer, the packer is needed for the palette
// lookup, and atoms and helper window are needed before the server's time can be asked. Both error
// handlers are process-wide and go in before the connection is made.
std::unique_ptr<X11Host> X11Host::Open(const char* display_name, std::string& error) {
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnIoError);
  Display* display = XOpenDisplay(display_name);
  if (!display) {
    const char* name = display_name ? display_name : std::getenv("DISPLAY");
    error = std::string("cannot open the X display \"") + (name ? name : "") + "\"";
    return nullptr;
  }
  // This handler belongs to one display, so it can be set only after the open succeeds. It is what
  // lets control return to the program after an I/O error.
  XSetIOErrorExitHandler(display, OnIoErrorExit, nullptr);
  auto s = std::make_unique<State>();
  s->display = display;
  s->screen = DefaultScreen(display);
  s->root = RootWindow(display, s->screen);

  XVisualInfo info{};
  Visual* def = DefaultVisual(display, s->screen);
  const int def_depth = DefaultDepth(display, s->screen);
  // The default visual is preferred because it can share the screen's colormap. Any other visual
  // needs a colormap of its own, since a window may only use one made for its visual.
  if (def->c_class == TrueColor && def_depth >= 15) {
    s->visual = def;
    s->depth = def_depth;
    s->colormap = DefaultColormap(display, s->screen);
  } else if (XMatchVisualInfo(display, s->screen, 24, TrueColor, &info)) {
    s->visual = info.visual;
    s->depth = 24;
    s->colormap = XCreateColormap(display, s->root, info.visual, AllocNone);
  } else {
    error = "the X display has no true-colour visual of 15 bits or more";
    XCloseDisplay(display);
    // Cleared so that the State destructor, run by the return below, does not close the display a
    // second time.
    s->display = nullptr;
    return nullptr;
  }
  // Depth and storage size differ: a depth of 24 is commonly kept in 32 bits per pixel, and 15 or
  // 16 in 16. The server's format list decides; 32 stands if it has no entry for our depth.
  int bits = 32;
  int count = 0;
  if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
    for (int i = 0; i < count; ++i)
      if (formats[i].depth == s->depth) bits = formats[i].bits_per_pixel;
    XFree(formats);
  }
  // A packed layout of 24 bits per pixel is turned away here.
  if (bits != 16 && bits != 32) {
    error = "the X display's pixel layout (" + std::to_string(bits) + " bits) is not supported";
    XCloseDisplay(display);
    s->display = nullptr;
    return nullptr;
  }
  s->layout = VisualLayout{static_cast<std::uint32_t>(s->visual->red_mask),
                           static_cast<std::uint32_t>(s->visual->green_mask),
                           static_cast<std::uint32_t>(s->visual->blue_mask), bits};
  s->packer.emplace(s->layout);

  const int width_mm = DisplayWidthMM(display, s->screen);
  s->dpi = ResourceDpi(display);
  // Used when the resource gives nothing: 1920 pixels over 508 mm is 1920 * 25.4 / 508 = 96. A
  // server that reports a width of zero millimetres leaves dpi unset, and Screen copes with that.
  if (s->dpi <= 0 && width_mm > 0) s->dpi = DisplayWidth(display, s->screen) * 25.4 / width_mm;
  s->scale = ScaleFactor(std::getenv("GLINTMARK_OMBREL_SCALE"), s->dpi);
  if (const char* d = std::getenv("GLINTMARK_OMBREL_SCREEN_DEPTH"))
    if (std::strcmp(d, "24") == 0 || std::strcmp(d, "32") == 0) s->screen_format = PixelFormat::Rgb32;

  int major = 0, minor = 0;
  Bool pixmaps = False;
  // Shared pixels reach the server without Xlib in between to swap their bytes, so the server's
  // image byte order must be the same as this machine's.
  s->shm_available = XShmQueryVersion(display, &major, &minor, &pixmaps) &&
                     ImageByteOrder(display) == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
  // An empty value or one beginning with 0 leaves shared memory on; any other value turns it off.
  if (const char* no = std::getenv("GLINTMARK_OMBREL_NO_SHM"); no && *no && *no != '0')
    s->shm_available = false;
  Bool supported = False;
  // With this on, a held key sends repeated presses without a release before each, so a real
  // release can be told from a repeat. Both the call and the supported flag must be true.
  s->detectable_repeat = XkbSetDetectableAutoRepeat(display, True, &supported) && supported;

  Atoms& a = s->atoms;
  struct Name {
    Atom* atom;
    const char* name;
  } names[] = {
      {&a.wm_protocols, "WM_PROTOCOLS"}, {&a.wm_delete_window, "WM_DELETE_WINDOW"},
      {&a.wm_save_yourself, "WM_SAVE_YOURSELF"}, {&a.wm_state, "WM_STATE"},
      {&a.net_wm_ping, "_NET_WM_PING"}, {&a.motif_wm_hints, "_MOTIF_WM_HINTS"},
      {&a.utf8_string, "UTF8_STRING"}, {&a.net_wm_name, "_NET_WM_NAME"},
      {&a.net_wm_icon, "_NET_WM_ICON"}, {&a.net_wm_pid, "_NET_WM_PID"},
      {&a.net_wm_window_type, "_NET_WM_WINDOW_TYPE"},
      {&a.net_wm_window_type_normal, "_NET_WM_WINDOW_TYPE_NORMAL"},
      {&a.net_wm_window_type_dialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
      {&a.net_wm_state, "_NET_WM_STATE"}, {&a.net_wm_state_skip_taskbar, "_NET_WM_STATE_SKIP_TASKBAR"},
      {&a.net_wm_moveresize, "_NET_WM_MOVERESIZE"}, {&a.net_active_window, "_NET_ACTIVE_WINDOW"},
      {&a.net_supporting_wm_check, "_NET_SUPPORTING_WM_CHECK"}, {&a.net_supported, "_NET_SUPPORTED"},
      {&a.platform_class, "_GLINTMARK_OMBREL_CLASS"}, {&a.platform_palette, "_GLINTMARK_OMBREL_PALETTE"},
      {&a.server_time, "_GLINTMARK_OMBREL_TIME"}, {&a.clipboard, "CLIPBOARD"},
      {&a.targets, "TARGETS"}, {&a.timestamp, "TIMESTAMP"}, {&a.multiple, "MULTIPLE"},
      {&a.incr, "INCR"}, {&a.text, "TEXT"}, {&a.compound_text, "COMPOUND_TEXT"},
      {&a.image_png, "image/png"}, {&a.image_bmp, "image/bmp"}, {&a.image_x_bmp, "image/x-bmp"},
      {&a.image_x_ms_bmp, "image/x-ms-bmp"}, {&a.clipboard_property, "_GLINTMARK_OMBREL_CLIP"},
  };
  // False as the last argument creates an atom that no client has named yet, so the private names
  // also work for the first of our programs on the display.
  for (const Name& n : names) *n.atom = XInternAtom(display, n.name, False);

  XSetWindowAttributes attrs{};
  // The helper lies off screen as an InputOnly window, and its property changes are reported to
  // us, which ServerTime relies on.
  attrs.event_mask = PropertyChangeMask;
  s->helper = XCreateWindow(display, s->root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                            CopyFromParent, CWEventMask, &attrs);
  // Keeps a window manager from framing or placing the confinement window when ConfinePointer maps
  // it; its position and size must be exactly the area asked for.
  attrs.override_redirect = True;
  s->confine_window = XCreateWindow(display, s->root, 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                    CopyFromParent, CWOverrideRedirect, &attrs);
  s->arrow = XCreateFontCursor(display, XC_left_ptr);
  s->current_cursor = s->arrow;
  XDefineCursor(display, s->confine_window, s->arrow);
  // Has the server report property changes on the root, where SetSystemPalette publishes the
  // shared palette.
  XSelectInput(display, s->root, PropertyChangeMask);

  // Join the palette the other running programs share, if there is one.
  SystemPalette shared{};
  s->palette = s->ReadPaletteProperty(shared) ? shared : DefaultPalette();
  s->lookup = BuildPaletteLookup(*s->packer, s->palette);
  // The first call sets the clock offset from a fresh server time. Signal handlers follow once
  // nothing can fail any more, so the error returns above have none to remove.
  s->EventTime(ServerTime(*s));
  InstallSignalHandlers();
  return std::unique_ptr<X11Host>(new X11Host(std::move(s)));
}

// Sizes are in platform pixels, the physical size divided by the scale. The resolution is divided
// too, so a 192 dpi screen at scale 2 is reported as 96; the lower bound of 1 covers a resolution
// that could not be found.
ScreenInfo X11Host::Screen() const {
  ScreenInfo info;
  info.width = DisplayWidth(s_->display, s_->screen) / s_->scale;
  info.height = DisplayHeight(s_->display, s_->screen) / s_->scale;
  info.format = s_->screen_format;
  info.dots_per_inch = std::max(1, static_cast<int>(std::lround(s_->dpi / s_->scale)));
  info.scale = s_->scale;
  return info;
}

// Creates the window with its properties and records it under both its id and its X id. It is not
// mapped here: window managers read many of these properties at the first mapping, so they must be
// in place before ShowWindow. Returns 0 on a lost connection.
HostWindowId X11Host::CreateWindow(const WindowDesc& desc) {
  State& s = *s_;
  if (s.lost) return 0;
  WindowRecord w;
  w.id = s.next_id++;
  w.frame = desc.frame;
  // X refuses windows of zero width or height, so an empty frame grows to one pixel: left 10,
  // right 10 becomes 10 to 11.
  if (w.frame.Width() < 1) w.frame.right = w.frame.left + 1;
  if (w.frame.Height() < 1) w.frame.bottom = w.frame.top + 1;
  w.owner = desc.transient_for;
  const int n = s.scale;

  XSetWindowAttributes attrs{};
  // Colormap and border pixel must be given explicitly. Their defaults come from the parent, and
  // creation fails with BadMatch if our visual or depth differs from the root's.
  attrs.colormap = s.colormap;
  attrs.border_pixel = 0;
  attrs.background_pixel = s.packer->Pack(0xC0C0C0);
  // On a resize the server keeps the old contents at the top left instead of discarding them.
  attrs.bit_gravity = NorthWestGravity;
  attrs.cursor = s.current_cursor;
  attrs.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask |
                     PropertyChangeMask;
  w.xid = XCreateWindow(s.display, s.root, w.frame.left * n, w.frame.top * n,
                        static_cast<unsigned>(w.frame.Width() * n),
                        static_cast<unsigned>(w.frame.Height() * n), 0, s.depth, InputOutput,
                        s.visual,
                        CWColormap | CWBorderPixel | CWBackPixel | CWBitGravity | CWCursor |
                            CWEventMask,
                        &attrs);

  // The platform draws caption, borders and menu bar itself.
  const long motif[5] = {2 /* decorations field is set */, 0, 0 /* no decorations */, 0, 0};
  // Xlib takes format 32 data as an array of long even where a long has 64 bits, so arrays for
  // such properties must not be of 32-bit integers.
  XChangeProperty(s.display, w.xid, s.atoms.motif_wm_hints, s.atoms.motif_wm_hints, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(motif), 5);

  XSizeHints* hints = XAllocSizeHints();
  // Claims the position as the user's as well as the program's, since many window managers place a
  // window themselves without that.
  hints->flags = USPosition | PPosition | USSize | PSize;
  hints->x = w.frame.left * n;
  hints->y = w.frame.top * n;
  hints->width = w.frame.Width() * n;
  hints->height = w.frame.Height() * n;
  XSetWMNormalHints(s.display, w.xid, hints);
  XFree(hints);

  XWMHints* wm = XAllocWMHints();
  wm->flags = InputHint | StateHint;
  wm->input = True;
  wm->initial_state = NormalState;
  XSetWMHints(s.display, w.xid, wm);
  XFree(wm);

  XClassHint* class_hint = XAllocClassHint();
  std::string program = "glintmark-ombrel";
  if (std::ifstream comm("/proc/self/comm"); comm) std::getline(comm, program);
  // The hint only borrows these pointers. XSetClassHint sends the text at once and XFree releases
  // just the structure, so the strings need to live no longer than this.
  class_hint->res_name = program.data();
  std::string res_class = "GlintmarkOmbrel";
  class_hint->res_class = res_class.data();
  XSetClassHint(s.display, w.xid, class_hint);
  XFree(class_hint);

  std::vector<Atom> protocols = {s.atoms.wm_delete_window, s.atoms.net_wm_ping};
  // Only windows without an owner take part in session saving, so dialogs are not asked as well.
  if (!desc.transient_for) protocols.push_back(s.atoms.wm_save_yourself);
  XSetWMProtocols(s.display, w.xid, protocols.data(), static_cast<int>(protocols.size()));

  const long pid = static_cast<long>(getpid());
  XChangeProperty(s.display, w.xid, s.atoms.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);

  const Atom type = desc.transient_for ? s.atoms.net_wm_window_type_dialog
                                       : s.atoms.net_wm_window_type_normal;
  XChangeProperty(s.display, w.xid, s.atoms.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  // An owner id that is no longer known leaves the hint out, though the window was still typed as
  // a dialog above.
  if (const WindowRecord* owner = s.Find(desc.transient_for))
    XSetTransientForHint(s.display, w.xid, owner->xid);
  if (desc.popup) {
    const Atom skip = s.atoms.net_wm_state_skip_taskbar;
    XChangeProperty(s.display, w.xid, s.atoms.net_wm_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&skip), 1);
  }
  // Other programs of this platform find our windows by this class and the title.
  XChangeProperty(s.display, w.xid, s.atoms.platform_class, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(desc.class_name.data()),
                  static_cast<int>(desc.class_name.size()));

  // Taken before the record is moved into the map.
  const HostWindowId id = w.id;
  const Window xid = w.xid;
  s.windows.emplace(id, std::move(w));
  s.by_xid[xid] = id;
  SetWindowTitle(id, desc.title);
  return id;
}

// Drops each use of the window in capture, confinement and drag before the record goes, so that no
// id is left pointing at nothing. The record is erased even on a lost connection, where no
// requests are sent.
void X11Host::DestroyWindow(HostWindowId window) {
  State& s = *s_;
  WindowRecord* w = s.Find(window);
  if (!w) return;
  if (s.captured == window) s.captured = 0;
  if (s.confined_to == window) {
    s.confined = false;
    s.confined_to = 0;
  }
  if (s.drag && s.drag->window == window) s.drag.reset();
  if (!s.lost) {
    s.FreeImage(w->image);
    XDestroyWindow(s.display, w->xid);
    // The claims were cleared above, so this gives the grab to whoever still needs it or releases
    // the pointer.
    s.ApplyGrab();
    XFlush(s.display);
  }
  // Must come before the next line, which destroys the record that w points to.
  s.by_xid.erase(w->xid);
  s.windows.erase(window);
}

void X11Host::ShowWindow(HostWindowId window, bool visible) {
  State& s = *s_;
  WindowRecord* w = s.Find(window);
  if (!w || s.lost) return;
  w->visible = visible;
  if (visible) {
    w->minimized = false;
    XMapRaised(s.display, w->xid);
    // The desktop placed the window where the frame says only if it honours the
    // position hints; without a window manager the position is ours anyway.
    XMoveWindow(s.display, w->xid, w->frame.left * s.scale, w->frame.top * s.scale);
  } else {
    // Withdrawing also sends the root a synthetic UnmapNotify, which tells a window manager to let
    // go of the window even if it was iconified and so already unmapped.
    XWithdrawWindow(s.display, w->xid, s.screen);
  }
  XFlush(s.display);
}

// Stores the frame in platform pixels, at least 1 by 1, and sends it scaled: at scale 2 a frame
// from (10, 20) to (110, 70) becomes position (20, 40) and size 200 by 100. The size hints are
// rewritten so that they agree with the new place. The caller checks for a lost connection.
void State::MoveWindowTo(WindowRecord& w, const PixelRect& frame) {
  w.frame = frame;
  if (w.frame.Width() < 1) w.frame.right = w.frame.left + 1;
  if (w.frame.Height() < 1) w.frame.bottom = w.frame.top + 1;
  XMoveResizeWindow(display, w.xid, w.frame.left * scale, w.frame.top * scale,
                    static_cast<unsigned>(w.frame.Width() * scale),
                    static_cast<unsigned>(w.frame.Height() * scale));
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = USPosition | PPosition | USSize | PSize;
  hints->x = w.frame.left * scale;
  hints->y = w.frame.top * scale;
  hints->width = w.frame.Width() * scale;
  hints->height = w.frame.Height() * scale;
  XSetWMNormalHints(display, w.xid, hints);
  XFree(hints);
  XFlush(display);
}

void X11Host::SetWindowFrame(HostWindowId window, const PixelRect& frame) {
  WindowRecord* w = s_->Find(window);
  if (!w || s_->lost) return;
  s_->MoveWindowTo(*w, frame);
}

void X11Host::SetWindowTitle(HostWindowId window, const std::string& title) {
  State& s = *s_;
  WindowRecord* w = s.Find(window);
  if (!w || s.lost) return;
  // WM_NAME is Latin-1, as the platform's text is; _NET_WM_NAME carries the same as UTF-8.
  XChangeProperty(s.display, w->xid, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
  const std::string utf8 = Latin1ToUtf8(title);
  XChangeProperty(s.display, w->xid, s.atoms.net_wm_name, s.atoms.utf8_string, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
  XFlush(s.display);
}

// Raises the window in the stack and also asks for the focus. A window manager is asked through a
// message to the root, which it may decline; without one the focus is set directly.
void X11Host::RaiseWindow(HostWindowId window) {
  State& s = *s_;
  WindowRecord* w = s.Find(window);
  if (!w || s.lost) return;
  XRaiseWindow(s.display, w->xid);
  if (s.WindowManagerRunning()) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w->xid;
    ev.xclient.message_type = s.atoms.net_active_window;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 1;  // a request from an application
    // The time of the latest user event known to us, by which a window manager can judge whether
    // the request is out of date.
    ev.xclient.data.l[1] = static_cast<long>(s.last_time);
    XSendEvent(s.display, s.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  } else if (w->visible) {
    // Focus on a window that is not yet viewable is an error in X; the trap's sync collects it
    // here, and the window is simply left without focus.
    ErrorTrap trap(s.display);
    XSetInputFocus(s.display, w->xid, RevertToParent, CurrentTime);
    trap.Failed();
  }
  XFlush(s.display);
}

void X11Host::SetMinimized(HostWindowId window, bool minimized) {
  State& s = *s_;
  WindowRecord* w = s.Find(window);
  if (!w || s.lost) return;
  w->minimized = minimized;
  if (minimized)
    XIconifyWindow(s.display, w->xid, s.screen);
  else
    XMapRaised(s.display, w->xid);
  XFlush(s.display);
}

// Does nothing when the size is outside 1 to 1024 or either array is shorter than width times
// height; longer arrays are accepted and the excess ignored.
void X11Host::SetWindowIcon(HostWindowId window, int width, int height,
                            const std::vector<std::uint32_t>& rgb,
                            const std::vector<std::uint8_t>& opaque) {
  State& s = *s_;
  WindowRecord* w = s.Find(window);
  const std::size_t count = static_cast<std::size_t>(std::max(0, width)) * std::max(0, height);
  if (!w || s.lost || width <= 0 || height <= 0 || width > 1024 || height > 1024 ||
      rgb.size() < count || opaque.size() < count)
    return;
  // _NET_WM_ICON: width, height, then ARGB pixels, each in a long.
  std::vector<long> data;
  data.reserve(count + 2);
  data.push_back(width);
  data.push_back(height);
  // Transparency is all or nothing: an opaque 0xFF0000 becomes 0xFFFF0000, and a transparent one
  // 0x00FF0000.
  for (std::size_t i = 0; i < count; ++i)
    data.push_back(static_cast<long>((opaque[i] ? 0xFF000000u : 0u) | (rgb[i] & 0xFFFFFF)));
  XChangeProperty(s.display, w->xid, s.atoms.net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
  XFlush(s.display);
}

// Reads the shared palette from the root window. The length is asked in 32-bit units, 256 * 3 / 4
// = 192 of them for 768 bytes. Unless exactly 768 items of 8 bits are found the result is false
// and p is left untouched.
bool State::ReadPaletteProperty(SystemPalette& p) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool ok = false;
  if (XGetWindowProperty(display, root, atoms.platform_palette, 0, 256 * 3 / 4, False,
                         AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
      data) {
    if (format == 8 && items == 256 * 3) {
      for (int i = 0; i < 256; ++i) p[i] = PaletteColor{data[3 * i], data[3 * i + 1], data[3 * i + 2]};
      ok = true;
    }
    XFree(data);
  }
  return ok;
}

// The lookup is derived from the palette, and the redraw comes last so that it finds both already
// new.
void State::AdoptPalette(const SystemPalette& p) {
  palette = p;
  lookup = BuildPaletteLookup(*packer, palette);
  RedrawIndexed();
}

// Takes the palette over locally even if the connection is lost, then publishes it on the root.
// Writing the property notifies the clients that watch the root even if the bytes are the same, so
// the present contents are compared first.
void X11Host::SetSystemPalette(const SystemPalette& palette) {
  State& s = *s_;
  const bool changed = std::memcmp(&palette, &s.palette, sizeof palette) != 0;
  if (changed) s.AdoptPalette(palette);
  if (s.lost) return;
  // Share it with the other programs of this platform, unless it is already what they see.
  SystemPalette shared{};
  if (!s.ReadPaletteProperty(shared) || std::memcmp(&shared, &palette, sizeof palette) != 0) {
    unsigned char bytes[256 * 3];
    for (int i = 0; i < 256; ++i) {
      // Red, green and blue in a row, as ReadPaletteProperty expects them: entry 2 fills bytes 6
      // to 8.
      bytes[3 * i] = palette[i].red;
      bytes[3 * i + 1] = palette[i].green;
      bytes[3 * i + 2] = palette[i].blue;
    }
    XChangeProperty(s.display, s.root, s.atoms.platform_palette, XA_INTEGER, 8, PropModeReplace,
                    bytes, sizeof bytes);
  }
  XFlush(s.display);
}

// Answers from our own copy without asking the server, so it also works after the connection is
// lost.
bool X11Host::ReadSystemPalette(SystemPalette& palette) {
  palette = s_->palette;
  return true;
}

std::uint32_t X11Host::NowMs() { return s_->Now(); }

// Shows the given cursor on our windows, or the arrow if it is null, has a side outside 1 to 256
// or has masks that are too short. Cursors are built once and cached by their contents, so a
// program that keeps switching between a few shapes costs the server little.
void X11Host::SetCursor(const CursorImage* cursor) {
  State& s = *s_;
  if (s.lost) return;
  Cursor c = s.arrow;
  if (cursor && cursor->width > 0 && cursor->height > 0 && cursor->width <= 256 &&
      cursor->height <= 256) {
    const std::size_t count = static_cast<std::size_t>(cursor->width) * cursor->height;
    if (cursor->and_mask.size() >= count && cursor->xor_mask.size() >= count) {
      // Reads four ints in one go beginning at width, so the key depends on the order of fields in
      // CursorImage. The sizes in it also fix where one mask ends and the other begins.
      std::string key(reinterpret_cast<const char*>(&cursor->width), sizeof(int) * 4);
      key.append(cursor->and_mask.begin(), cursor->and_mask.begin() + static_cast<long>(count));
      key.append(cursor->xor_mask.begin(), cursor->xor_mask.begin() + static_cast<long>(count));
      auto it = s.cursors.find(key);
      if (it == s.cursors.end()) {
        // AND 0 XOR 0 black, AND 0 XOR 1 white, AND 1 XOR 0 transparent; the inverting
        // pixels (AND 1 XOR 1) are shown black, which keeps outlines visible on light ground.
        const int n = s.scale;
        const int w = cursor->width * n, h = cursor->height * n;
        const int row = (w + 7) / 8;
        std::vector<char> source(static_cast<std::size_t>(row) * h), mask(source.size());
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            // Each source pixel covers n by n bits, stored lowest bit first in rows padded to
            // whole bytes. For a 32 wide cursor at n = 2, a row has 8 bytes; x = 13, y = 3 reads
            // pixel 1 * 32 + 6 = 38 and sets bit 5 of byte 25.
            const std::size_t i = static_cast<std::size_t>(y / n) * cursor->width + x / n;
            const bool shown = cursor->and_mask[i] == 0 || cursor->xor_mask[i] != 0;
            const bool white = cursor->and_mask[i] == 0 && cursor->xor_mask[i] != 0;
            const std::size_t byte = static_cast<std::size_t>(y) * row + x / 8;
            if (shown) mask[byte] = static_cast<char>(mask[byte] | (1 << (x % 8)));
            if (white) source[byte] = static_cast<char>(source[byte] | (1 << (x % 8)));
          }
        Pixmap src = XCreateBitmapFromData(s.display, s.root, source.data(), static_cast<unsigned>(w),
                                           static_cast<unsigned>(h));
        Pixmap msk = XCreateBitmapFromData(s.display, s.root, mask.data(), static_cast<unsigned>(w),
                                           static_cast<unsigned>(h));
        XColor fg{}, bg{};
        fg.red = fg.green = fg.blue = 0xFFFF;
        fg.flags = bg.flags = DoRed | DoGreen | DoBlue;
        // A hot spot outside the bitmap is an error in X, so it is clamped first: 40 in a 32 wide
        // cursor at n = 2 becomes 31 * 2 = 62.
        Cursor made = XCreatePixmapCursor(s.display, src, msk, &fg, &bg,
                                          static_cast<unsigned>(std::clamp(cursor->hot_x, 0, cursor->width - 1) * n),
                                          static_cast<unsigned>(std::clamp(cursor->hot_y, 0, cursor->height - 1) * n));
        XFreePixmap(s.display, src);
        XFreePixmap(s.display, msk);
        if (s.cursors.size() >= 64) {  // a bounded cache: drop the lot and start again
          // The cursor now shown is spared although its entry goes too; the end of this method
          // frees it after another has taken its place.
          for (auto& [k, old] : s.cursors)
            if (old != s.current_cursor) XFreeCursor(s.display, old);
          s.cursors.clear();
        }
        it = s.cursors.emplace(std::move(key), made).first;
      }
      c = it->second;
    }
  }
  if (c == s.current_cursor) return;
  const Cursor previous = s.current_cursor;
  s.current_cursor = c;
  for (auto& [id, w] : s.windows) XDefineCursor(s.display, w.xid, c);
  XDefineCursor(s.display, s.confine_window, c);
  // An active grab shows its own cursor whatever the windows define, so it has to be told
  // separately.
  if (s.captured || s.confined) XChangeActivePointerGrab(s.display, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, c, CurrentTime);
  // A cursor dropped from the cache while it was shown is freed once it is replaced.
  bool cached = previous == s.arrow;
  for (auto& [k, v] : s.cursors) cached = cached || v == previous;
  if (!cached) XFreeCursor(s.display, previous);
  // Shown at once: busy cursors change while the program is not waiting for events.
  XSync(s.display, False);
}

void X11Host::WarpPointer(int x, int y) {
  State& s = *s_;
  if (s.lost) return;
  // Aims at the middle of the scaled pixel: x = 10 at scale 3 covers 30 to 32 and gives 31.
  // PointerPosition then maps back to the same pixel despite rounding.
  XWarpPointer(s.display, 0L, s.root, 0, 0, 0, 0, x * s.scale + s.scale / 2, y * s.scale + s.scale / 2);
  XFlush(s.display);
}

// Works out the single pointer grab from captured, confined and confined_to, so whoever changes
// one of them calls this afterwards. A capturing window holds the grab in preference to the
// confining one, and both can be in force together, one as holder and the other as limit. With
// neither, the pointer is released.
void State::ApplyGrab() {
  if (lost) return;
  const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  HostWindowId grabber = captured ? captured : (confined ? confined_to : 0);
  const WindowRecord* w = Find(grabber);
  if (!w && !confined) {
    XUnmapWindow(display, confine_window);
    XUngrabPointer(display, CurrentTime);
    XFlush(display);
    return;
  }
  // Confinement without a window of ours to hold the grab: the area's own window holds it,
  // and pointer events over our windows still reach them.
  const Window holder = w ? w->xid : confine_window;
  ErrorTrap trap(display);
  // The True reports events over our own windows to those windows as usual. A window to confine to
  // must be viewable or the grab is refused, which is why ConfinePointer maps it first.
  XGrabPointer(display, holder, True, mask, GrabModeAsync, GrabModeAsync,
               confined ? confine_window : 0L, current_cursor, CurrentTime);
  // Comes after the new grab has replaced the old one: unmapping a window that a grab confines to
  // ends that grab.
  if (!confined) XUnmapWindow(display, confine_window);
  trap.Failed();
}

// Keeps the pointer inside area, or sets it free if area is null or empty. An unknown window falls
// back to the one that has the capture, and if there is none ApplyGrab lets the confinement window
// hold the grab.
void X11Host::ConfinePointer(HostWindowId window, const PixelRect* area) {
  State& s = *s_;
  if (s.lost) return;
  if (area && !area->Empty()) {
    const int n = s.scale;
    s.confined = true;
    s.confined_to = s.Find(window) ? window : s.captured;
    XMoveResizeWindow(s.display, s.confine_window, area->left * n, area->top * n,
                      static_cast<unsigned>(area->Width() * n), static_cast<unsigned>(area->Height() * n));
    XMapWindow(s.display, s.confine_window);
    // Put below the other windows so that it does not take their clicks; confinement needs its
    // outline, not its place in the stack.
    XLowerWindow(s.display, s.confine_window);
  } else {
    s.confined = false;
    s.confined_to = 0;
  }
  s.ApplyGrab();
  if (!s.confined) XUnmapWindow(s.display, s.confine_window);
  XFlush(s.display);
}

// Capturing for an unknown window is ignored. A release counts only from the window that has the
// capture, so a late one cannot take it from its successor; window 0 releases it whoever has it.
void X11Host::CapturePointer(HostWindowId window, bool capture) {
  State& s = *s_;
  if (capture) {
    if (!s.Find(window)) return;
    s.captured = window;
  } else if (s.captured == window || window == 0) {
    s.captured = 0;
  } else {
    return;
  }
  s.ApplyGrab();
}

// Gives 0, 0 when the connection is lost or the pointer is on another screen of the display.
void X11Host::PointerPosition(int& x, int& y) {
  State& s = *s_;
  x = y = 0;
  if (s.lost) return;
  Window root_return = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (XQueryPointer(s.display, s.root, &root_return, &child, &rx, &ry, &wx, &wy, &mask)) {
    x = s.ToPlatform(rx);
    y = s.ToPlatform(ry);
  }
}

// Copies a part of the screen, in platform pixels, into out, which is resized to the whole area.
// Parts beyond the screen are not written by the copy, and an area wholly outside succeeds without
// reading anything. False means a lost connection, an empty or oversized area, a failed read or an
// unsupported pixel layout.
bool X11Host::ReadScreen(const PixelRect& area, Surface& out) {
  State& s = *s_;
  if (s.lost || area.Empty() || area.Width() > 16384 || area.Height() > 16384) return false;
  out.Reset(area.Width(), area.Height(), s.screen_format);
  const int n = s.scale;
  const PixelRect screen{0, 0, DisplayWidth(s.display, s.screen) / n, DisplayHeight(s.display, s.screen) / n};
  // Asking for root pixels beyond the screen would fail the entire request, so the area is cut to
  // the screen first.
  const PixelRect part = Intersect(area, screen);
  if (part.Empty()) return true;
  ErrorTrap trap(s.display);
  XImage* image = XGetImage(s.display, s.root, part.left * n, part.top * n,
                            static_cast<unsigned>(part.Width() * n),
                            static_cast<unsigned>(part.Height() * n), AllPlanes, ZPixmap);
  if (trap.Failed() || !image) {
    if (image) XDestroyImage(image);
    return false;
  }
  const bool usable = image->bits_per_pixel == 16 || image->bits_per_pixel == 32;
  if (usable) {
    // The root's own layout, which may differ from the visual our windows use.
    const PixelPacker packer(VisualLayout{static_cast<std::uint32_t>(image->red_mask),
                                          static_cast<std::uint32_t>(image->green_mask),
                                          static_cast<std::uint32_t>(image->blue_mask),
                                          image->bits_per_pixel});
    Surface block(part.Width(), part.Height(), s.screen_format);
    ReduceScreen(reinterpret_cast<const std::uint8_t*>(image->data), image->bytes_per_line,
                 image->width, image->height, packer, n, s.palette, block);
    const int bpp = BytesPerPixel(s.screen_format);
    // Shifts the clipped block to its place in out: with area.left at -5 and part.left at 0, each
    // row starts 5 pixels in, which is 20 bytes at 4 bytes per pixel.
    for (int y = 0; y < block.Height(); ++y)
      std::memcpy(out.Row(y + part.top - area.top) + (part.left - area.left) * bpp, block.Row(y),
                  static_cast<std::size_t>(block.Width()) * bpp);
  }
  XDestroyImage(image);
  return usable;
}

void X11Host::Beep() {
  if (s_->lost) return;
  // Zero stands for the keyboard's base volume, not for silence.
  XBell(s_->display, 0);
  XFlush(s_->display);
}

// Starts a move or resize by the frame part that was pressed, with x and y as the pointer's place
// on the screen in platform pixels. It returns false, with nothing started, for an unknown window,
// a hit code that is no frame part, or a refused grab request.
bool X11Host::BeginMoveResize(HostWindowId window, int hit_code, int x, int y) {
  State& s = *s_;
  WindowRecord* w = s.Find(window);
  const int direction = MoveResizeDirection(hit_code);
  if (!w || s.lost || direction < 0) return false;
  s.captured = 0;
  s.confined = false;
  // Our own grab has to go first, or the window manager could not grab the pointer for its drag.
  XUngrabPointer(s.display, CurrentTime);
  if (s.WindowManagerSupports(s.atoms.net_wm_moveresize)) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w->xid;
    ev.xclient.message_type = s.atoms.net_wm_moveresize;
    ev.xclient.format = 32;
    // The protocol wants the root position in physical pixels, the direction, the button held, and
    // 1 for a request from an application.
    ev.xclient.data.l[0] = x * s.scale;
    ev.xclient.data.l[1] = y * s.scale;
    ev.xclient.data.l[2] = direction;
    ev.xclient.data.l[3] = Button1;
    ev.xclient.data.l[4] = 1;
    XSendEvent(s.display, s.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XFlush(s.display);
    return true;
  }
  // No window manager: the host follows the pointer itself until the button is released.
  ErrorTrap trap(s.display);
  // With False for owner events, motion and release are reported to this window wherever the
  // pointer goes, so the drag cannot miss its end over another window.
  XGrabPointer(s.display, w->xid, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
               GrabModeAsync, 0L, s.current_cursor, CurrentTime);
  if (trap.Failed()) return false;
  s.drag = HostDrag{window, direction, x, y, w->frame};
  return true;
}

namespace {

// Reads at most 1024 units of 32 bits, so text beyond 4096 bytes is cut off. Type 0 means the
// property does not exist. A property that exists but is empty still gives true, since Xlib
// returns a buffer with a closing zero even then; out is unchanged when the result is false.
bool ReadStringProperty(Display* d, Window w, Atom property, std::string& out) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, 1024, False, AnyPropertyType, &type, &format, &items,
                         &after, &data) != Success)
    return false;
  if (!data) return false;
  const bool ok = format == 8 && type != 0L;
  if (ok) out.assign(reinterpret_cast<const char*>(data), items);
  XFree(data);
  return ok;
}

}  // namespace

// Returns the topmost window of another program whose class and title match without regard to
// case, or 0. An empty class name or title matches anything.
ForeignWindowId X11Host::FindForeignWindow(const std::string& class_name, const std::string& title) {
  State& s = *s_;
  if (s.lost) return 0;
  ErrorTrap trap(s.display);  // windows may vanish while we look
  // Our windows are children of the root, or one level down when a window manager frames
  // them. Children are listed bottom first; the topmost match wins.
  std::function<ForeignWindowId(Window, int)> search = [&](Window parent, int depth) -> ForeignWindowId {
    Window root_return = 0, parent_return = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(s.display, parent, &root_return, &parent_return, &children, &count)) return 0;
    ForeignWindowId found = 0;
    for (unsigned i = count; i-- > 0 && !found;) {
      const Window c = children[i];
      std::string cls;
      if (ReadStringProperty(s.display, c, s.atoms.platform_class, cls)) {
        // Our own windows carry the class property too and must not be found.
        if (s.by_xid.count(c)) continue;
        std::string name;
        ReadStringProperty(s.display, c, XA_WM_NAME, name);
        if ((class_name.empty() || SameText(cls, class_name)) && (title.empty() || SameText(name, title)))
          found = static_cast<ForeignWindowId>(c);
      } else if (depth < 2) {
        // No class property, so this may be a frame with one of our windows inside. Counting from
        // 0 at the root, the search looks up to three levels below it. A window that has the
        // property is not searched further.
        found = search(c, depth + 1);
      }
    }
    if (children) XFree(children);
    return found;
  };
  const ForeignWindowId found = search(s.root, 0);
  trap.Failed();
  return found;
}

// The id may have gone stale since it was found, so the class property is read again: it shows
// that the window still exists and belongs to this platform. True means that the requests caused
// no X error, not that a window manager did as asked.
bool X11Host::RaiseForeignWindow(ForeignWindowId window) {
  State& s = *s_;
  if (s.lost || window == 0) return false;
  ErrorTrap trap(s.display);
  std::string cls;
  const Window xid = window;
  if (!ReadStringProperty(s.display, xid, s.atoms.platform_class, cls) || trap.Failed()) return false;
  XMapRaised(s.display, xid);
  if (s.WindowManagerRunning()) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = xid;
    ev.xclient.message_type = s.atoms.net_active_window;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 2;  // on the user's behalf, as a pager or task bar asks
    ev.xclient.data.l[1] = static_cast<long>(s.last_time);
    XSendEvent(s.display, s.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  } else {
    XSetInputFocus(s.display, xid, RevertToParent, CurrentTime);
  }
  return !trap.Failed();
}

// Gives 0 for an id that is not known.
unsigned long X11Host::NativeWindow(HostWindowId window) const {
  const WindowRecord* w = s_->Find(window);
  return w ? w->xid : 0;
}

bool X11Host::UsesSharedMemory() const { return s_->shm_available; }

bool X11Host::WindowManagerRunning() { return s_->WindowManagerRunning(); }

// Zero and negative times become 1 ms.
void X11Host::SetClipboardTimeout(int ms) { s_->clipboard_timeout_ms = std::max(1, ms); }

}  // namespace platform::host::x11
