// Top-level windows as undecorated desktop windows: what the window manager is told about
// them, where they are, and moving and sizing them by the frame the platform draws.
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/core/code_page.h"
#include "platform/host/x11/owned_placement.h"
#include "platform/host/x11/x11_state.h"

namespace platform::host::x11 {
namespace {

// Hit-test codes of the parts of a window frame, to _NET_WM_MOVERESIZE directions.
int MoveResizeDirection(int hit_code) {
  switch (hit_code) {
    case 2:
      return 8;  // caption: move
    case 10:
      return 7;  // left
    case 11:
      return 3;  // right
    case 12:
      return 1;  // top
    case 13:
      return 0;  // top left
    case 14:
      return 2;  // top right
    case 15:
      return 5;  // bottom
    case 16:
      return 6;  // bottom left
    case 17:
      return 4;  // bottom right
    default:
      return -1;
  }
}

// Each program is its own class to the desktop (the executable's name: "glintmark",
// "ombrel"), which ties its windows to its desktop entry and its taskbar group.
std::string ProgramName() {
  std::string name = program_invocation_short_name ? program_invocation_short_name : "";
  return name.empty() ? "glintmark-ombrel" : name;
}

void SetClientMachine(Display* display, Window xid) {
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return;
  char* list[] = {host};
  XTextProperty text{};
  if (!XStringListToTextProperty(list, 1, &text)) return;
  XSetWMClientMachine(display, xid, &text);
  XFree(text.value);
}

}  // namespace

void State::SetNormalHints(const WindowRecord& w) {
  XSizeHints* hints = XAllocSizeHints();
  // A window at the default position says nothing of where it goes, so that the window
  // manager places it (and instances do not stack); any other position is the program's.
  hints->flags = PSize | USSize;
  if (!w.wm_places) hints->flags |= USPosition | PPosition;
  hints->x = w.frame.left * scale;
  hints->y = w.frame.top * scale;
  hints->width = w.frame.Width() * scale;
  hints->height = w.frame.Height() * scale;
  if (!w.resizable) {
    hints->flags |= PMinSize | PMaxSize;
    hints->min_width = hints->max_width = hints->width;
    hints->min_height = hints->max_height = hints->height;
  } else if (w.min_width > 0 || w.min_height > 0) {
    // The limit is the user's: a program may make its window smaller (the viewer fits a
    // small image), and the window manager must not enlarge it for that.
    hints->flags |= PMinSize;
    hints->min_width = std::clamp(w.min_width, 1, std::max(1, w.frame.Width())) * scale;
    hints->min_height = std::clamp(w.min_height, 1, std::max(1, w.frame.Height())) * scale;
  }
  hints->flags |= PWinGravity;
  hints->win_gravity = NorthWestGravity;
  XSetWMNormalHints(display, w.xid, hints);
  XFree(hints);
}

void State::OnWindowStateChanged(WindowRecord& w) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool vert = false, horz = false;
  if (XGetWindowProperty(display, w.xid, atoms.net_wm_state, 0, 64, False, XA_ATOM, &type, &format,
                         &items, &after, &data) == Success &&
      data) {
    const auto* list = reinterpret_cast<const Atom*>(data);
    if (format == 32) {
      vert = std::find(list, list + items, atoms.net_wm_state_maximized_vert) != list + items;
      horz = std::find(list, list + items, atoms.net_wm_state_maximized_horz) != list + items;
    }
    XFree(data);
  }
  const bool maximized = vert && horz;
  if (maximized == w.maximized) return;  // what we asked for, or nothing new
  w.maximized = maximized;
  Event e;
  e.type = maximized ? EventType::Maximized : EventType::Unmaximized;
  e.window = w.id;
  e.time_ms = Now();
  Queue(e);
}

