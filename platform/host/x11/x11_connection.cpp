// The connection to the X server: opening it and choosing the visual, errors that are
// expected, a connection that breaks, the server's clock.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/host/x11/scale_factor.h"
#include "platform/host/x11/x11_state.h"

namespace platform::host::x11 {
namespace {

// Errors of requests on windows that vanished under us, by connection: serials count per
// connection, so one connection's error says nothing of another's requests; see ErrorTrap.
std::mutex g_error_mutex;
// Holds just the latest failing serial of each connection, which is enough because serials rise:
// ErrorTrap::Failed asks only whether something failed at or after its own first request.
std::map<Display*, unsigned long> g_last_error_serial;
// A display stays listed from the break until ~State takes it out, so DisplayIsLost keeps
// answering true for the whole teardown.
std::vector<Display*> g_lost_displays;

// The address may come back for another connection, whose serials start afresh.
void ForgetErrors(Display* display) {
  const std::lock_guard<std::mutex> lock(g_error_mutex);
  g_last_error_serial.erase(display);
}

// Replaces Xlib's default handler, which would print the error and end the program. Xlib ignores
// the return value, and code that cares about a failure learns of it through an ErrorTrap.
int OnXError(Display* display, XErrorEvent* error) {
  const std::lock_guard<std::mutex> lock(g_error_mutex);
  g_last_error_serial[display] = error->serial;
  return 0;
}

// The connection broke: remember it and return, so the program can end through its own
// message loop instead of being ended by the library.
int OnIoError(Display* display) {
  g_lost_displays.push_back(display);
  return 0;
}
void OnIoErrorExit(Display* display, void* /*data*/) {
  // Xlib calls this after OnIoError has returned, so the display is normally listed already; the
  // search keeps it from being entered twice.
  if (std::find(g_lost_displays.begin(), g_lost_displays.end(), display) == g_lost_displays.end())
    g_lost_displays.push_back(display);
}

// The colours of the system palette before any program sets it: the 20 static colours at
// both ends, black between.
SystemPalette DefaultPalette() {
  // Value-initialised to zero, which gives the black of entries 10 to 245 that the loop below does
  // not touch.
  SystemPalette p{};
  const PaletteColor low[10] = {{0, 0, 0},       {128, 0, 0},    {0, 128, 0},   {128, 128, 0},
                                {0, 0, 128},     {128, 0, 128},  {0, 128, 128}, {192, 192, 192},
                                {192, 220, 192}, {166, 202, 240}};
  const PaletteColor high[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                 {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                 {0, 255, 255},   {255, 255, 255}};
  for (int i = 0; i < 10; ++i) {
    p[i] = low[i];
    // The high colours fill the last ten of the 256 entries: i = 0 goes to 246 and i = 9 to 255.
    p[246 + i] = high[i];
  }
  return p;
}

// Returns 0 when the server has no resource string, when it has no Xft.dpi entry, or when no
// number follows; Open then falls back on the physical screen size. The string belongs to Xlib and
// is not freed.
double ResourceDpi(Display* display) {
  const char* resources = XResourceManagerString(display);
  if (!resources) return 0;
  const char* p = std::strstr(resources, "Xft.dpi:");
  if (!p) return 0;
  // Skips the eight characters of "Xft.dpi:"; atof passes over the blanks that follow and stops at
  // the end of the line.
  return std::atof(p + 8);
}

}  // namespace

bool DisplayIsLost(Display* display) {
  return std::find(g_lost_displays.begin(), g_lost_displays.end(), display) !=
         g_lost_displays.end();
}

// NextRequest is the serial the next request will get, so the trap covers what is sent after its
// construction and ignores errors of earlier requests.
ErrorTrap::ErrorTrap(Display* d) : display(d), first_serial(NextRequest(d)) {}
ErrorTrap::~ErrorTrap() = default;
// With first_serial 120, a recorded error at 123 gives true and one at 119 gives false. The
// destructor checks nothing, so callers that merely want late errors collected call this and drop
// the result.
bool ErrorTrap::Failed() {
  // The server reports errors asynchronously; the round trip brings in those of all requests sent
  // so far. It must come before the lock, because OnXError runs inside it and takes the same
  // mutex.
  XSync(display, False);
  const std::lock_guard<std::mutex> lock(g_error_mutex);
  const auto seen = g_last_error_serial.find(display);
  return seen != g_last_error_serial.end() && seen->second >= first_serial;
}

std::uint32_t State::EventTime(Time t) {
  // Zero is CurrentTime, not a real server time: last_time and the offset must not be touched by
  // it.
  if (t == 0) return Now();
  last_time = t;
  const auto x = static_cast<std::uint32_t>(t);
  const std::uint32_t now = Now();
  // The server's clock, moved onto ours: set from a fresh server time at start, and pulled
  // back whenever an event would seem to come from the future (the clocks drift apart).
  if (!time_offset_set || static_cast<std::int32_t>(x + time_offset - now) > 0) {
    // Unsigned arithmetic, so a wrap of either 32-bit clock does no harm. If x = 1000 arrives at
    // now = 5000, the offset is 4000; x = 1600 at now = 5500 would then map to 5600, 100 ms ahead,
    // so the offset drops to 3900 and the result is 5500.
    time_offset = now - x;
    time_offset_set = true;
  }
  return x + time_offset;
}

// Needs the helper window, which must have PropertyChangeMask selected, and the server_time atom.
// If no report comes, the last time seen is returned, so the result may be old.
Time ServerTime(State& s) {
  // Touching a property of our own window makes the server report its time.
  const unsigned char nothing = 0;
  // Appending zero bytes leaves the property's contents as they are, yet still causes a
  // PropertyNotify with the server's time.
  XChangeProperty(s.display, s.helper, s.atoms.server_time, XA_STRING, 8, PropModeAppend, &nothing,
                  0);
  XEvent ev;
  for (int tries = 0; tries < 200; ++tries) {
    // Takes only property events of the helper window out of the queue; everything else stays
    // there in order for WaitEvent.
    if (XCheckTypedWindowEvent(s.display, s.helper, PropertyNotify, &ev)) {
      if (ev.xproperty.atom == s.atoms.server_time) {
        s.last_time = ev.xproperty.time;
        return ev.xproperty.time;
      }
      // Another property of the helper changed. The event has already left the queue, so it is
      // handled here or it would be lost.
      s.Translate(ev);
      continue;
    }
    // Sends the request and waits for the server to work through it, so the report should be
    // queued by the next turn. The limit on tries keeps a missing report from hanging the program.
    XSync(s.display, False);
    if (DisplayIsLost(s.display)) break;
  }
  return s.last_time;
}

State::~State() {
  // Open sets display to null on the failures where it has closed the connection itself; closing
  // it again here would use freed memory.
  if (!display) return;
  if (!DisplayIsLost(display)) {
    ReleaseSharedPalette();
    for (auto& [id, w] : windows) {
      FreeImage(w.image);
      XDestroyWindow(display, w.xid);
    }
    for (auto& [key, c] : cursors) XFreeCursor(display, c);
    if (arrow) XFreeCursor(display, arrow);
    // Gives up the clipboard with last_time rather than CurrentTime: the server ignores the
    // request if another program has become the owner since then.
    if (offer) XSetSelectionOwner(display, atoms.clipboard, 0L, last_time);
  } else {
    for (auto& [id, w] : windows) FreeImage(w.image);  // our side of the shared memory
  }
  CloseSessionManager();
  // On a lost connection this only frees our side: the library sends nothing more.
  XCloseDisplay(display);
  // Comes after XCloseDisplay because closing can still deliver errors, and OnXError would enter
  // the address again.
  ForgetErrors(display);
  // The address may come back for another connection, which is not lost.
  g_lost_displays.erase(std::remove(g_lost_displays.begin(), g_lost_displays.end(), display),
                        g_lost_displays.end());
  RemoveSignalHandlers();
}

X11Host::X11Host(std::unique_ptr<State> state) : s_(std::move(state)) {}
X11Host::~X11Host() = default;

// Returns null with error filled in when there is no connection, no usable visual or no supported
// pixel layout. The setup order matters: atoms and the helper window must exist before the palette
// and the server's time are read.
std::unique_ptr<X11Host> X11Host::Open(const char* display_name, std::string& error) {
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnIoError);
  Display* display = XOpenDisplay(display_name);
  if (!display) {
    // A null display_name makes XOpenDisplay use DISPLAY, so the message names that one; it may be
    // unset as well.
    const char* name = display_name ? display_name : std::getenv("DISPLAY");
    error = std::string("cannot open the X display \"") + (name ? name : "") + "\"";
    return nullptr;
  }
  // Without this, Xlib's default exit handler would end the process as soon as OnIoError returned.
  XSetIOErrorExitHandler(display, OnIoErrorExit, nullptr);
  auto s = std::make_unique<State>();
  s->display = display;
  s->screen = DefaultScreen(display);
  s->root = RootWindow(display, s->screen);

