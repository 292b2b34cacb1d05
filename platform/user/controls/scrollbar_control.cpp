// The scroll bar control (SBS_HORZ, SBS_VERT): arrows, a track and a thumb filling the
// control, reporting to its parent with WM_HSCROLL or WM_VSCROLL (the code in the first
// parameter, the position in the low word and the control in the high word of the second).
// Its range and position are set with the SBM_ messages below.
#include <algorithm>

#include "platform/user/controls/controls.h"

namespace platform::controls {
namespace {

// SBM_SETRANGE keeps min at or below max and pos between them. A press stores code and grab here;
// the moves and the release that follow read them back.
struct BarState : ControlState {
  int min = 0, max = 100, pos = 0;
  int code = -1;  // the part being held, -1 when none
  int grab = 0;   // where in the thumb it was grabbed
};

BarState& S(HWND hwnd) { return StateOrBlank<BarState>(hwnd); }
bool Vertical(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0; }

struct Geometry {
  int length, thickness, thumb;  // thumb: offset along the bar, -1 when there is none
};

// The track is what remains after two arrows and the thumb. A bar 200 long and 16 thick has a
// track of 200 - 48 = 152, so position 50 in a range of 0 to 100 puts the thumb at 16 + 76 = 92.
Geometry Measure(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  const bool v = Vertical(hwnd);
  Geometry g{v ? rc.bottom : rc.right, v ? rc.right : rc.bottom, -1};
  // On a short bar the arrows shrink to half the length each: 20 by 16 gives a thickness of 10, a
  // track of -10 and so no thumb.
  g.thickness = std::min(g.thickness, g.length / 2);
  const BarState& s = S(hwnd);
  const int track = g.length - 3 * g.thickness;
  if (s.max > s.min && track >= 0 && IsWindowEnabled(hwnd))
    g.thumb = g.thickness +
              static_cast<int>(static_cast<long long>(s.pos - s.min) * track / (s.max - s.min));
  return g;
}

RECT Part(HWND hwnd, int from, int to) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return Vertical(hwnd) ? RECT{0, from, rc.right, to} : RECT{from, 0, to, rc.bottom};
}

void Box(HDC dc, const RECT& r) {
  FillSolid(dc, r, GetSysColor(COLOR_BTNFACE));
  FillSolid(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.top + 2},
            GetSysColor(COLOR_BTNHIGHLIGHT));
  FillSolid(dc, RECT{r.left + 1, r.top + 1, r.left + 2, r.bottom - 1},
            GetSysColor(COLOR_BTNHIGHLIGHT));
  FillSolid(dc, RECT{r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1},
            GetSysColor(COLOR_BTNSHADOW));
  FillSolid(dc, RECT{r.right - 2, r.top + 1, r.right - 1, r.bottom - 1},
            GetSysColor(COLOR_BTNSHADOW));
  FrameSolid(dc, r, GetSysColor(COLOR_WINDOWFRAME));
}

// Four strips, 1, 3, 5 and 7 pixels wide, form a triangle. dir gives the way it points: 0 up, 1
// down, 2 left, anything else right.
void Arrow(HDC dc, const RECT& r, int dir) {
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  for (int i = 0; i < 4; ++i) {
    RECT line{};
    switch (dir) {
      case 0:
        line = RECT{cx - i, cy - 2 + i, cx + i + 1, cy - 1 + i};
        break;
      case 1:
        line = RECT{cx - i, cy + 1 - i, cx + i + 1, cy + 2 - i};
        break;
      case 2:
        line = RECT{cx - 2 + i, cy - i, cx - 1 + i, cy + i + 1};
        break;
      default:
        line = RECT{cx + 1 - i, cy - i, cx + 2 - i, cy + i + 1};
        break;
    }
    FillSolid(dc, line, RGB(0, 0, 0));
  }
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  const Geometry g = Measure(hwnd);
  FillSolid(dc, rc, GetSysColor(COLOR_SCROLLBAR));
  FrameSolid(dc, rc, GetSysColor(COLOR_WINDOWFRAME));
  const bool v = Vertical(hwnd);
  RECT first = Part(hwnd, 0, g.thickness), last = Part(hwnd, g.length - g.thickness, g.length);
  Box(dc, first);
  Box(dc, last);
  Arrow(dc, first, v ? 0 : 2);
  Arrow(dc, last, v ? 1 : 3);
  if (g.thumb >= 0) Box(dc, Part(hwnd, g.thumb, g.thumb + g.thickness));
  EndPaint(hwnd, &ps);
}

// SendMessage runs the parent's handler before it returns, and that handler may destroy the bar,
// so IsWindow is checked before a second message. The position is cut to 16 bits: -5 travels as
// 0xFFFB.
void Send(HWND hwnd, int code, int pos) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessage(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, static_cast<WPARAM>(code),
              MAKELONG(static_cast<WORD>(pos), hwnd));
}

int Along(HWND hwnd, LPARAM lparam) {
  POINT p = MAKEPOINT(lparam);
  return Vertical(hwnd) ? p.y : p.x;
}

