// Mouse and keyboard: host events become the classic input messages (hit-tested, with
// key-state flags, double clicks and activation by click), the key-state table, mouse
// capture, pointer confinement and the cursor.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>

#include "platform/user/cursor_icon.h"
#include "platform/user/message_queue.h"
#include "platform/user/session_end.h"
#include "platform/user/window_manager.h"

namespace platform::user {
namespace {

struct InputState {
  std::array<std::uint8_t, 256> keys{};  // 0x80 down, 0x01 toggled
  HWND capture = 0;
  // Another key or a press came while Alt was held (at the latest Alt release, for its
  // message): that Alt was a modifier and opens no menu.
  bool alt_spoiled = false, alt_released_spoiled = false;
  POINT cursor{0, 0};
  bool cursor_known = false;
  bool clipped = false;
  RECT clip{};
  HCURSOR cursor_shape = 0;
  int show_count = 0;
  UINT double_click_ms = 500;
  // The last button press, for double clicks.
  HWND last_hwnd = 0;
  UINT last_button_message = 0;
  std::uint32_t last_time = 0;
  POINT last_point{};
  // Characters the host gave with key presses, until TranslateMessage takes them.
  struct KeyCharacter {
    std::uint32_t time;
    WPARAM vk;
    std::uint8_t character;
  };
  std::deque<KeyCharacter> key_characters;
};

InputState& S() {
  static InputState s;
  return s;
}

HWND WindowOfHost(host::HostWindowId id) {
  if (!id) return 0;
  for (HWND h : TopLevelOrder())
    if (Window* w = LookupWindow(h); w && w->host_window == id) return h;
  return 0;
}

bool EnabledChain(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  while (w) {
    if (w->style & WS_DISABLED) return false;
    if (IsTopLevel(*w)) return true;
    w = LookupWindow(w->parent);
  }
  return false;
}

// The window a user reaches through a disabled top-level window: the topmost visible, enabled
// window it owns, directly or through others (the dialog that disabled it).
HWND EnabledOwnedWindow(HWND owner) {
  if (HWND last = LastActivePopup(owner)) return last;
  for (HWND h : TopLevelOrder()) {
    Window* w = LookupWindow(h);
    if (!w || h == owner || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED) || w->destroying)
      continue;
    Window* x = w;
    for (int depth = 0; x && x->owner && depth < 64; ++depth) {
      if (x->owner == owner) return h;
      x = LookupWindow(x->owner);
    }
  }
  return 0;
}

// A click on, or the desktop's focus given to, a window disabled by a dialog it owns brings
// that dialog to the front, active, instead of leaving the program with no active window.
void ActivateInsteadOfDisabled(HWND disabled) {
  if (HWND popup = EnabledOwnedWindow(disabled)) {
    if (popup != ActiveWindowInternal()) {
      ActivateWindow(popup, WA_CLICKACTIVE);
    } else {
      BringWindowToTop(popup);
    }
  }
}

LPARAM PackPoint(int x, int y) {
  return MAKELONG(static_cast<WORD>(static_cast<std::int16_t>(x)),
                  static_cast<WORD>(static_cast<std::int16_t>(y)));
}

void SyncModifiers(const host::Event& e) {
  auto set = [](int vk, bool down) {
    if (down)
      S().keys[vk] |= 0x80;
    else
      S().keys[vk] &= static_cast<std::uint8_t>(~0x80);
  };
  set(VK_SHIFT, e.shift);
  set(VK_CONTROL, e.control);
  set(VK_MENU, e.alt);
}

UINT ButtonMessage(host::MouseButton b, bool down) {
  switch (b) {
    case host::MouseButton::Left:
      return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case host::MouseButton::Right:
      return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case host::MouseButton::Middle:
      return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default:
      return 0;
  }
}

int ButtonKey(host::MouseButton b) {
  switch (b) {
    case host::MouseButton::Left:
      return VK_LBUTTON;
    case host::MouseButton::Right:
      return VK_RBUTTON;
    case host::MouseButton::Middle:
      return VK_MBUTTON;
    default:
      return 0;
  }
}

MSG Make(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, const host::Event& e) {
  return MSG{hwnd, message, wparam, lparam, e.time_ms, S().cursor};
}

void MouseEvent(const host::Event& e) {
  InputState& s = S();
  POINT p{e.x, e.y};
  if (s.clipped) {
    p.x = std::clamp(p.x, s.clip.left, std::max(s.clip.left, s.clip.right - 1));
    p.y = std::clamp(p.y, s.clip.top, std::max(s.clip.top, s.clip.bottom - 1));
  }
  s.cursor = p;
  s.cursor_known = true;
  SyncModifiers(e);
  const bool down = e.type == host::EventType::ButtonDown;
  const bool up = e.type == host::EventType::ButtonUp;
  if (down || up) SetKeyDown(ButtonKey(e.button), down);
  if (down) s.alt_spoiled = true;

  // With the capture, everything goes to the capturing window as client input.
  if (Window* cw = LookupWindow(s.capture)) {
    POINT o = ClientScreenOrigin(*cw);
    UINT msg = e.type == host::EventType::MouseMove ? WM_MOUSEMOVE : ButtonMessage(e.button, down);
    if (msg) PostInput(Make(s.capture, msg, MouseKeyFlags(), PackPoint(p.x - o.x, p.y - o.y), e));
    return;
  }

  HWND top = WindowOfHost(e.window);
  HWND target = top ? DeepestChildAt(top, p) : WindowAtScreenPoint(p);
  if (!target) return;
  LRESULT hit = SendMessage(target, WM_NCHITTEST, 0, PackPoint(p.x, p.y));
  if (!LookupWindow(target)) return;
  // A window that is see-through to the mouse (a label, a group frame) passes it to the
  // window beneath: a sibling under it, or else its parent.
  std::vector<HWND> see_through;
  for (int depth = 0; hit == HTTRANSPARENT && depth < 32; ++depth) {
    see_through.push_back(target);
    target = top ? DeepestChildAt(top, p, &see_through) : WindowAtScreenPoint(p, &see_through);
    if (!target) return;
    hit = SendMessage(target, WM_NCHITTEST, 0, PackPoint(p.x, p.y));
    if (!LookupWindow(target)) return;
  }
  if (hit == HTTRANSPARENT) return;
  if (!EnabledChain(target)) hit = HTERROR;
  UINT base = e.type == host::EventType::MouseMove ? WM_MOUSEMOVE : ButtonMessage(e.button, down);
  if (!base) return;
  SendMessage(target, WM_SETCURSOR, target,
              MAKELONG(static_cast<WORD>(hit), static_cast<WORD>(base)));
  if (!LookupWindow(target)) return;
  if (hit == HTERROR || hit == HTNOWHERE) {
    if (down && hit == HTERROR) {
      MessageBeep(0);
      if (Window* w = LookupWindow(target)) {
        Window* topw = TopLevelOf(*w);
        if (topw && (topw->style & WS_DISABLED)) ActivateInsteadOfDisabled(topw->handle);
      }
    }
    return;
  }

  if (down) {
    Window* w = LookupWindow(target);
    Window* topw = w ? TopLevelOf(*w) : nullptr;
    if (topw && topw->handle != ActiveWindowInternal()) {
      LRESULT how = SendMessage(target, WM_MOUSEACTIVATE, topw->handle,
                                MAKELONG(static_cast<WORD>(hit), static_cast<WORD>(base)));
      if (how != MA_NOACTIVATE && LookupWindow(topw->handle))
        ActivateWindow(topw->handle, WA_CLICKACTIVE);
      if (how == MA_ACTIVATEANDEAT || !LookupWindow(target)) return;
    }
  }

  UINT message = base;
  if (down) {
    // A second press of the same button on the same window, soon and near enough.
    bool dbl = s.last_hwnd == target && s.last_button_message == base &&
               e.time_ms - s.last_time <= s.double_click_ms &&
               std::abs(p.x - s.last_point.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
               std::abs(p.y - s.last_point.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
    Window* w = LookupWindow(target);
    bool wants = hit != HTCLIENT || (w && w->window_class && (w->window_class->style & CS_DBLCLKS));
    if (dbl && wants) {
      message = base + 2;  // the double-click message follows the up message
      s.last_hwnd = 0;
    } else {
      s.last_hwnd = target;
      s.last_button_message = base;
      s.last_time = e.time_ms;
      s.last_point = p;
    }
  }
  if (hit == HTCLIENT) {
    Window* w = LookupWindow(target);
    POINT o = ClientScreenOrigin(*w);
    PostInput(Make(target, message, MouseKeyFlags(), PackPoint(p.x - o.x, p.y - o.y), e));
  } else {
    // The non-client messages sit 0x160 below the client ones.
    UINT nc = message - (WM_MOUSEMOVE - WM_NCMOUSEMOVE);
    PostInput(Make(target, nc, static_cast<WPARAM>(hit), PackPoint(p.x, p.y), e));
  }
}

void KeyEvent(const host::Event& e) {
  InputState& s = S();
  const bool down = e.type == host::EventType::KeyDown;
  const int vk = e.virtual_key & 0xFF;
  const bool was_down = (s.keys[vk] & 0x80) != 0;
  if (vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU) SyncModifiers(e);
  if (vk == VK_MENU && down && !was_down)
    s.alt_spoiled = false;
  else if (vk != VK_MENU && down)
    s.alt_spoiled = true;
  if (vk == VK_MENU && !down) s.alt_released_spoiled = s.alt_spoiled;
  SetKeyDown(vk, down);
  const bool alt = (s.keys[VK_MENU] & 0x80) != 0;
  HWND target = GetFocus();
  bool sys = alt || vk == VK_F10 || vk == VK_MENU;
  if (!target) {
    target = ActiveWindowInternal();
    sys = true;  // with no focus, keys go to the active window as system keys
  }
  if (!target) return;
  if (down && e.character) AttachKeyCharacter(e.time_ms, static_cast<WPARAM>(vk), e.character);
  DWORD lparam = 1;  // repeat count
  if (alt) lparam |= 1u << 29;
  if (down && (e.repeat || was_down)) lparam |= 1u << 30;
  if (!down) lparam |= 3u << 30;
  UINT message = sys ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  PostInput(Make(target, message, static_cast<WPARAM>(vk), static_cast<LPARAM>(lparam), e));
}

}  // namespace

bool AltReleasedAlone() { return !S().alt_released_spoiled; }

HWND CaptureWindow() { return LookupWindow(S().capture) ? S().capture : 0; }

void SetKeyDown(int vk, bool down) {
  if (vk <= 0 || vk > 255) return;
  std::uint8_t& k = S().keys[vk];
  if (down) {
    if (!(k & 0x80)) k ^= 0x01;
    k |= 0x80;
  } else {
    k &= static_cast<std::uint8_t>(~0x80);
  }
}

WPARAM MouseKeyFlags() {
  const auto& k = S().keys;
  WPARAM f = 0;
  if (k[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
  if (k[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
  if (k[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
  if (k[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (k[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  return f;
}

void AttachKeyCharacter(std::uint32_t time, WPARAM virtual_key, std::uint8_t character) {
  auto& q = S().key_characters;
  q.push_back(InputState::KeyCharacter{time, static_cast<WPARAM>(virtual_key & 0xFF), character});
  while (q.size() > 64) q.pop_front();  // presses never translated
}

std::uint8_t CharacterForKey(const MSG& key) {
  InputState& s = S();
  const WPARAM virtual_key = key.wParam;
  for (auto it = s.key_characters.begin(); it != s.key_characters.end(); ++it) {
    if (it->time == key.time && it->vk == (virtual_key & 0xFF)) {
      std::uint8_t c = it->character;
      s.key_characters.erase(it);
      return c;
    }
  }
  // Without a character from the host, the key's own (the layout the virtual keys name).
  const bool shift = (s.keys[VK_SHIFT] & 0x80) != 0;
  const bool control = (s.keys[VK_CONTROL] & 0x80) != 0;
  const bool caps = (s.keys[VK_CAPITAL] & 0x01) != 0;
  const int vk = virtual_key & 0xFF;
  if (vk >= 'A' && vk <= 'Z') {
    if (control) return static_cast<std::uint8_t>(vk - 'A' + 1);
    return static_cast<std::uint8_t>((shift != caps) ? vk : vk + 0x20);
  }
  if (control) return 0;
  if (vk >= '0' && vk <= '9') {
    static const char shifted[] = ")!@#$%^&*(";
    return static_cast<std::uint8_t>(shift ? shifted[vk - '0'] : vk);
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
    return static_cast<std::uint8_t>('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE:
      return ' ';
    case VK_RETURN:
      return '\r';
    case VK_BACK:
      return '\b';
    case VK_TAB:
      return '\t';
    case VK_ESCAPE:
      return 0x1B;
    case VK_MULTIPLY:
      return '*';
    case VK_ADD:
      return '+';
    case VK_SUBTRACT:
      return '-';
    case VK_DECIMAL:
      return '.';
    case VK_DIVIDE:
      return '/';
    case 0xBA:
      return shift ? ':' : ';';
    case 0xBB:
      return shift ? '+' : '=';
    case 0xBC:
      return shift ? '<' : ',';
    case 0xBD:
      return shift ? '_' : '-';
    case 0xBE:
      return shift ? '>' : '.';
    case 0xBF:
      return shift ? '?' : '/';
    case 0xC0:
      return shift ? '~' : '`';
    case 0xDB:
      return shift ? '{' : '[';
    case 0xDC:
      return shift ? '|' : '\\';
    case 0xDD:
      return shift ? '}' : ']';
    case 0xDE:
      return shift ? '"' : '\'';
    default:
      return 0;
  }
}

void TranslateHostEvent(const host::Event& e) {
  switch (e.type) {
    case host::EventType::MouseMove:
    case host::EventType::ButtonDown:
    case host::EventType::ButtonUp:
      MouseEvent(e);
      break;
    case host::EventType::KeyDown:
    case host::EventType::KeyUp:
      KeyEvent(e);
      break;
    case host::EventType::Char: {
      HWND target = GetFocus() ? GetFocus() : ActiveWindowInternal();
      if (target) PostInput(Make(target, WM_CHAR, e.character, 1, e));
      break;
    }
    case host::EventType::CloseRequest:
      if (HWND h = WindowOfHost(e.window)) PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case host::EventType::SessionEnd:
      SendEndSession();
      break;
    case host::EventType::Terminate:
      EndSessionForSignal(e.signal_number);
      break;
    case host::EventType::FocusIn:
      if (HWND h = WindowOfHost(e.window)) {
        Window* w = LookupWindow(h);
        if (w && (w->style & WS_DISABLED)) {
          ActivateInsteadOfDisabled(h);
        } else if (w && h != ActiveWindowInternal()) {
          ActivateFromHost(h);
        } else if (HWND active = ActiveWindowInternal()) {
          // The program was active before the desktop gave it the focus (it had just
          // started, or the focus came back): its palette may now take the screen's.
          CallProc(active, WM_QUERYNEWPALETTE, 0, 0);
        }
      }
      break;
    case host::EventType::FocusOut:
      // While a menu is open its pop-ups may take the desktop's focus for a moment: the
      // program stays active.
      if (IsMenuActive()) break;
      if (!e.window || WindowOfHost(e.window) == ActiveWindowInternal()) SetAppActive(false);
      break;
    case host::EventType::Moved:
      // The desktop moved or sized the window: that is where it is now, told to the program
      // without being asked of the host again.
      if (HWND h = WindowOfHost(e.window)) {
        Window* w = LookupWindow(h);
        if (w) {
          w->host_frame = e.rect;
          w->host_frame_known = true;
        }
        if (w && !w->minimized) PlaceWindow(h, ToRect(e.rect), true);
      }
      break;
    case host::EventType::Expose:
      if (HWND h = WindowOfHost(e.window)) {
        Window* w = LookupWindow(h);
        if (w && host::HasHost()) host::CurrentHost().Present(w->host_window, w->surface, e.rect);
      }
      break;
    case host::EventType::PaletteIsChanging:
      SendMessage(0xFFFF, WM_PALETTEISCHANGING, 0, 0);
      break;
    case host::EventType::PaletteChanged:
      SendMessage(0xFFFF, WM_PALETTECHANGED, 0, 0);
      break;
    case host::EventType::DisplayLost:
      PostQuitMessage(0);
      break;
    case host::EventType::Maximized:
    case host::EventType::Unmaximized:
      if (HWND h = WindowOfHost(e.window))
        HostChangedMaximized(h, e.type == host::EventType::Maximized);
      break;
    case host::EventType::FilesDropped:
      if (HWND h = WindowOfHost(e.window)) DeliverDroppedFiles(h, e.files, e.x, e.y);
      break;
    case host::EventType::ForeignMessage:
      // Another program's message waits in the queue like one posted here. Only messages
      // whose parameters are plain numbers cross: a pointer from another process would
      // point at nothing here.
      if (HWND h = WindowOfHost(e.window)) {
        if (e.message == WM_COMMAND || e.message == WM_SYSCOMMAND || e.message == WM_CLOSE)
          PostMessage(h, static_cast<UINT>(e.message), static_cast<WPARAM>(e.wparam),
                      static_cast<LPARAM>(e.lparam));
      }
      break;
    case host::EventType::Minimized:
    case host::EventType::Restored:
      // The desktop's minimise and restore are the program's own: its window, or the one that
      // owns it (a desktop minimises an owned window with its owner), is told as when its
      // own minimise button or the system menu was used.
      if (HWND h = WindowOfHost(e.window)) {
        Window* w = LookupWindow(h);
        for (int depth = 0; w && w->owner && depth < 64; ++depth) w = LookupWindow(w->owner);
        if (!w || !(w->style & WS_VISIBLE)) break;
        // Posted whatever the window's state now: a minimise posted a moment ago and not yet
        // carried out must be followed by this restore, not have it dropped.
        const bool minimize = e.type == host::EventType::Minimized;
        if (minimize && w->minimized) break;
        PostMessage(w->handle, WM_SYSCOMMAND, minimize ? SC_MINIMIZE : SC_RESTORE, 0);
      }
      break;
    case host::EventType::None:
      break;
  }
}

void ResetInput() { S() = InputState{}; }

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

HWND SetCapture(HWND hwnd) {
  HWND old = CaptureWindow();
  Window* w = LookupWindow(hwnd);
  if (!w) return old;
  S().capture = hwnd;
  if (host::HasHost()) {
    Window* top = TopLevelOf(*w);
    host::CurrentHost().CapturePointer(top ? top->host_window : 0, true);
  }
  return old;
}

void ReleaseCapture() {
  HWND old = S().capture;
  S().capture = 0;
  if (host::HasHost() && old) {
    Window* w = LookupWindow(old);
    Window* top = w ? TopLevelOf(*w) : nullptr;
    host::CurrentHost().CapturePointer(top ? top->host_window : 0, false);
  }
}

HWND GetCapture() { return CaptureWindow(); }

void ClipCursor(const RECT* rect) {
  InputState& s = S();
  s.clipped = rect != nullptr;
  if (rect) s.clip = *rect;
  if (!host::HasHost()) return;
  HWND active = ActiveWindowInternal();
  Window* w = LookupWindow(active);
  if (rect) {
    PixelRect area = ToPixelRect(*rect);
    host::CurrentHost().ConfinePointer(w ? w->host_window : 0, &area);
    s.cursor.x = std::clamp(s.cursor.x, rect->left, std::max(rect->left, rect->right - 1));
    s.cursor.y = std::clamp(s.cursor.y, rect->top, std::max(rect->top, rect->bottom - 1));
  } else {
    host::CurrentHost().ConfinePointer(w ? w->host_window : 0, nullptr);
  }
}

void GetClipCursor(LPRECT rect) {
  if (!rect) return;
  if (S().clipped)
    *rect = S().clip;
  else
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void GetCursorPos(LPPOINT point) {
  if (!point) return;
  InputState& s = S();
  if (!s.cursor_known && host::HasHost()) {
    host::CurrentHost().PointerPosition(s.cursor.x, s.cursor.y);
    s.cursor_known = true;
  }
  *point = s.cursor;
}

void SetCursorPos(int x, int y) {
  InputState& s = S();
  if (s.clipped) {
    x = std::clamp(x, s.clip.left, std::max(s.clip.left, s.clip.right - 1));
    y = std::clamp(y, s.clip.top, std::max(s.clip.top, s.clip.bottom - 1));
  }
  s.cursor = POINT{x, y};
  s.cursor_known = true;
  if (host::HasHost()) host::CurrentHost().WarpPointer(x, y);
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = S().cursor_shape;
  if (cursor && !IsCursorHandle(cursor)) return old;
  S().cursor_shape = cursor;
  if (cursor != old && S().show_count >= 0) ApplyCursor(cursor);
  return old;
}

int ShowCursor(BOOL show) {
  InputState& s = S();
  const bool was_shown = s.show_count >= 0;
  s.show_count += show ? 1 : -1;
  const bool shown = s.show_count >= 0;
  if (shown != was_shown && host::HasHost()) {
    if (shown) {
      ApplyCursor(s.cursor_shape);
    } else {
      // Hidden: a cursor that is all screen.
      host::CursorImage none;
      none.and_mask.assign(32 * 32, 1);
      none.xor_mask.assign(32 * 32, 0);
      host::CurrentHost().SetCursor(&none);
    }
  }
  return s.show_count;
}

int GetKeyState(int virtual_key) {
  if (virtual_key <= 0 || virtual_key > 255) return 0;
  std::uint8_t k = S().keys[virtual_key];
  return static_cast<std::int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

int GetAsyncKeyState(int virtual_key) {
  if (virtual_key <= 0 || virtual_key > 255) return 0;
  return (S().keys[virtual_key] & 0x80) ? static_cast<std::int16_t>(0x8000) : 0;
}

UINT GetDoubleClickTime() { return S().double_click_ms; }
void SetDoubleClickTime(UINT ms) { S().double_click_ms = ms ? ms : 500; }

void MessageBeep(UINT /*kind*/) {
  if (host::HasHost()) host::CurrentHost().Beep();
}
