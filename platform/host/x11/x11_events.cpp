#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/host/x11/keymap.h"
#include "platform/host/x11/x11_state.h"

namespace platform::host::x11 {

namespace {

void SetModifiers(Event& e, unsigned state) {
  e.shift = (state & ShiftMask) != 0;
  e.control = (state & ControlMask) != 0;
  e.alt = (state & Mod1Mask) != 0;
}

MouseButton ButtonOf(unsigned button) {
  switch (button) {
    case Button1:
      return MouseButton::Left;
    case Button2:
      return MouseButton::Middle;
    case Button3:
      return MouseButton::Right;
    default:
      return kind::kNoButton;  // wheel and extra buttons: the platform has none
  }
}

bool IsKeypadNumber(KeySym k) { return (k >= XK_KP_0 && k <= XK_KP_9) || k == XK_KP_Decimal; }

// The owner's windows that the window manager does not handle (palettes kept out of its hands)
// go back on top of it: a manager that raises the owner on a click or on activation puts it
// above them on the X server too, which then gives their clicks to the owner.
void RaiseUnmanagedOwned(State& s, const WindowRecord& owner) {
  for (const auto& [id, r] : s.windows)
    if (r.menu && r.visible && r.owner == owner.id) XRaiseWindow(s.display, r.xid);
}

}  // namespace

bool State::WindowManagerRunning() {
  if (lost) return false;
  // A running manager names its check window on the root and on the window itself; a
  // manager that went away leaves the root's property naming a window that is gone.
  ErrorTrap trap(display);
  auto check = [&](Window w, Window& out) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    out = 0;
    if (XGetWindowProperty(display, w, atoms.net_supporting_wm_check, 0, 1, False, XA_WINDOW, &type,
                           &format, &items, &after, &data) == Success &&
        data) {
      if (format == 32 && items == 1)
        out = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
      XFree(data);
    }
    return out != 0;
  };
  Window wm = 0, self = 0;
  if (!check(root, wm)) return false;
  const bool ok = check(wm, self) && self == wm;
  return !trap.Failed() && ok;
}

long State::WindowState(const WindowRecord& w) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  long state = WithdrawnState;
  ErrorTrap trap(display);
  if (XGetWindowProperty(display, w.xid, atoms.wm_state, 0, 2, False, atoms.wm_state, &type,
                         &format, &items, &after, &data) == Success &&
      data) {
    if (format == 32 && items >= 1) state = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  trap.Failed();
  return state;
}

void State::DesktopMinimized(WindowRecord& w) {
  w.minimized = true;
  Event e;
  e.type = EventType::Minimized;
  e.window = w.id;
  e.time_ms = Now();
  Queue(e);
}

void State::DesktopRestored(WindowRecord& w) {
  w.minimized = false;
  Event e;
  e.type = EventType::Restored;
  e.window = w.id;
  e.time_ms = Now();
  Queue(e);
}

bool State::WindowManagerSupports(Atom feature) {
  if (!WindowManagerRunning()) return false;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, root, atoms.net_supported, 0, 4096, False, XA_ATOM, &type,
                         &format, &items, &after, &data) == Success &&
      data) {
    const auto* list = reinterpret_cast<const Atom*>(data);
    found = format == 32 && std::find(list, list + items, feature) != list + items;
    XFree(data);
  }
  return found;
}