// The reverse of Measure: with a track of 152, a pointer at 96 and a grab of 4 give the offset 96
// - 4 - 16 = 76 and the position 76 * 100 / 152 = 50. The clamp holds a drag beyond either end at
// min or max.
int ThumbPosition(HWND hwnd, int at) {
  const Geometry g = Measure(hwnd);
  const BarState& s = S(hwnd);
  const int track = g.length - 3 * g.thickness;
  if (track <= 0) return s.min;
  const int offset = std::clamp(at - s.grab - g.thickness, 0, track);
  return s.min + static_cast<int>(static_cast<long long>(offset) * (s.max - s.min) / track);
}

void ShowEnabled(HWND hwnd, bool) { InvalidateRect(hwnd, nullptr, FALSE); }

}  // namespace

LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The bar draws no text: it keeps no font.
  static constexpr SharedMessages kShared{ShowEnabled, nullptr};
  if (!AttachControlState<BarState>(hwnd)) return DefWindowProc(hwnd, message, wparam, lparam);
  if (LRESULT r; SharedControlMessage(hwnd, message, wparam, lparam, kShared, r)) return r;
  switch (message) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area, so erasing first would only add flicker.
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      BarState& s = S(hwnd);
      const Geometry g = Measure(hwnd);
      if (s.max <= s.min) return 0;
      const int at = Along(hwnd, lparam);
      if (at < g.thickness)
        s.code = SB_LINEUP;
      else if (at >= g.length - g.thickness)
        s.code = SB_LINEDOWN;
      else if (g.thumb >= 0 && at >= g.thumb && at < g.thumb + g.thickness) {
        s.code = SB_THUMBTRACK;
        // A press at 96 on a thumb at 92 stores 4, which keeps the thumb from jumping to the
        // pointer when the drag starts.
        s.grab = at - g.thumb;
      } else {
        s.code = at < g.thumb ? SB_PAGEUP : SB_PAGEDOWN;
      }
      // The capture brings the release here even when the pointer has left the bar. It is taken
      // before Send, whose handler may destroy the window.
      SetCapture(hwnd);
      if (s.code != SB_THUMBTRACK) Send(hwnd, s.code, 0);
      return 0;
    }
    case WM_MOUSEMOVE:
      // The drag only reports. pos stays as it is until an SBM_ message sets it, so the thumb
      // follows the pointer only if the parent answers with SBM_SETPOS.
      if (S(hwnd).code == SB_THUMBTRACK)
        Send(hwnd, SB_THUMBTRACK, ThumbPosition(hwnd, Along(hwnd, lparam)));
      return 0;
    case WM_LBUTTONUP: {
      BarState& s = S(hwnd);
      if (s.code < 0) return 0;
      // The code is copied and cleared before anything is sent, as the state may be gone once the
      // parent's handler has run.
      const int code = s.code;
      s.code = -1;
      ReleaseCapture();
      if (code == SB_THUMBTRACK)
        Send(hwnd, SB_THUMBPOSITION, ThumbPosition(hwnd, Along(hwnd, lparam)));
      if (IsWindow(hwnd)) Send(hwnd, SB_ENDSCROLL, 0);
      return 0;
    }
    case WM_KEYDOWN: {
      const bool v = Vertical(hwnd);
      switch (wparam) {
        case VK_UP:
          if (v) Send(hwnd, SB_LINEUP, 0);
          break;
        case VK_LEFT:
          if (!v) Send(hwnd, SB_LINEUP, 0);
          break;
        case VK_DOWN:
          if (v) Send(hwnd, SB_LINEDOWN, 0);
          break;
        case VK_RIGHT:
          if (!v) Send(hwnd, SB_LINEDOWN, 0);
          break;
        case VK_PRIOR:
          Send(hwnd, SB_PAGEUP, 0);
          break;
        case VK_NEXT:
          Send(hwnd, SB_PAGEDOWN, 0);
          break;
        case VK_HOME:
          Send(hwnd, SB_TOP, 0);
          break;
        case VK_END:
          Send(hwnd, SB_BOTTOM, 0);
          break;
        default:
          return 0;
      }
      if (IsWindow(hwnd)) Send(hwnd, SB_ENDSCROLL, 0);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case SBM_SETPOS: {
      BarState& s = S(hwnd);
      const int old = s.pos;
      // The low word is read as signed, so 0xFFFF means -1, and is then clamped to the range. An
      // empty range has one position, min.
      s.pos = s.max > s.min
                  ? std::clamp(static_cast<int>(static_cast<std::int16_t>(wparam)), s.min, s.max)
                  : s.min;
      if (lparam && old != s.pos) InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case SBM_GETPOS:
      return S(hwnd).pos;
    case SBM_SETRANGE: {
      BarState& s = S(hwnd);
      s.min = static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lparam)));
      s.max = static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(lparam)));
      // std::clamp needs its low bound at or below the high one, so a reversed range is swapped
      // first: 100 to 0 becomes 0 to 100.
      if (s.max < s.min) std::swap(s.min, s.max);
      s.pos = std::clamp(s.pos, s.min, s.max);
      if (wparam) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case SBM_GETRANGE:
      return MAKELONG(static_cast<WORD>(S(hwnd).min), static_cast<WORD>(S(hwnd).max));
    default:
      return DefWindowProc(hwnd, message, wparam, lparam);
  }
}

}  // namespace platform::controls