HostWindowId X11Host::CreateWindow(const WindowDesc& desc) {
  State& s = *s_;
  if (s.lost) return 0;
  WindowRecord w;
  w.id = s.next_id++;
  w.frame = desc.frame;
  if (w.frame.Width() < 1) w.frame.right = w.frame.left + 1;
  if (w.frame.Height() < 1) w.frame.bottom = w.frame.top + 1;
  w.owner = desc.transient_for;
  w.wm_places = desc.default_position;
  w.resizable = desc.resizable;
  w.min_width = desc.min_width;
  w.min_height = desc.min_height;
  // Under a manager that keeps the position only of top-level windows, an owned palette is
  // kept out of its hands like a menu's pop-up: it shows where the program puts it and stays
  // above its owner when that is raised, where a managed one would sink behind other windows.
  const bool top_levels_only = desc.transient_for && [&] {
    ErrorTrap trap(s.display);
    return KeepsPositionOnlyOfTopLevels(
        WindowManagerName(s.display, s.root, s.atoms.net_supporting_wm_check, s.atoms.net_wm_name));
  }();
  w.menu = desc.menu || (top_levels_only && desc.role == WindowRole::Utility);
  const int n = s.scale;

  XSetWindowAttributes attrs{};
  attrs.colormap = s.colormap;
  attrs.border_pixel = 0;
  attrs.background_pixel = s.packer->Pack(0xC0C0C0);
  attrs.bit_gravity = NorthWestGravity;
  attrs.cursor = s.current_cursor;
  attrs.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask |
                     PropertyChangeMask;
  // A menu's pop-up stays out of the window manager's hands: mapping it must not take the
  // keyboard or the active caption from the window whose menu it is.
  attrs.override_redirect = w.menu ? True : False;
  w.xid =
      XCreateWindow(s.display, s.root, w.frame.left * n, w.frame.top * n,
                    static_cast<unsigned>(w.frame.Width() * n),
                    static_cast<unsigned>(w.frame.Height() * n), 0, s.depth, InputOutput, s.visual,
                    CWColormap | CWBorderPixel | CWBackPixel | CWBitGravity | CWCursor |
                        CWEventMask | CWOverrideRedirect,
                    &attrs);

  // The platform draws caption, borders and menu bar itself.
  const long motif[5] = {2 /* decorations field is set */, 0, 0 /* no decorations */, 0, 0};
  XChangeProperty(s.display, w.xid, s.atoms.motif_wm_hints, s.atoms.motif_wm_hints, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(motif), 5);

  s.SetNormalHints(w);

  XWMHints* wm = XAllocWMHints();
  wm->flags = InputHint | StateHint;
  wm->input = desc.menu ? False : True;
  wm->initial_state = NormalState;
  XSetWMHints(s.display, w.xid, wm);
  XFree(wm);

  XClassHint* class_hint = XAllocClassHint();
  std::string program = ProgramName();
  class_hint->res_name = program.data();
  class_hint->res_class = program.data();
  XSetClassHint(s.display, w.xid, class_hint);
  XFree(class_hint);
  SetClientMachine(s.display, w.xid);

  std::vector<Atom> protocols = {s.atoms.wm_delete_window, s.atoms.net_wm_ping};
  // A program that a session manager knows hears of the logout from it, and its windows
  // name the window that carries its client id.
  if (!desc.transient_for && !s.session_manager) protocols.push_back(s.atoms.wm_save_yourself);
  XSetWMProtocols(s.display, w.xid, protocols.data(), static_cast<int>(protocols.size()));
  if (s.session_manager)
    XChangeProperty(s.display, w.xid, XInternAtom(s.display, "WM_CLIENT_LEADER", False), XA_WINDOW,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&s.helper), 1);

  const long pid = static_cast<long>(getpid());
  XChangeProperty(s.display, w.xid, s.atoms.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);

  const bool plain = top_levels_only;
  Atom type = s.atoms.net_wm_window_type_normal;
  if (desc.role == WindowRole::Dialog && !plain) type = s.atoms.net_wm_window_type_dialog;
  if (desc.role == WindowRole::Utility && !plain) type = s.atoms.net_wm_window_type_utility;
  XChangeProperty(s.display, w.xid, s.atoms.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  const WindowRecord* owner = s.Find(desc.transient_for);
  if (owner && !plain) XSetTransientForHint(s.display, w.xid, owner->xid);
  if (desc.popup) {
    const Atom skip = s.atoms.net_wm_state_skip_taskbar;
    XChangeProperty(s.display, w.xid, s.atoms.net_wm_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&skip), 1);
  }
  // Other programs of this platform find our windows by this class and the title.
  XChangeProperty(s.display, w.xid, s.atoms.platform_class, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(desc.class_name.data()),
                  static_cast<int>(desc.class_name.size()));

  const HostWindowId id = w.id;
  const Window xid = w.xid;
  s.windows.emplace(id, std::move(w));
  s.by_xid[xid] = id;
  SetWindowTitle(id, desc.title);
  return id;
}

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
    s.ApplyGrab();
    XFlush(s.display);
  }
  s.by_xid.erase(w->xid);
  s.windows.erase(window);
}

