/*
 * Lets a test act on the X server as a second program, using Xlib calls on the connection the base
 * class holds. Calls that change server state end in XSync, so the server has handled the request
 * by the time they return and the host under test can react to it; SendProtocol just flushes.
 * WaitFor and Drain work on the other side: they pull the resulting events out of the host, so a
 * test first acts through XServer and then waits with one of them.
 */
#include "x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdlib>

#include "tests/support/wait_until.h"

namespace x11test {

XServer::XServer(std::vector<std::string> extra, const std::string& screen)
    : harness::XServer(extra, screen) {
  // This changes the environment of the test process itself, so it has to happen before a host is
  // opened.
  unsetenv("SESSION_MANAGER");
}

unsigned long XServer::Cover(int x, int y, int width, int height) const {
  XSetWindowAttributes a{};
  // Override-redirect keeps a window manager from moving, framing or holding back the window, so
  // it lands exactly at the given place.
  a.override_redirect = True;
  a.background_pixel = BlackPixel(display(), DefaultScreen(display()));
  const Window w =
      XCreateWindow(display(), DefaultRootWindow(display()), x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(display(), w);
  XSync(display(), False);
  return w;
}

void XServer::Uncover(unsigned long window) const {
  XDestroyWindow(display(), window);
  XSync(display(), False);
}

bool XServer::MapSpareKey(int keycode, const char* keysym) const {
  KeySym sym = XStringToKeysym(keysym);
  if (sym == NoSymbol) return false;
  // The two entries are the key without and with Shift, so it gives the same symbol either way.
  KeySym syms[2] = {sym, sym};
  XChangeKeyboardMapping(display(), keycode, 2, syms, 1);
  XSync(display(), False);
  return true;
}

void XServer::EmptyClipboard() const {
  // With no owner, the server itself refuses a paste request at once, unlike the silence after
  // TakeClipboardAndHang.
  XSetSelectionOwner(display(), XInternAtom(display(), "CLIPBOARD", False), None, CurrentTime);
  XSync(display(), False);
}

void XServer::TakeClipboardAndHang() const {
  // The window is never mapped; it exists to own the selection. It is not destroyed here, since
  // that would release the selection and end the hang.
  const Window w =
      XCreateSimpleWindow(display(), DefaultRootWindow(display()), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display(), XInternAtom(display(), "CLIPBOARD", False), w, CurrentTime);
  XSync(display(), False);
}

void XServer::SetResources(const std::string& resources) const {
  XChangeProperty(display(), DefaultRootWindow(display()), XA_RESOURCE_MANAGER, XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                  static_cast<int>(resources.size()));
  XSync(display(), False);
}

unsigned long XServer::FocusWindow() const {
  // The answer may also be None (0) or PointerRoot (1), which are not windows.
  Window w = 0;
  int revert = 0;
  XGetInputFocus(display(), &w, &revert);
  return w;
}

bool XServer::CursorShown(int& width, int& height, int& hot_x, int& hot_y,
                          std::vector<std::uint32_t>& argb) const {
  XFixesCursorImage* c = XFixesGetCursorImage(display());
  if (!c) return false;
  width = c->width;
  height = c->height;
  hot_x = c->xhot;
  hot_y = c->yhot;
  argb.assign(static_cast<std::size_t>(width) * height, 0);
  // XFixes stores one 32-bit pixel in each unsigned long, which may be 8 bytes wide, so the pixels
  // are narrowed singly instead of block-copied.
  for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = static_cast<std::uint32_t>(c->pixels[i]);
  XFree(c);
  return true;
}

bool XServer::Geometry(unsigned long window, int& x, int& y, int& width, int& height) const {
  Window root = 0, child = 0;
  int wx = 0, wy = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (!XGetGeometry(display(), window, &root, &wx, &wy, &w, &h, &border, &depth)) return false;
  // XGetGeometry gives a position relative to the parent, which may be a window manager's frame.
  // Translating the window's own origin gives the root position: borderless, at (4, 20) in a frame
  // at (100, 50), it is (104, 70).
  if (!XTranslateCoordinates(display(), window, root, 0, 0, &x, &y, &child)) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

bool XServer::Property(unsigned long window, const char* name, std::vector<unsigned char>& data,
                       std::string* type_name) const {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* raw = nullptr;
  // The length counts 32-bit units, so up to 4 MiB are read. A property that does not exist still
  // returns Success, but with a null pointer.
  if (XGetWindowProperty(display(), window, XInternAtom(display(), name, False), 0, 1 << 20, False,
                         AnyPropertyType, &type, &format, &items, &after, &raw) != Success ||
      !raw)
    return false;
  // Xlib hands out format 32 items as longs: with 8-byte longs, three items fill 24 bytes, not 12.
  const std::size_t item = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
  data.assign(raw, raw + items * item);
  XFree(raw);
  if (type_name) {
    char* n = type ? XGetAtomName(display(), type) : nullptr;
    *type_name = n ? n : "";
    if (n) XFree(n);
  }
  return true;
}

void XServer::SendProtocol(unsigned long window, const char* protocol) const {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(display(), "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(display(), protocol, False));
  ev.xclient.data.l[1] = CurrentTime;
  // An empty event mask delivers the message to the client that created the window.
  XSendEvent(display(), window, False, NoEventMask, &ev);
  XFlush(display());
}

unsigned long XServer::InternAtom(const char* name) const {
  return XInternAtom(display(), name, False);
}

bool WaitFor(platform::host::Host& host, platform::host::EventType type, platform::host::Event& out,
             int timeout_ms) {
  // The host's own wait is the pause between the questions.
  return harness::WaitUntil(
      [&] {
        platform::host::Event e;
        // An event of another type is consumed and lost here, so waits must follow the order in
        // which events arrive.
        if (!host.WaitEvent(e, 50) || e.type != type) return false;
        out = e;
        return true;
      },
      std::chrono::milliseconds(timeout_ms), std::chrono::microseconds(0));
}

std::vector<platform::host::Event> Drain(platform::host::Host& host, int quiet_ms) {
  std::vector<platform::host::Event> events;
  platform::host::Event e;
  // The time limit restarts with each event: at 150 ms, events 100 ms apart keep the loop going.
  while (host.WaitEvent(e, quiet_ms)) {
    events.push_back(e);
    if (e.type == platform::host::EventType::DisplayLost) break;
  }
  return events;
}

}  // namespace x11test
