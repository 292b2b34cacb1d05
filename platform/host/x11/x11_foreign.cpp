// Other running programs of this platform: their top-level windows carry the platform's
// window class, so a second instance of a program can find and raise the first; and which
// program has the desktop's focus, the one that may take the shared palette.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "platform/core/code_page.h"
#include "platform/host/x11/uri_list.h"
#include "platform/host/x11/x11_state.h"

namespace platform::host::x11 {
namespace {

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::toupper(x) == std::toupper(y);
         });
}

}  // namespace

namespace {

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

ForeignWindowId X11Host::FindForeignWindow(const std::string& class_name,
                                           const std::string& title) {
  State& s = *s_;
  if (s.lost) return 0;
  ErrorTrap trap(s.display);  // windows may vanish while we look
  // Our windows are children of the root, or one level down when a window manager frames
  // them. Children are listed bottom first; the topmost match wins.
  std::function<ForeignWindowId(Window, int)> search = [&](Window parent,
                                                           int depth) -> ForeignWindowId {
    Window root_return = 0, parent_return = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(s.display, parent, &root_return, &parent_return, &children, &count)) return 0;
    ForeignWindowId found = 0;
    for (unsigned i = count; i-- > 0 && !found;) {
      const Window c = children[i];
      std::string cls;
      if (ReadStringProperty(s.display, c, s.atoms.platform_class, cls)) {
        if (s.by_xid.count(c)) continue;
        std::string name;
        if (ReadStringProperty(s.display, c, s.atoms.net_wm_name, name))
          name = core::Utf8ToCodePage(name);
        else
          ReadStringProperty(s.display, c, XA_WM_NAME, name);
        if ((class_name.empty() || SameText(cls, class_name)) &&
            (title.empty() || SameText(name, title)))
          found = static_cast<ForeignWindowId>(c);
      } else if (depth < 2) {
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

bool X11Host::RaiseForeignWindow(ForeignWindowId window) {
  State& s = *s_;
  if (s.lost || window == 0) return false;
  ErrorTrap trap(s.display);
  std::string cls;
  const Window xid = window;
  if (!ReadStringProperty(s.display, xid, s.atoms.platform_class, cls) || trap.Failed())
    return false;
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

void State::OnRootFocus() {
  // A window manager decides where the focus goes next; without one, the focus of a window
  // that went away (its program ended, or was killed) falls back to the root, and the
  // program whose window is now on top takes it, as a window manager would give it.
  if (lost || WindowManagerRunning()) return;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus != root && focus != None && focus != PointerRoot) return;
  ErrorTrap trap(display);
  Window root_return = 0, parent_return = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root_return, &parent_return, &children, &count)) return;
  Window top = 0;
  for (unsigned i = count; i-- > 0 && !top;) {
    XWindowAttributes attrs;
    std::string cls;
    if (XGetWindowAttributes(display, children[i], &attrs) && attrs.map_state == IsViewable &&
        !attrs.override_redirect &&
        ReadStringProperty(display, children[i], atoms.platform_class, cls))
      top = children[i];
  }
  if (children) XFree(children);
  if (WindowRecord* w = top ? FindX(top) : nullptr; w && w->visible && !w->minimized)
    XSetInputFocus(display, top, RevertToParent, CurrentTime);
  trap.Failed();
}

// A message between programs is a ClientMessage to the receiving program's window: the
// message, its two parameters and the sender's helper window, in 32-bit items.
bool X11Host::PostForeignMessage(ForeignWindowId window, std::uint32_t message,
                                 std::uint32_t wparam, std::int32_t lparam) {
  State& s = *s_;
  if (s.lost || window == 0) return false;
  ErrorTrap trap(s.display);
  const Window xid = window;
  std::string cls;
  // Only a window of one of our programs is sent anything: another program would not know
  // what the numbers mean.
  if (!ReadStringProperty(s.display, xid, s.atoms.platform_class, cls) || trap.Failed())
    return false;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = xid;
  ev.xclient.message_type = s.atoms.platform_message;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(message);
  ev.xclient.data.l[1] = static_cast<long>(wparam);
  ev.xclient.data.l[2] = static_cast<long>(lparam);
  ev.xclient.data.l[3] = static_cast<long>(s.helper);
  XSendEvent(s.display, xid, False, NoEventMask, &ev);
  const bool sent = !trap.Failed();
  XFlush(s.display);
  return sent;
}

void State::OnForeignMessage(const XClientMessageEvent& ev) {
  WindowRecord* w = FindX(ev.window);
  if (!w || ev.format != 32) return;  // for a window this program does not have
  Event e;
  e.type = EventType::ForeignMessage;
  e.window = w->id;
  e.message = static_cast<std::uint32_t>(ev.data.l[0]);
  e.wparam = static_cast<std::uint32_t>(ev.data.l[1]);
  e.lparam = static_cast<std::int32_t>(ev.data.l[2]);
  e.time_ms = Now();
  Queue(e);
}

// Files handed to another program's window go as a text/uri-list in a property of our
// helper window, announced by a ClientMessage that names it; the receiver reads the list
// and deletes the property, which tells us it has been taken.
bool X11Host::HandFilesToForeignWindow(ForeignWindowId window,
                                       const std::vector<std::string>& files) {
  State& s = *s_;
  if (s.lost || window == 0 || files.empty()) return false;
  const Window xid = window;
  {
    ErrorTrap trap(s.display);
    std::string cls;
    if (!ReadStringProperty(s.display, xid, s.atoms.platform_class, cls) || trap.Failed())
      return false;
  }
  const std::string list = UriListOfFiles(files);
  XChangeProperty(s.display, s.helper, s.atoms.handed_files, s.atoms.text_uri_list, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(list.data()),
                  static_cast<int>(list.size()));
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = xid;
  ev.xclient.message_type = s.atoms.handed_files;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(s.helper);
  {
    ErrorTrap trap(s.display);
    XSendEvent(s.display, xid, False, NoEventMask, &ev);
    XSync(s.display, False);
    if (trap.Failed()) {
      XDeleteProperty(s.display, s.helper, s.atoms.handed_files);
      XFlush(s.display);
      return false;
    }
  }
  // A program that is busy (or hung) gets a few seconds; then the list is taken back.
  constexpr int kWaitMs = 5000, kStepMs = 10;
  for (int waited = 0; waited < kWaitMs && !DisplayIsLost(s.display); waited += kStepMs) {
    XEvent pe;
    while (XCheckTypedWindowEvent(s.display, s.helper, PropertyNotify, &pe)) {
      if (pe.xproperty.atom != s.atoms.handed_files) {
        s.Translate(pe);
      } else if (pe.xproperty.state == PropertyDelete) {
        return true;
      }
    }
    usleep(kStepMs * 1000);
    XSync(s.display, False);
  }
  XDeleteProperty(s.display, s.helper, s.atoms.handed_files);
  XFlush(s.display);
  return false;
}

void State::OnHandedFiles(const XClientMessageEvent& ev) {
  WindowRecord* w = FindX(ev.window);
  if (!w || ev.format != 32) return;
  // Any client of the display can send this: the list is read as a drop's would be, and
  // only local files named by "file:" URIs are taken from it.
  const Window source = static_cast<Window>(ev.data.l[0]);
  constexpr long kMaxLongs = 1 << 16;  // far more than a few paths need
  ErrorTrap trap(display);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<std::string> files;
  if (XGetWindowProperty(display, source, atoms.handed_files, 0, kMaxLongs, True, AnyPropertyType,
                         &type, &format, &items, &after, &data) == Success) {
    if (data && format == 8 && type == atoms.text_uri_list && after == 0)
      files = FilesOfUriList(std::string_view(reinterpret_cast<const char*>(data), items));
    if (data) XFree(data);
    // Too long to have been read whole: still taken, so that the sender stops waiting.
    if (after != 0) XDeleteProperty(display, source, atoms.handed_files);
  }
  XFlush(display);
  trap.Failed();
  if (files.empty()) return;
  Event e;
  e.type = EventType::FilesDropped;
  e.window = w->id;
  // As if dropped on the window's middle.
  e.x = (w->frame.left + w->frame.right) / 2;
  e.y = (w->frame.top + w->frame.bottom) / 2;
  e.files = std::move(files);
  e.time_ms = Now();
  Queue(e);
}

std::optional<bool> X11Host::ProgramHasFocus() {
  State& s = *s_;
  if (s.lost) return std::nullopt;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(s.display, &focus, &revert);
  if (focus == None || focus == PointerRoot) return std::nullopt;
  // The focus may be on one of our windows or inside one (a window manager's frame is
  // around ours, never inside).
  ErrorTrap trap(s.display);
  for (int depth = 0; focus && focus != s.root && depth < 32; ++depth) {
    if (s.by_xid.count(focus)) return true;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(s.display, focus, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    focus = parent;
  }
  return false;
}

}  // namespace platform::host::x11