void X11Host::ShowWindow(HostWindowId window, bool visible) {
  State& s = *s_;
  WindowRecord* w = s.Find(window);
  if (!w || s.lost) return;
  const bool was_visible = w->visible;
  w->visible = visible;
  if (w->menu) {
    // A menu's pop-up is override-redirect: the server alone places it. It is sized and moved
    // while unmapped and mapped where it belongs; a compositor (Xwayland under weston) takes
    // the position it has when first shown and may not follow a move made just after. The
    // override-redirect flag must stay set, or the window manager takes the pop-up over,
    // places it as a top-level window and keeps it after it is hidden.
    if (visible) {
      if (!was_visible)
        XMoveResizeWindow(s.display, w->xid, w->frame.left * s.scale, w->frame.top * s.scale,
                          static_cast<unsigned>(w->frame.Width() * s.scale),
                          static_cast<unsigned>(w->frame.Height() * s.scale));
      XMapRaised(s.display, w->xid);
    } else {
      XUnmapWindow(s.display, w->xid);
    }
    XFlush(s.display);
    return;
  }
  if (visible) {
    w->minimized = false;
    if (!was_visible && !w->wm_places) {
      ErrorTrap trap(s.display);
      if (KeepsPositionOnlyOfTopLevels(WindowManagerName(
              s.display, s.root, s.atoms.net_supporting_wm_check, s.atoms.net_wm_name)))
        MoveUnmappedPastManager(s.display, w->xid, w->frame.left * s.scale, w->frame.top * s.scale);
    }
    XMapRaised(s.display, w->xid);
    // A window manager places a window at the default position itself. The program learns
    // where before it goes on, so that what it puts beside the window lands beside it.
    if (w->wm_places && s.WindowManagerRunning()) {
      s.AwaitPlacement(*w);
      return;
    }
    // Without a window manager nobody else places it: it steps past the windows of other
    // programs of this platform that sit where it would go, so instances do not stack.
    if (w->wm_places) s.StepPastOthers(*w);
    // The desktop placed the window where the frame says only if it honours the
    // position hints; without a window manager the position is ours anyway.
    const unsigned long serial = NextRequest(s.display);
    XMoveWindow(s.display, w->xid, w->frame.left * s.scale, w->frame.top * s.scale);
    w->requests.Asked(HostFrame{w->frame.left * s.scale, w->frame.top * s.scale,
                                w->frame.Width() * s.scale, w->frame.Height() * s.scale},
                      serial);
    if (!s.WindowManagerRunning()) s.RaiseOwnedAbove(*w);
  } else {
    XWithdrawWindow(s.display, w->xid, s.screen);
  }
  XFlush(s.display);
}

void State::AwaitPlacement(WindowRecord& w) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  XEvent ev;
  for (;;) {
    if (XCheckTypedWindowEvent(display, w.xid, MapNotify, &ev)) {
      Translate(ev);
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return;  // a slow manager: its placement comes as a Moved event later
    XFlush(display);
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::min<long long>(left, 50)));
  }
  int rx = 0, ry = 0;
  Window child = 0;
  if (!XTranslateCoordinates(display, w.xid, root, 0, 0, &rx, &ry, &child)) return;
  if (KeepsPositionOnlyOfTopLevels(
          WindowManagerName(display, root, atoms.net_supporting_wm_check, atoms.net_wm_name)))
    AwaitManagerMove(display, w.xid, root, rx, ry, 600);
  else if (rx == w.frame.left * scale && ry == w.frame.top * scale &&
           AwaitManagerReport(display, w.xid, 500))
    XTranslateCoordinates(display, w.xid, root, 0, 0, &rx, &ry, &child);  // not placed yet
  const PixelRect frame{ToPlatform(rx), ToPlatform(ry), ToPlatform(rx) + w.frame.Width(),
                        ToPlatform(ry) + w.frame.Height()};
  if (frame.left == w.frame.left && frame.top == w.frame.top) return;
  w.frame = frame;
  Event e;
  e.type = EventType::Moved;
  e.window = w.id;
  e.rect = frame;
  e.time_ms = Now();
  Queue(e);
}

