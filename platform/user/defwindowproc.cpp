// The default handling of every message a window procedure passes on.
#include <algorithm>
#include <cstring>

#include "platform/user/cursor_icon.h"
#include "platform/user/input.h"
#include "platform/user/menu_track.h"
#include "platform/user/message_queue.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"
#include "platform/user/scrollbar.h"
#include "platform/user/window.h"

namespace platform::user {
namespace {

// Answers the messages a window procedure leaves to it, working from the Window record found by
// handle. Presses on the frame become WM_SYSCOMMAND messages sent back through the window's own
// procedure, so a program can take a command before SysCommand carries it out. The reduce and zoom
// boxes first run an event loop of their own until the button comes up. One flag lives between
// messages: Alt going down sets it, other keys clear it, and it decides whether releasing Alt
// opens the menu.
bool alt_alone = false;  // Alt went down and nothing else since: its release opens the menu

// Gives the brush to fill with, or 0 when there is nothing to erase with. A live brush handle is
// tested before the range of colour numbers, so a handle wins over a number. `temporary` is true
// only for a brush made here, which the caller must delete.
HBRUSH BackgroundBrush(HBRUSH value, bool& temporary) {
  temporary = false;
  if (!value) return 0;
  if (core::KindOfHandle(value) == core::HandleKind::Brush) return value;
  // COLOR_xxx + 1 names a system colour.
  if (value >= 1 && value <= COLOR_BTNHIGHLIGHT + 1) {
    // A background of COLOR_WINDOW + 1 ends as GetSysColor(COLOR_WINDOW). The offset keeps 0 free
    // to mean no brush, as the first system colour is itself number 0.
    temporary = true;
    return CreateSolidBrush(GetSysColor(value - 1));
  }
  return 0;
}

// Answers 1 when the background was filled and 0 when it was left as it is.
LRESULT EraseBackground(HWND hwnd, HDC dc) {
  Window* w = LookupWindow(hwnd);
  if (!w || !w->window_class || !dc) return 0;
  bool temporary = false;
  HBRUSH brush = BackgroundBrush(w->window_class->background, temporary);
  if (!brush) return 0;
  RECT box{};
  GetClipBox(dc, &box);
  FillRect(dc, &box, brush);
  // A brush from the class is used again for the next erase, so only the one made from a colour
  // number goes.
  if (temporary) DeleteObject(brush);
  return 1;
}

// Holds a caption box down while the button is held; true when released over it.
bool TrackCaptionBox(HWND hwnd, int hit) {
  bool inside = true;
  DrawNonClientPressed(hwnd, hit);
  for (;;) {
    PresentAll();
    host::Event e;
    if (!NextHostEvent(e, -1)) continue;
    // The window can be destroyed while an event is handled; false then keeps the caller from
    // sending a command.
    if (!LookupWindow(hwnd)) return false;
    if (e.type == host::EventType::MouseMove || e.type == host::EventType::ButtonUp) {
      SetCursorPos(e.x, e.y);
      bool now = DefaultHitTest(hwnd, POINT{e.x, e.y}) == hit;
      // Redraws only when the pointer crosses the edge of the box, which comes up outside it and
      // goes down again on return.
      if (now != inside) {
        inside = now;
        if (inside)
          DrawNonClientPressed(hwnd, hit);
        else
          DrawNonClientArea(hwnd);
      }
      if (e.type == host::EventType::ButtonUp) {
        // The release is used up here and never reaches TranslateHostEvent, so the key state is
        // set by hand; otherwise the button would still count as held.
        SetKeyDown(VK_LBUTTON, false);
        break;
      }
    } else if (e.type == host::EventType::DisplayLost) {
      TranslateHostEvent(e);
      // Losing the display counts as a release outside the box: no command follows.
      inside = false;
      break;
    } else if (e.type != host::EventType::KeyDown && e.type != host::EventType::KeyUp &&
               e.type != host::EventType::Char && e.type != host::EventType::ButtonDown) {
      // Keys, characters and further presses are dropped while the box is held; other events take
      // their usual way.
      TranslateHostEvent(e);
    }
  }
  if (LookupWindow(hwnd)) DrawNonClientArea(hwnd);
  return inside;
}

// Translates the part of the frame that was hit into a system command. The low four bits of the
// command can carry a detail for SysCommand, and lparam passes the pointer position on.
LRESULT NcButtonDown(HWND hwnd, WPARAM hit, LPARAM lparam) {
  Window* w = LookupWindow(hwnd);
  if (!w) return 0;
  POINT p = MAKEPOINT(lparam);
  switch (hit) {
    case HTCAPTION:
      if (IsTopLevel(*w) && w->minimized) {
        // On an icon: a drag moves nothing here; a click opens the system menu.
        if (w->style & WS_SYSMENU)
          SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, lparam);
        return 0;
      }
      if (!w->maximized) SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lparam);
      return 0;
    case HTSYSMENU:
      SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, lparam);
      return 0;
    case HTMENU:
      SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU, lparam);
      return 0;
    case HTREDUCE:
      if (TrackCaptionBox(hwnd, HTREDUCE)) SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lparam);
      return 0;
    case HTZOOM:
      if (TrackCaptionBox(hwnd, HTZOOM)) {
        // Looked up afresh, as the tracking loop handles events that can destroy the window or
        // change its state.
        Window* x = LookupWindow(hwnd);
        SendMessage(hwnd, WM_SYSCOMMAND, x && x->maximized ? SC_RESTORE : SC_MAXIMIZE, lparam);
      }
      return 0;
    case HTVSCROLL:
      SendMessage(hwnd, WM_SYSCOMMAND, SC_VSCROLL + HTVSCROLL, lparam);
      return 0;
    case HTHSCROLL:
      SendMessage(hwnd, WM_SYSCOMMAND, SC_HSCROLL + HTHSCROLL, lparam);
      return 0;
    default:
      // Edges travel as 1 to 8 in the low bits, leaving 0 for a size command that names no edge.
      // HTBOTTOMRIGHT (17) is sent as 17 - 10 + 1 = 8, and SysCommand turns it back with 10 + 8 -
      // 1 = 17.
      if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT && (w->style & WS_THICKFRAME) && !w->maximized)
        SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + 1), lparam);
      else if (hit == HTSIZE && (w->style & WS_THICKFRAME))
        SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + (HTBOTTOMRIGHT - HTLEFT + 1), lparam);
      (void)p;
      return 0;
  }
}