  XVisualInfo info{};
  Visual* def = DefaultVisual(display, s->screen);
  const int def_depth = DefaultDepth(display, s->screen);
  // The default visual is preferred because the default colormap goes with it. Otherwise a 24-bit
  // TrueColor visual is looked for, which needs a colormap of its own since a window's colormap
  // must match its visual.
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
    ForgetErrors(display);
    // The connection is already closed; ~State must not close it again when s goes out of scope.
    s->display = nullptr;
    return nullptr;
  }
  // The storage size of a pixel, not its depth: depth 24 is commonly stored in 32 bits. The
  // server's format list gives the real value, and 32 stands if the depth is not listed. Packed
  // 24-bit pixels are turned down below.
  int bits = 32;
  int count = 0;
  if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
    for (int i = 0; i < count; ++i)
      if (formats[i].depth == s->depth) bits = formats[i].bits_per_pixel;
    XFree(formats);
  }
  if (bits != 16 && bits != 32) {
    error = "the X display's pixel layout (" + std::to_string(bits) + " bits) is not supported";
    XCloseDisplay(display);
    ForgetErrors(display);
    s->display = nullptr;
    return nullptr;
  }
  s->layout = VisualLayout{static_cast<std::uint32_t>(s->visual->red_mask),
                           static_cast<std::uint32_t>(s->visual->green_mask),
                           static_cast<std::uint32_t>(s->visual->blue_mask), bits};
  // Built from the layout, so it has to follow it; the palette lookup further down uses it.
  s->packer.emplace(s->layout);

  const int width_mm = DisplayWidthMM(display, s->screen);
  s->dpi = ResourceDpi(display);
  // Used only without an Xft.dpi resource: 1920 pixels across 508 mm give 1920 * 25.4 / 508 = 96.
  // Servers may report a width of 0 mm, hence the check before dividing.
  if (s->dpi <= 0 && width_mm > 0) s->dpi = DisplayWidth(display, s->screen) * 25.4 / width_mm;
  s->scale = ScaleFactor(std::getenv("GLINTMARK_OMBREL_SCALE"), s->dpi);
  if (const char* d = std::getenv("GLINTMARK_OMBREL_SCREEN_DEPTH"))
    if (std::strcmp(d, "24") == 0 || std::strcmp(d, "32") == 0)
      s->screen_format = PixelFormat::Rgb32;

  int major = 0, minor = 0;
  Bool pixmaps = False;
  // Shared images are read by the server straight from memory, with no byte swapping by Xlib on
  // the way, so the server's byte order must be the same as ours.
  s->shm_available =
      XShmQueryVersion(display, &major, &minor, &pixmaps) &&
      ImageByteOrder(display) == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
  // An unset or empty variable, or a value starting with 0, leaves shared memory as detected; any
  // other value turns it off.
  if (const char* no = std::getenv("GLINTMARK_OMBREL_NO_SHM"); no && *no && *no != '0')
    s->shm_available = false;
  Bool supported = False;
  // When this is false, Translate recognises a repeat itself, by peeking for a press right after a
  // release.
  s->detectable_repeat = XkbSetDetectableAutoRepeat(display, True, &supported) && supported;

  Atoms& a = s->atoms;
  // Each row ties a field to its name, so the order of rows is free and a new atom needs just one
  // more row; kCount follows from the table.
  struct Name {
    Atom* atom;
    const char* name;
  } names[] = {
      {&a.wm_protocols, "WM_PROTOCOLS"},
      {&a.wm_delete_window, "WM_DELETE_WINDOW"},
      {&a.wm_save_yourself, "WM_SAVE_YOURSELF"},
      {&a.wm_state, "WM_STATE"},
      {&a.net_wm_ping, "_NET_WM_PING"},
      {&a.motif_wm_hints, "_MOTIF_WM_HINTS"},
      {&a.utf8_string, "UTF8_STRING"},
      {&a.net_wm_name, "_NET_WM_NAME"},
      {&a.net_wm_icon, "_NET_WM_ICON"},
      {&a.net_wm_pid, "_NET_WM_PID"},
      {&a.net_wm_window_type, "_NET_WM_WINDOW_TYPE"},
      {&a.net_wm_window_type_normal, "_NET_WM_WINDOW_TYPE_NORMAL"},
      {&a.net_wm_window_type_dialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
      {&a.net_wm_state, "_NET_WM_STATE"},
      {&a.net_wm_state_skip_taskbar, "_NET_WM_STATE_SKIP_TASKBAR"},
      {&a.net_wm_moveresize, "_NET_WM_MOVERESIZE"},
      {&a.net_active_window, "_NET_ACTIVE_WINDOW"},
      {&a.net_supporting_wm_check, "_NET_SUPPORTING_WM_CHECK"},
      {&a.net_supported, "_NET_SUPPORTED"},
      {&a.platform_class, "_GLINTMARK_OMBREL_CLASS"},
      {&a.platform_message, "_GLINTMARK_OMBREL_MESSAGE"},
      {&a.platform_palette, "_GLINTMARK_OMBREL_PALETTE"},
      {&a.platform_palette_notice, "_GLINTMARK_OMBREL_PALETTE_NOTICE"},
      {&a.server_time, "_GLINTMARK_OMBREL_TIME"},
      {&a.clipboard, "CLIPBOARD"},
      {&a.targets, "TARGETS"},
      {&a.timestamp, "TIMESTAMP"},
      {&a.multiple, "MULTIPLE"},
      {&a.incr, "INCR"},
      {&a.text, "TEXT"},
      {&a.compound_text, "COMPOUND_TEXT"},
      {&a.image_png, "image/png"},
      {&a.image_bmp, "image/bmp"},
      {&a.image_x_bmp, "image/x-bmp"},
      {&a.image_x_ms_bmp, "image/x-ms-bmp"},
      {&a.clipboard_property, "_GLINTMARK_OMBREL_CLIP"},
      {&a.net_wm_window_type_utility, "_NET_WM_WINDOW_TYPE_UTILITY"},
      {&a.net_wm_state_maximized_vert, "_NET_WM_STATE_MAXIMIZED_VERT"},
      {&a.net_wm_state_maximized_horz, "_NET_WM_STATE_MAXIMIZED_HORZ"},
      {&a.xdnd_aware, "XdndAware"},
      {&a.xdnd_enter, "XdndEnter"},
      {&a.xdnd_position, "XdndPosition"},
      {&a.xdnd_status, "XdndStatus"},
      {&a.xdnd_leave, "XdndLeave"},
      {&a.xdnd_drop, "XdndDrop"},
      {&a.xdnd_finished, "XdndFinished"},
      {&a.xdnd_selection, "XdndSelection"},
      {&a.xdnd_type_list, "XdndTypeList"},
      {&a.xdnd_action_copy, "XdndActionCopy"},
      {&a.text_uri_list, "text/uri-list"},
      {&a.xdnd_property, "_GLINTMARK_OMBREL_DROP"},
      {&a.handed_files, "_GLINTMARK_OMBREL_FILES"},
  };
  // One request for all of them: a round trip each would hold back every start.
  constexpr std::size_t kCount = std::size(names);
  char* wanted[kCount];
  Atom found[kCount] = {};
  for (std::size_t i = 0; i < kCount; ++i) wanted[i] = const_cast<char*>(names[i].name);
  // False asks the server to create names it does not know yet, so an atom no other program has
  // used still gets a value.
  XInternAtoms(display, wanted, static_cast<int>(kCount), False, found);
  for (std::size_t i = 0; i < kCount; ++i) *names[i].atom = found[i];

  XSetWindowAttributes attrs{};
  attrs.event_mask = PropertyChangeMask;
  // An unmapped InputOnly window that serves as an address for requests and replies. Its
  // PropertyChangeMask is what lets ServerTime hear its own property change.
  s->helper = XCreateWindow(display, s->root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                            CopyFromParent, CWEventMask, &attrs);
  // Keeps the window manager from handling the confine window. The event mask left in attrs has no
  // effect there, since only CWOverrideRedirect is passed.
  attrs.override_redirect = True;
  s->confine_window = XCreateWindow(display, s->root, 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                    CopyFromParent, CWOverrideRedirect, &attrs);
  s->arrow = XCreateFontCursor(display, XC_left_ptr);
  s->current_cursor = s->arrow;
  XDefineCursor(display, s->confine_window, s->arrow);
  // Property changes on the root announce shared palettes and palette notices, and focus events
  // there lead to OnRootFocus.
  XSelectInput(display, s->root, PropertyChangeMask | FocusChangeMask);

  // Join the palette the other running programs share, if there is one.
  SharedPalette shared;
  s->palette = s->ReadPaletteProperty(shared, &s->known_shared) ? shared.colors : DefaultPalette();
  s->lookup = BuildPaletteLookup(*s->packer, s->palette);
  // Sets the first clock offset, so that later events are converted against a fresh pair of times.
  s->EventTime(ServerTime(*s));
  InstallSignalHandlers();
  s->OpenSessionManager();
  return std::unique_ptr<X11Host>(new X11Host(std::move(s)));
}