void State::StepPastOthers(WindowRecord& w) {
  Window root_back = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root_back, &parent, &children, &count)) return;
  std::vector<std::pair<int, int>> taken;  // top-left corners, host pixels
  ErrorTrap trap(display);                 // windows may vanish while we look
  for (unsigned i = 0; i < count; ++i) {
    const Window c = children[i];
    if (c == w.xid) continue;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, c, &a) || a.map_state != IsViewable) continue;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, c, atoms.platform_class, 0, 0, False, AnyPropertyType, &type,
                           &format, &items, &after, &data) == Success &&
        data)
      XFree(data);
    if (type != 0L) taken.emplace_back(a.x, a.y);
  }
  trap.Failed();
  if (children) XFree(children);
  constexpr int kStep = 22;  // a caption and a border
  PixelRect f = w.frame;
  for (int tries = 0; tries < 16; ++tries) {
    const bool busy = std::find(taken.begin(), taken.end(),
                                std::make_pair(f.left * scale, f.top * scale)) != taken.end();
    if (!busy) break;
    f.left += kStep;
    f.top += kStep;
    f.right += kStep;
    f.bottom += kStep;
  }
  w.frame = f;
}

bool X11Host::WindowFrame(HostWindowId window, PixelRect& frame) {
  const WindowRecord* w = s_->Find(window);
  if (!w || s_->lost) return false;
  frame = w->frame;
  return true;
}

void State::MoveWindowTo(WindowRecord& w, const PixelRect& frame) {
  // Sizing a window that the window manager placed keeps it where the manager put it;
  // moving it makes the position the program's.
  const bool moved = frame.left != w.frame.left || frame.top != w.frame.top;
  if (moved) w.wm_places = false;
  w.frame = frame;
  if (w.frame.Width() < 1) w.frame.right = w.frame.left + 1;
  if (w.frame.Height() < 1) w.frame.bottom = w.frame.top + 1;
  const HostFrame asked{w.frame.left * scale, w.frame.top * scale, w.frame.Width() * scale,
                        w.frame.Height() * scale};
  SetNormalHints(w);
  w.requests.Asked(asked, NextRequest(display));
  if (w.wm_places && WindowManagerRunning())
    XResizeWindow(display, w.xid, static_cast<unsigned>(asked.width),
                  static_cast<unsigned>(asked.height));
  else
    XMoveResizeWindow(display, w.xid, asked.x, asked.y, static_cast<unsigned>(asked.width),
                      static_cast<unsigned>(asked.height));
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
  // WM_NAME is ISO 8859-1, which holds all but a few of the code page's characters;
  // _NET_WM_NAME carries the whole title as UTF-8.
  const std::string latin1 = core::CodePageToLatin1(title);
  XChangeProperty(s.display, w->xid, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(latin1.data()),
                  static_cast<int>(latin1.size()));
  const std::string utf8 = core::CodePageToUtf8(title);
  XChangeProperty(s.display, w->xid, s.atoms.net_wm_name, s.atoms.utf8_string, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
  XFlush(s.display);
}

void X11Host::RaiseWindow(HostWindowId window) {
  State& s = *s_;
  WindowRecord* w = s.Find(window);
  if (!w || s.lost) return;
  XRaiseWindow(s.display, w->xid);
  if (w->menu) {
    // Raised only: the keyboard stays with the window whose menu it shows.
  } else if (s.WindowManagerRunning()) {
    // Only a manager that takes such requests answers with the focus.
    if (s.WindowManagerSupports(s.atoms.net_active_window)) s.AskedFocus(w->xid);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w->xid;
    ev.xclient.message_type = s.atoms.net_active_window;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 1;  // a request from an application
    ev.xclient.data.l[1] = static_cast<long>(s.last_time);
    XSendEvent(s.display, s.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  } else {
    s.RaiseOwnedAbove(*w);
    if (w->visible) {
      ErrorTrap trap(s.display);
      s.AskedFocus(w->xid);
      XSetInputFocus(s.display, w->xid, RevertToParent, CurrentTime);
      trap.Failed();
    }
  }
  XFlush(s.display);
}

void State::AskedFocus(Window xid) {
  // A window that has the keyboard already, and whose FocusIn was read, hears nothing more
  // about it. One the server gave it to whose FocusIn is still unread waits for that FocusIn:
  // older news queued before it would otherwise hand the keyboard on to a window that had it
  // only on the way.
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  focus_asked = focus == xid && focus_read == xid ? 0 : xid;
  focus_asked_until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
}

void State::RaiseOwnedAbove(const WindowRecord& owner) {
  // As a desktop does, windows transient for the raised one (and theirs in turn) stay above
  // it, each group in the order it had. A window manager does this itself.
  Window root_back = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root_back, &parent, &children, &count)) return;
  std::vector<const WindowRecord*> stacking;  // ours, bottom first
  for (unsigned i = 0; i < count; ++i)
    if (const WindowRecord* r = FindX(children[i])) stacking.push_back(r);
  if (children) XFree(children);
  std::vector<HostWindowId> above{owner.id};
  for (std::size_t i = 0; i < above.size(); ++i) {
    for (const WindowRecord* r : stacking) {
      if (r->owner != above[i] || std::find(above.begin(), above.end(), r->id) != above.end())
        continue;
      XRaiseWindow(display, r->xid);
      above.push_back(r->id);
    }
  }
}