void State::Translate(XEvent& ev) {
  if (TranslateDropEvent(ev)) return;
  WindowRecord* w = FindX(ev.xany.window);
  switch (ev.type) {
    case Expose: {
      if (!w) break;
      const XExposeEvent& x = ev.xexpose;
      if (w->presented) {
        PutImage(*w, x.x, x.y, x.width, x.height);  // repaired from our copy
        break;
      }
      Event e;
      e.type = kind::kExpose;
      e.window = w->id;
      e.rect = PixelRect{ToPlatform(x.x), ToPlatform(x.y), ToPlatform(x.x + x.width + scale - 1),
                         ToPlatform(x.y + x.height + scale - 1)};
      e.time_ms = Now();
      Queue(e);
      break;
    }
    case ConfigureNotify: {
      if (!w || ev.xconfigure.window != w->xid) break;
      // Inside a window manager's frame the server reports the position in that frame: ours
      // is asked for, as it is now. The manager's own reports give it on the root.
      int rx = ev.xconfigure.x, ry = ev.xconfigure.y;
      const bool position_known = ev.xconfigure.send_event || !w->reparented;
      if (!position_known) {
        Window child = 0;
        XTranslateCoordinates(display, w->xid, root, 0, 0, &rx, &ry, &child);
      }
      // A late answer to an earlier frame request must not undo a newer one.
      const HostFrame reported{rx, ry, ev.xconfigure.width, ev.xconfigure.height};
      if (w->requests.Classify(reported, ev.xconfigure.serial, position_known) ==
          FrameRequests::Answer::kEarlier)
        break;
      const PixelRect frame{ToPlatform(rx), ToPlatform(ry),
                            ToPlatform(rx) + std::max(1, ev.xconfigure.width / scale),
                            ToPlatform(ry) + std::max(1, ev.xconfigure.height / scale)};
      if (frame.left == w->frame.left && frame.top == w->frame.top &&
          frame.right == w->frame.right && frame.bottom == w->frame.bottom)
        break;
      w->frame = frame;
      Event e;
      e.type = EventType::Moved;
      e.window = w->id;
      e.rect = frame;
      e.time_ms = Now();
      Queue(e);
      break;
    }
    case ReparentNotify:
      if (w && ev.xreparent.window == w->xid) w->reparented = ev.xreparent.parent != root;
      break;
    case MapNotify:
      // A window this program minimised comes back only when it asks (minimized is cleared
      // then); one still marked minimised was restored by the desktop.
      if (w && ev.xmap.window == w->xid && w->visible && w->minimized) DesktopRestored(*w);
      break;
    case UnmapNotify:
      if (w && ev.xunmap.window == w->xid && w->visible && !w->minimized &&
          IconicState == WindowState(*w))
        DesktopMinimized(*w);
      break;
    case ClientMessage: {
      if (ev.xclient.message_type == atoms.platform_message) {
        OnForeignMessage(ev.xclient);
        break;
      }
      if (ev.xclient.message_type == atoms.handed_files) {
        OnHandedFiles(ev.xclient);
        break;
      }
      if (ev.xclient.message_type != atoms.wm_protocols) break;
      const Atom protocol = static_cast<Atom>(ev.xclient.data.l[0]);
      if (protocol == atoms.net_wm_ping) {
        XEvent reply = ev;
        reply.xclient.window = root;
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &reply);
        break;
      }
      if (!w) break;
      Event e;
      e.window = w->id;
      e.time_ms = EventTime(static_cast<Time>(ev.xclient.data.l[1]));
      if (protocol == atoms.wm_delete_window) {
        e.type = EventType::CloseRequest;
        Queue(e);
      } else if (protocol == atoms.wm_save_yourself) {
        // Every main window receives it: one session end is enough.
        const Time t = static_cast<Time>(ev.xclient.data.l[1]);
        if (t == 0 || t != last_session_end) {
          last_session_end = t;
          e.type = EventType::SessionEnd;
          e.window = 0;
          Queue(e);
        }
        // Tell the session manager the state is saved: WM_COMMAND written again.
        char** argv = nullptr;
        int argc = 0;
        if (XGetCommand(display, w->xid, &argv, &argc)) {
          XSetCommand(display, w->xid, argv, argc);
          XFreeStringList(argv);
        } else {
          XSetCommand(display, w->xid, nullptr, 0);
        }
      }
      break;
    }
    case FocusIn:
    case FocusOut: {
      if (ev.xfocus.window == root && ev.type == FocusIn) OnRootFocus();
      if (!w) break;
      const XFocusChangeEvent& f = ev.xfocus;
      if (f.mode == NotifyGrab || f.mode == NotifyUngrab || f.detail == NotifyPointer ||
          f.detail == NotifyInferior)
        break;
      if (ev.type == FocusOut) keys_down.reset();
      if (ev.type == FocusIn)
        focus_read = f.window;
      else if (focus_read == f.window)
        focus_read = 0;
      if (ev.type == FocusIn) RaiseUnmanagedOwned(*this, *w);
      if (ev.type == FocusIn && focus_asked) {
        // The desktop (the window manager, or the server without one) tells of focus
        // changes in the order they were asked for, some of them late: a window asked for
        // before the latest one had the keyboard only on the way, and activating it now
        // would take the keyboard from the window that was activated since (a message box
        // shown at start-up losing it to its frame or palettes).
        if (f.window == focus_asked || std::chrono::steady_clock::now() >= focus_asked_until)
          focus_asked = 0;
        else
          break;
      }
      Event e;
      e.type = ev.type == FocusIn ? kind::kFocusIn : kind::kFocusOut;
      e.window = w->id;
      e.time_ms = Now();
      Queue(e);
      break;
    }
    case KeyPress:
    case KeyRelease: {
      XKeyEvent& k = ev.xkey;
      if (ev.type == KeyRelease && !detectable_repeat &&
          XEventsQueued(display, QueuedAfterReading)) {
        // Without detectable repeat, a repeat arrives as a release and a press at the
        // same moment: the release is dropped and the press is marked as a repeat.
        XEvent next;
        XPeekEvent(display, &next);
        if (next.type == KeyPress && next.xkey.keycode == k.keycode && next.xkey.time == k.time)
          break;
      }
      char text[16] = {};
      KeySym sym = 0;
      const int length = XLookupString(&k, text, sizeof text, &sym, nullptr);
      KeySym base = IsKeypadNumber(sym) ? sym : XLookupKeysym(&k, 0);
      if (sym == 0 && length == 0) {
        // A key mapped a moment ago (input tools remap a spare key to type a symbol) that
        // the cached keyboard map does not know yet: ask the server.
        int per = 0;
        if (KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(k.keycode), 1, &per)) {
          if (per > 0) {
            base = syms[0];
            sym = (k.state & ShiftMask) && per > 1 && syms[1] ? syms[1] : syms[0];
          }
          XFree(syms);
        }
      }
      Event e;
      e.window = w ? w->id : (captured ? captured : 0);
      e.x = ToPlatform(k.x_root);
      e.y = ToPlatform(k.y_root);
      e.time_ms = EventTime(k.time);
      SetModifiers(e, k.state);
      e.virtual_key = VirtualKeyFromKeysym(base);
      const unsigned code = k.keycode & 0xFF;
      if (ev.type == KeyPress) {
        e.type = EventType::KeyDown;
        e.repeat = keys_down.test(code);
        // A held key keeps the code it was pressed with, even if its keycode is mapped to
        // another symbol meanwhile.
        if (e.repeat) e.virtual_key = pressed_keys[code];
        keys_down.set(code);
        pressed_keys[code] = e.virtual_key;
        // XLookupString's ASCII includes the control characters Ctrl makes; beyond ASCII its
        // text follows the locale's encoding, so the character comes from the keysym, in the
        // platform's code page like all its text.
        std::string chars;
        if (length > 0 && static_cast<std::uint8_t>(text[0]) < 0x80)
          chars.assign(text, static_cast<std::size_t>(length));
        else if (const int c = CodePageCharacterFromKeysym(sym); c >= 0)
          chars.push_back(static_cast<char>(c));
        // The Delete key makes no character on the platform.
        chars.erase(std::remove(chars.begin(), chars.end(), '\x7F'), chars.end());
        // The press carries its own character, so nothing that comes between the two (a
        // modifier's press read in the same batch, a nested loop) can part them: it becomes
        // the press's one WM_CHAR. Text beyond the first character, or from a key the
        // platform has no code for, follows as characters of its own.
        std::size_t first_free = 0;
        if (e.virtual_key) {
          if (!chars.empty()) e.character = static_cast<std::uint8_t>(chars[0]);
          first_free = chars.empty() ? 0 : 1;
          Queue(e);
        }
        for (std::size_t i = first_free; i < chars.size(); ++i) {
          Event ch = e;
          ch.type = EventType::Char;
          ch.character = static_cast<std::uint8_t>(chars[i]);
          ch.virtual_key = 0;
          Queue(ch);
        }
      } else {
        e.type = EventType::KeyUp;
        if (keys_down.test(code)) e.virtual_key = pressed_keys[code];
        keys_down.reset(code);
        pressed_keys[code] = 0;
        if (e.virtual_key) Queue(e);
      }
      break;
    }
    case MotionNotify: {
      // Only the latest position matters.
      while (XEventsQueued(display, QueuedAfterReading)) {
        XEvent next;
        XPeekEvent(display, &next);
        if (next.type != MotionNotify || next.xmotion.window != ev.xmotion.window) break;
        XNextEvent(display, &ev);
      }
      const XMotionEvent& m = ev.xmotion;
      const int px = ToPlatform(m.x_root), py = ToPlatform(m.y_root);
      if (drag && !(m.state & Button1Mask)) {
        // The button is up though its release never reached the drag: the drag is over.
        drag.reset();
        ApplyGrab();
      }
      if (drag) {
        WindowRecord* dw = Find(drag->window);
        if (!dw) {
          drag.reset();
          break;
        }
        const int dx = px - drag->start_x, dy = py - drag->start_y;
        PixelRect f = drag->start_frame;
        constexpr int kMin = 8;
        const int d = drag->direction;
        if (d == 8) {
          f.left += dx;
          f.right += dx;
          f.top += dy;
          f.bottom += dy;
        } else {
          if (d == 0 || d == 6 || d == 7) f.left = std::min(f.left + dx, f.right - kMin);
          if (d == 2 || d == 3 || d == 4) f.right = std::max(f.right + dx, f.left + kMin);
          if (d == 0 || d == 1 || d == 2) f.top = std::min(f.top + dy, f.bottom - kMin);
          if (d == 4 || d == 5 || d == 6) f.bottom = std::max(f.bottom + dy, f.top + kMin);
        }
        MoveWindowTo(*dw, f);
        Event e;
        e.type = EventType::Moved;
        e.window = dw->id;
        e.rect = dw->frame;
        e.time_ms = EventTime(m.time);
        Queue(e);
        break;
      }
      Event e;
      e.type = EventType::MouseMove;
      e.window = captured ? captured : (w ? w->id : (confined ? confined_to : 0));
      e.x = px;
      e.y = py;
      e.time_ms = EventTime(m.time);
      SetModifiers(e, m.state);
      Queue(e);
      break;
    }
    case ButtonPress:
    case ButtonRelease: {
      const XButtonEvent& b = ev.xbutton;
      if (manager_move && b.button == Button1) {
        if (ev.type == ButtonRelease)
          CancelManagerMove();
        else
          manager_move = 0;
      }
      if (drag) {
        if (ev.type == ButtonRelease) {
          drag.reset();
          ApplyGrab();
        }
        break;
      }
      const MouseButton button = ButtonOf(b.button);
      if (button == kind::kNoButton) break;
      if (ev.type == ButtonRelease && w && !w->menu) RaiseUnmanagedOwned(*this, *w);
      if (ev.type == ButtonPress && w && !w->menu && !WindowManagerRunning()) {
        // Nobody else gives the keyboard to the window that was clicked.
        ErrorTrap trap(display);
        AskedFocus(w->xid);
        XSetInputFocus(display, w->xid, RevertToParent, b.time);
        trap.Failed();
      }
      Event e;
      e.type = ev.type == ButtonPress ? EventType::ButtonDown : EventType::ButtonUp;
      e.button = button;
      e.window = captured ? captured : (w ? w->id : (confined ? confined_to : 0));
      e.x = ToPlatform(b.x_root);
      e.y = ToPlatform(b.y_root);
      e.time_ms = EventTime(b.time);
      SetModifiers(e, b.state);
      Queue(e);
      break;
    }
    case PropertyNotify: {
      const XPropertyEvent& p = ev.xproperty;
      last_time = p.time;
      if (w && p.atom == atoms.net_wm_state) OnWindowStateChanged(*w);
      if (p.window == root && p.atom == atoms.platform_palette && p.state == PropertyNewValue) {
        OnSharedPaletteChanged(p.time);
      } else if (p.window == root && p.atom == atoms.platform_palette_notice &&
                 p.state == PropertyNewValue) {
        OnPaletteNotice(p.time);
      } else if (p.atom == atoms.wm_state && p.state == PropertyNewValue && w &&
                 p.window == w->xid && w->visible) {
        // The window manager's word on the window: iconified or shown.
        const long state = WindowState(*w);
        if (state == IconicState && !w->minimized)
          DesktopMinimized(*w);
        else if (state == NormalState && w->minimized)
          DesktopRestored(*w);
      } else if (p.state == PropertyDelete) {
        ContinueTransfers(p);
      }
      break;
    }
    case SelectionRequest:
      HandleSelectionRequest(ev.xselectionrequest);
      break;
    case SelectionClear:
      HandleSelectionClear(ev.xselectionclear);
      break;
    case MappingNotify:
      if (ev.xmapping.request == MappingKeyboard || ev.xmapping.request == MappingModifier)
        XRefreshKeyboardMapping(&ev.xmapping);
      break;
    default:
      break;
  }
}