LRESULT SysCommand(HWND hwnd, WPARAM command, LPARAM lparam) {
  Window* w = LookupWindow(hwnd);
  if (!w) return 0;
  // Strips the detail bits: SC_MOVE + HTCAPTION is 0xF012 and is handled as SC_MOVE, 0xF010.
  const WPARAM code = command & 0xFFF0;
  POINT p = MAKEPOINT(lparam);
  switch (code) {
    case SC_CLOSE:
      if (w->window_class && (w->window_class->style & CS_NOCLOSE)) return 0;
      SendMessage(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case SC_MINIMIZE:
      ShowWindow(hwnd, SW_MINIMIZE);
      return 0;
    case SC_MAXIMIZE:
      ShowWindow(hwnd, SW_SHOWMAXIMIZED);
      return 0;
    case SC_RESTORE:
      ShowWindow(hwnd, SW_RESTORE);
      return 0;
    case SC_MOVE: {
      // HTCAPTION in the low bits marks a move begun with the mouse; without it the point (-1, -1)
      // says there is no starting position.
      bool mouse = (command & 0x000F) == HTCAPTION;
      DragMoveOrSize(hwnd, HTCAPTION, mouse ? p : POINT{-1, -1});
      return 0;
    }
    case SC_SIZE: {
      int edge = static_cast<int>(command & 0x000F);
      // With no edge given, the bottom right corner is the one that moves.
      int hit = edge ? HTLEFT + edge - 1 : HTBOTTOMRIGHT;
      DragMoveOrSize(hwnd, hit, edge ? p : POINT{-1, -1});
      return 0;
    }
    case SC_MOUSEMENU:
      TrackMenuFromMouse(hwnd, p, (command & 0x000F) == HTSYSMENU);
      return 0;
    case SC_KEYMENU:
      // The low word of lparam is the letter typed with Alt, or 0 when Alt or F10 alone asked for
      // the menu.
      TrackMenuFromKeyboard(hwnd, static_cast<WPARAM>(LOWORD(static_cast<DWORD>(lparam))));
      return 0;
    case SC_VSCROLL:
      TrackScrollBar(hwnd, SB_VERT, p);
      return 0;
    case SC_HSCROLL:
      TrackScrollBar(hwnd, SB_HORZ, p);
      return 0;
    default:
      return 0;
  }
}

HCURSOR SizeCursor(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT:
      return LoadCursor(0, IDC_SIZEWE);
    case HTTOP:
    case HTBOTTOM:
      return LoadCursor(0, IDC_SIZENS);
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
    case HTSIZE:
      return LoadCursor(0, IDC_SIZENWSE);
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      return LoadCursor(0, IDC_SIZENESW);
    default:
      return LoadCursor(0, IDC_ARROW);
  }
}

}  // namespace
}  // namespace platform::user

