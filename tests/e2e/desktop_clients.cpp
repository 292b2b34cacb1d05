/*
 * Plays the source side of an XDND drag and a pager's state request, each as an X client with a
 * connection opened and closed inside the call. A drag is one conversation: read the target's
 * version, own the selection, announce and position the drag, then let one event loop answer
 * whatever the target sends. That loop drops after an accepting status, serves the file list on
 * request and ends on the finished message, a refusal or the deadline. The maximise request is one
 * message with no reply awaited.
 */
#include "desktop_clients.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>

namespace e2e {
namespace {

std::string UriOf(const std::string& path) {
  std::string uri = "file://";
  // Unsigned, so a byte above 0x7F prints as two hex digits instead of a sign-extended int. A
  // space becomes %20, and UTF-8 é becomes %C3%A9.
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

void Send(Display* d, Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = to;
  ev.xclient.message_type = type;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = l0;
  ev.xclient.data.l[1] = l1;
  ev.xclient.data.l[2] = l2;
  ev.xclient.data.l[3] = l3;
  ev.xclient.data.l[4] = l4;
  // With an empty event mask the server delivers to the client that created the window, whatever
  // events it selected.
  XSendEvent(d, to, False, NoEventMask, &ev);
  XFlush(d);
}

// The next event within the time, or false.
bool NextEvent(Display* d, XEvent& ev, std::chrono::steady_clock::time_point end) {
  for (;;) {
    // Xlib's own queue must be checked before polling: events already read from the socket no
    // longer make it readable. A queued event is returned even when the deadline has passed.
    if (XPending(d)) {
      XNextEvent(d, &ev);
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    // Sleeps at most 50 ms per round: with 120 ms left it waits 50, with 20 left it waits 20.
    poll(&fd, 1, static_cast<int>(left < 50 ? left : 50));
  }
}

}  // namespace

DragResult DragFilesOnto(const std::string& display, unsigned long window,
                         const std::vector<std::string>& files, int x, int y, int timeout_ms) {
  DragResult r;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) {
    r.error = "cannot open " + display;
    return r;
  }
  // One deadline covers the whole exchange; events do not extend it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  auto atom = [&](const char* name) { return XInternAtom(d, name, False); };
  const Atom aware = atom("XdndAware"), enter = atom("XdndEnter"), position = atom("XdndPosition"),
             status = atom("XdndStatus"), drop = atom("XdndDrop"), leave = atom("XdndLeave"),
             finished = atom("XdndFinished"), selection = atom("XdndSelection"),
             copy = atom("XdndActionCopy"), uri_list = atom("text/uri-list");
  const Window target = static_cast<Window>(window);

  // The version the window speaks, from its XdndAware.
  long version = 0;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, target, aware, 0, 1, False, XA_ATOM, &type, &format, &items, &after,
                         &data) == Success &&
      data) {
    // Xlib hands back format-32 items as longs, hence the read through Atom. A missing or empty
    // property leaves version 0, reported as not aware.
    if (items == 1) version = static_cast<long>(*reinterpret_cast<Atom*>(data));
    XFree(data);
  }
  r.aware = version > 0;
  if (!r.aware) {
    r.error = "the window has no XdndAware";
    XCloseDisplay(d);
    return r;
  }
  if (version > 5) version = 5;

  // Never mapped; it serves as the drag's identity and as selection owner.
  const Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(d, source, PropertyChangeMask);
  // Must precede the messages below, so that the target's request for the data reaches this
  // connection.
  XSetSelectionOwner(d, selection, source, CurrentTime);
  std::string list;
  for (const std::string& f : files) list += UriOf(f) + "\r\n";

  // The version sits in the top byte (5 gives 0x05000000). Bit 0 stays clear, meaning the types
  // are listed in the message itself.
  Send(d, target, enter, static_cast<long>(source), version << 24, static_cast<long>(uri_list), 0,
       0);
  // Root coordinates share one long: x 100, y 50 gives 0x00640032.
  Send(d, target, position, static_cast<long>(source), 0, (x << 16) | (y & 0xFFFF), CurrentTime,
       static_cast<long>(copy));
  bool dropped = false;
  XEvent ev;
  while (!r.finished && NextEvent(d, ev, end)) {
    if (ev.type == ClientMessage && ev.xclient.message_type == status && !dropped) {
      r.accepted = (ev.xclient.data.l[1] & 1) != 0;
      if (!r.accepted) {
        Send(d, target, leave, static_cast<long>(source), 0, 0, 0, 0);
        break;
      }
      // Further status messages are ignored from here, so the drop is sent only once.
      dropped = true;
      Send(d, target, drop, static_cast<long>(source), 0, CurrentTime, 0, 0);
    } else if (ev.type == ClientMessage && ev.xclient.message_type == finished) {
      r.finished = true;
      r.success = (ev.xclient.data.l[1] & 1) != 0;
    } else if (ev.type == SelectionRequest) {
      const XSelectionRequestEvent& q = ev.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = q.requestor;
      reply.xselection.selection = q.selection;
      reply.xselection.target = q.target;
      reply.xselection.time = q.time;
      // A property of None tells the requestor it was refused; it stays so for targets other than
      // text/uri-list.
      reply.xselection.property = 0;
      if (q.target == uri_list && q.property) {
        XChangeProperty(d, q.requestor, q.property, uri_list, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()),
                        static_cast<int>(list.size()));
        reply.xselection.property = q.property;
      }
      XSendEvent(d, q.requestor, False, NoEventMask, &reply);
      XFlush(d);
    }
  }
  if (!r.finished && r.error.empty())
    r.error = !dropped && r.accepted == false ? "no XdndStatus accepting the drop"
                                              : "no XdndFinished after the drop";
  XDestroyWindow(d, source);
  XCloseDisplay(d);
  return r;
}

bool RequestMaximized(const std::string& display, unsigned long window, bool maximized) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = static_cast<Window>(window);
  ev.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = maximized ? 1 : 0;
  ev.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  ev.xclient.data.l[2] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  ev.xclient.data.l[3] = 2;  // a pager: the user's own request
  // Goes to the root window with the substructure masks, which is where a window manager listens;
  // the message's window field names the one to change.
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &ev);
  // Waits until the server has processed the request before the connection closes. The true result
  // means sent, not that the window changed.
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

}  // namespace e2e