bool X11Host::WaitEvent(Event& event, int timeout_ms) {
  State& s = *s_;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (s.pending_head < s.pending.size()) {
      event = s.pending[s.pending_head++];
      if (s.pending_head == s.pending.size()) {
        s.pending.clear();
        s.pending_head = 0;
      }
      if (event.type == EventType::PaletteChanged) s.ShowSharedColors();
      return true;
    }
    if (!s.lost && DisplayIsLost(s.display)) s.lost = true;
    if (s.lost) {
      // Every wait from now on says the same, so a program that misses it still ends.
      event = Event{};
      event.type = EventType::DisplayLost;
      event.time_ms = s.Now();
      return true;
    }
    const int sig = SignalPipeReadEnd();
    if (const int signo = TakeSignal()) {
      Event e;
      e.type = EventType::Terminate;
      e.signal_number = signo;
      e.time_ms = s.Now();
      s.Queue(e);
      continue;
    }
    while (!s.lost && XPending(s.display) > 0) {
      XEvent ev;
      XNextEvent(s.display, &ev);
      s.Translate(ev);
      if (DisplayIsLost(s.display)) s.lost = true;
    }
    if (DisplayIsLost(s.display)) s.lost = true;
    if (s.pending_head < s.pending.size() || s.lost) continue;
    int wait = -1;
    if (timeout_ms >= 0) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
      if (spent >= timeout_ms) return false;
      wait = static_cast<int>(timeout_ms - spent);
    }
    XFlush(s.display);
    // Flushing may have read events into Xlib's queue, where the socket no longer shows
    // them: waiting on it then would leave them there (a drop's data, say) until the next.
    if (XEventsQueued(s.display, QueuedAlready) > 0) continue;
    // A closed pipe or no session manager is -1, which poll passes over.
    pollfd fds[3] = {{ConnectionNumber(s.display), POLLIN, 0},
                     {sig, POLLIN, 0},
                     {s.SessionManagerFd(), POLLIN, 0}};
    poll(fds, 3, wait);
    if (fds[2].revents) s.ProcessSessionManager();
    if (fds[0].revents & (POLLHUP | POLLERR)) {
      // The next read reports the broken connection through the I/O error handler.
      XNoOp(s.display);
      XSync(s.display, False);
      if (DisplayIsLost(s.display)) s.lost = true;
    }
  }
}

}  // namespace platform::host::x11
