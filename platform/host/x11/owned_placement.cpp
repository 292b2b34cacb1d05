/*
 * Finds out which window manager runs and gets an owned window's position across to it. The
 * manager's name, read from root window properties, goes to a predicate that tells whether the
 * manager needs special treatment. For such a manager a window is moved before it is mapped, and
 * its later place is polled for; for others the caller waits for the manager's report in the event
 * queue. Both waits stop at a steady-clock deadline, so clock changes don't stretch them.
 */
#include "platform/host/x11/owned_placement.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace platform::host::x11 {

std::string WindowManagerName(Display* display, unsigned long root, unsigned long check,
                              unsigned long net_wm_name) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  Window wm = 0;
  if (XGetWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type, &format, &items,
                         &after, &data) == Success &&
      data) {
    // Xlib hands format 32 items over as C longs, 8 bytes each on a 64-bit system, so the value is
    // read as unsigned long and not as a 32-bit integer.
    if (format == 32 && items == 1)
      wm = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  if (!wm) return "";
  std::string name;
  data = nullptr;
  // A check window that is gone answers with an error, which the caller's trap takes.
  if (XGetWindowProperty(display, wm, net_wm_name, 0, 256, False, AnyPropertyType, &type, &format,
                         &items, &after, &data) == Success &&
      data) {
    // With format 8 the item count is the length in bytes. The request for 256 four-byte units
    // caps the name at 1024 bytes.
    if (format == 8) name.assign(reinterpret_cast<const char*>(data), items);
    XFree(data);
  }
  return name;
}

bool KeepsPositionOnlyOfTopLevels(const std::string& window_manager_name) {
  return window_manager_name == "Weston WM";
}

void MoveUnmappedPastManager(Display* display, unsigned long window, int x, int y) {
  // An override-redirect window is moved by the server at once, and the manager hears of it
  // from the ConfigureNotify; while unmapped, nobody sees the switch.
  XSetWindowAttributes attrs{};
  // The flag must be set before the move and cleared after it; X handles one client's requests in
  // order, so the manager gets no chance to intercept the move.
  attrs.override_redirect = True;
  XChangeWindowAttributes(display, window, CWOverrideRedirect, &attrs);
  XMoveWindow(display, window, x, y);
  attrs.override_redirect = False;
  XChangeWindowAttributes(display, window, CWOverrideRedirect, &attrs);
}

void AwaitManagerMove(Display* display, unsigned long window, unsigned long root, int& x, int& y,
                      int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int nx = 0, ny = 0;
    Window child = 0;
    // Each pass is a round trip to the server, hence the sleep between them.
    if (!XTranslateCoordinates(display, window, root, 0, 0, &nx, &ny, &child)) return;
    if (nx != x || ny != y) {
      x = nx;
      y = ny;
      return;
    }
  }
}

namespace {

// XCheckIfEvent's test: notes a window manager's report on the window and takes nothing from
// the queue.
Bool NoteReport(Display*, XEvent* ev, XPointer arg) {
  auto* seen = reinterpret_cast<std::pair<Window, bool>*>(arg);
  if (ev->type == ConfigureNotify && ev->xconfigure.send_event &&
      ev->xconfigure.window == seen->first)
    seen->second = true;
  // False for every event makes XCheckIfEvent walk the whole queue and remove nothing; the result
  // travels through the pair alone.
  return False;
}

}  // namespace

bool AwaitManagerReport(Display* display, unsigned long window, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::pair<Window, bool> seen{static_cast<Window>(window), false};
  for (;;) {
    XEvent ev;
    XCheckIfEvent(display, &ev, NoteReport, reinterpret_cast<XPointer>(&seen));
    // The queue is tested before the deadline, so a report already there counts even with a
    // timeout of 0.
    if (seen.second) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    // Sleeps until the connection has data, but at most 20 ms at a time, since events Xlib has
    // already read into its queue don't wake poll.
    poll(&fd, 1, static_cast<int>(std::min<long long>(left, 20)));
  }
}

}  // namespace platform::host::x11