void X11Host::SetMinimized(HostWindowId window, bool minimized) {
  State& s = *s_;
  WindowRecord* w = s.Find(window);
  if (!w || s.lost) return;
  w->minimized = minimized;
  if (minimized) {
    XIconifyWindow(s.display, w->xid, s.screen);
  } else {
    XMapRaised(s.display, w->xid);
    if (!s.WindowManagerRunning()) s.RaiseOwnedAbove(*w);
  }
  XFlush(s.display);
}

bool X11Host::SetMaximized(HostWindowId window, bool maximized) {
  State& s = *s_;
  WindowRecord* w = s.Find(window);
  if (!w || s.lost || !s.WindowManagerSupports(s.atoms.net_wm_state_maximized_vert)) return false;
  w->maximized = maximized;
  if (!w->reparented) {
    // Until the manager has taken the window, its state is a property read when it does.
    std::vector<Atom> state;
    if (w->owner) state.push_back(s.atoms.net_wm_state_skip_taskbar);
    if (maximized) {
      state.push_back(s.atoms.net_wm_state_maximized_vert);
      state.push_back(s.atoms.net_wm_state_maximized_horz);
    }
    XChangeProperty(s.display, w->xid, s.atoms.net_wm_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state.data()),
                    static_cast<int>(state.size()));
  }
  if (w->visible) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w->xid;
    ev.xclient.message_type = s.atoms.net_wm_state;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = maximized ? 1 : 0;  // add or remove
    ev.xclient.data.l[1] = static_cast<long>(s.atoms.net_wm_state_maximized_vert);
    ev.xclient.data.l[2] = static_cast<long>(s.atoms.net_wm_state_maximized_horz);
    ev.xclient.data.l[3] = 1;  // a request from an application
    XSendEvent(s.display, s.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  }
  XFlush(s.display);
  return true;
}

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
  for (std::size_t i = 0; i < count; ++i)
    data.push_back(static_cast<long>((opaque[i] ? 0xFF000000u : 0u) | (rgb[i] & 0xFFFFFF)));
  XChangeProperty(s.display, w->xid, s.atoms.net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
  XFlush(s.display);
}

void State::CancelManagerMove() {
  const Window window = manager_move;
  manager_move = 0;
  if (!window || lost) return;
  constexpr long kMoveResizeCancel = 11;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = atoms.net_wm_moveresize;
  ev.xclient.format = 32;
  ev.xclient.data.l[2] = kMoveResizeCancel;
  ev.xclient.data.l[3] = Button1;
  ev.xclient.data.l[4] = 1;
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  XFlush(display);
}

bool X11Host::BeginMoveResize(HostWindowId window, int hit_code, int x, int y) {
  State& s = *s_;
  WindowRecord* w = s.Find(window);
  const int direction = MoveResizeDirection(hit_code);
  if (!w || s.lost || direction < 0) return false;
  if (x >= 0 && !s.PrimaryButtonHeld()) {
    // The release came before the move could start (a quick click on the caption): a move
    // started now would follow the pointer until the next click.
    return true;
  }
  s.captured = 0;
  s.confined = false;
  XUngrabPointer(s.display, CurrentTime);
  // The manager moves only the windows it handles; the others the host moves itself.
  if (!w->menu && s.WindowManagerSupports(s.atoms.net_wm_moveresize)) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w->xid;
    ev.xclient.message_type = s.atoms.net_wm_moveresize;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = x * s.scale;
    ev.xclient.data.l[1] = y * s.scale;
    ev.xclient.data.l[2] = direction;
    ev.xclient.data.l[3] = Button1;
    ev.xclient.data.l[4] = 1;
    XSendEvent(s.display, s.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XFlush(s.display);
    s.manager_move = w->xid;
    return true;
  }
  // The host follows the pointer itself until the button is released.
  ErrorTrap trap(s.display);
  XGrabPointer(s.display, w->xid, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
               GrabModeAsync, 0L, s.current_cursor, CurrentTime);
  if (trap.Failed()) return false;
  s.drag = HostDrag{window, direction, x, y, w->frame};
  return true;
}

}  // namespace platform::host::x11