ScreenInfo X11Host::Screen() const {
  ScreenInfo info;
  // Sizes are in platform pixels, rounded down. At scale 2, a screen 3840 wide with 192 dots per
  // inch is reported as 1920 wide with 96.
  info.width = DisplayWidth(s_->display, s_->screen) / s_->scale;
  info.height = DisplayHeight(s_->display, s_->screen) / s_->scale;
  info.format = s_->screen_format;
  info.dots_per_inch = std::max(1, static_cast<int>(std::lround(s_->dpi / s_->scale)));
  info.scale = s_->scale;
  return info;
}

std::uint32_t X11Host::NowMs() { return s_->Now(); }

void X11Host::Beep() {
  if (s_->lost) return;
  XBell(s_->display, 0);
  // The bell would otherwise wait in Xlib's output buffer until something else flushed it.
  XFlush(s_->display);
}

unsigned long X11Host::NativeWindow(HostWindowId window) const {
  const WindowRecord* w = s_->Find(window);
  return w ? w->xid : 0;
}

bool X11Host::UsesSharedMemory() const { return s_->shm_available; }

bool X11Host::WindowManagerRunning() { return s_->WindowManagerRunning(); }

void X11Host::SetClipboardTimeout(int ms) { s_->clipboard_timeout_ms = std::max(1, ms); }

}  // namespace platform::host::x11

namespace platform::host {

std::unique_ptr<Host> CreateX11Host(std::string& error) {
  return x11::X11Host::Open(nullptr, error);
}

}  // namespace platform::host