using namespace platform;
using namespace platform::user;

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* w = LookupWindow(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE:
      // These records are made only if WM_NCCREATE gets here, so a procedure that handles the
      // message itself must pass it on.
      if (w->style & WS_VSCROLL) w->vscroll = ScrollBar{0, 100, 0, true};
      if (w->style & WS_HSCROLL) w->hscroll = ScrollBar{0, 100, 0, true};
      return TRUE;
    case WM_NCCALCSIZE: {
      auto* params = ParamAs<NCCALCSIZE_PARAMS>(lparam);
      if (!params) return 0;
      RECT r = params->rgrc[0];
      NcLayout L = ComputeNcLayout(*w, Width(r), Height(r));
      // The layout counts from the window's own corner, so the corner is added back. A window at
      // (100, 50) whose client area begins 4 right and 23 down gets a client corner of (104, 73).
      params->rgrc[0] = RECT{r.left + L.client.left, r.top + L.client.top, r.left + L.client.right,
                             r.top + L.client.bottom};
      return 0;
    }
    case WM_NCHITTEST:
      return DefaultHitTest(hwnd, MAKEPOINT(lparam));
    case WM_NCPAINT:
      DrawNonClientArea(hwnd);
      return 0;
    case WM_NCACTIVATE:
      w->nc_active = wparam != FALSE;
      if (IsTopLevel(*w) && w->minimized)
        w->icon_dirty = true;
      else
        DrawNonClientArea(hwnd);
      return TRUE;
    case WM_ACTIVATE:
      if (wparam != WA_INACTIVE && !w->minimized) SetFocus(hwnd);
      return 0;
    case WM_SETTEXT: {
      const char* text = ParamAs<const char>(lparam);
      w->title = text ? text : "";
      if (IsTopLevel(*w) && w->host_window && host::HasHost())
        host::CurrentHost().SetWindowTitle(w->host_window, w->title);
      if (IsTopLevel(*w) && w->minimized)
        w->icon_dirty = true;
      else if ((w->style & WS_CAPTION) == WS_CAPTION)
        DrawNonClientArea(hwnd);
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buffer = ParamAs<char>(lparam);
      if (!buffer || wparam == 0) return 0;
      // wparam counts the terminating zero: a size of 5 with the title "Notepad" copies "Note" and
      // returns 4. A size of 0 has been turned away above, as wparam - 1 would wrap round.
      std::size_t n = std::min<std::size_t>(wparam - 1, w->title.size());
      std::memcpy(buffer, w->title.data(), n);
      buffer[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->title.size());
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      return SysCommand(hwnd, wparam, lparam);
    case WM_NCLBUTTONDOWN:
      return NcButtonDown(hwnd, wparam, lparam);
    case WM_NCLBUTTONDBLCLK:
      if (IsTopLevel(*w) && w->minimized) {
        SendMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, lparam);
      } else if (wparam == HTCAPTION && (w->style & WS_MAXIMIZEBOX)) {
        SendMessage(hwnd, WM_SYSCOMMAND, w->maximized ? SC_RESTORE : SC_MAXIMIZE, lparam);
      } else if (wparam == HTSYSMENU) {
        SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lparam);
      } else if (wparam != HTCAPTION) {
        // A quick second press on a menu, a scroll bar or a border acts as a press.
        NcButtonDown(hwnd, wparam, lparam);
      }
      return 0;
    case WM_ERASEBKGND:
      return EraseBackground(hwnd, static_cast<HDC>(wparam));
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The pair marks the update region as painted; without it WM_PAINT would keep coming.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETCURSOR: {
      if (!IsTopLevel(*w)) {
        HWND parent = w->parent;
        if (SendMessage(parent, WM_SETCURSOR, wparam, lparam)) return TRUE;
        // The parent's handler may have destroyed this window, so the old pointer cannot be used.
        w = LookupWindow(hwnd);
        if (!w) return FALSE;
      }
      // Hit codes can be negative: HTERROR is -2 and arrives as 0xFFFE, which would not compare
      // equal without the signed 16-bit cast.
      const auto hit = static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lparam)));
      if (hit == HTCLIENT) {
        if (w->window_class && w->window_class->cursor) {
          SetCursor(w->window_class->cursor);
          return TRUE;
        }
        return FALSE;
      }
      if (hit == HTERROR) return FALSE;
      SetCursor(SizeCursor(hit));
      // FALSE although a cursor was set, so that a child window that asked here first goes on to
      // choose its own.
      return FALSE;
    }
    case WM_MOUSEACTIVATE:
      if (!IsTopLevel(*w)) {
        // Parents answer before their children, and the first nonzero answer stands.
        LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wparam, lparam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_SYSKEYDOWN:
      if (wparam == VK_MENU) {
        alt_alone = true;
        return 0;
      }
      alt_alone = false;
      if (wparam == VK_F10) {
        SendMessage(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
      }
      // Bit 29 of lparam is set while Alt is held.
      if (wparam == VK_F4 && (static_cast<DWORD>(lparam) & (1u << 29))) {
        Window* top = TopLevelOf(*w);
        // Posted, so the window closes after this key message is done with; it goes to the
        // top-level window even when a child has the focus.
        if (top) PostMessage(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_KEYDOWN:
      alt_alone = false;
      if (wparam == VK_F10) SendMessage(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    case WM_SYSKEYUP:
      // The input also knows of keys a control took without passing them on (Alt+Down
      // in a combo box).
      if (wparam == VK_MENU && alt_alone && AltReleasedAlone()) {
        alt_alone = false;
        Window* top = TopLevelOf(*w);
        if (top) SendMessage(top->handle, WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_SYSCHAR:
      alt_alone = false;
      if (static_cast<DWORD>(lparam) & (1u << 29)) {
        // Alt with a letter goes to the top-level window's menu. Tab and Escape are left out
        // because Alt+Tab and Alt+Esc switch between windows.
        Window* top = TopLevelOf(*w);
        if (top && wparam != VK_TAB && wparam != VK_ESCAPE)
          SendMessage(top->handle, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wparam));
      } else {
        MessageBeep(0);
      }
      return 0;
    case WM_CTLCOLOR:
      return 0;
    default:
      return 0;
  }
}
