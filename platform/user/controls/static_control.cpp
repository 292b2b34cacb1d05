// Static controls: text (left, centred, right, with or without '&' mnemonics), black and
// grey rectangles and frames, and icons. They take no input of their own: mouse input
// passes through to the window beneath, as a dialog that draws under its frames expects.
#include "platform/user/controls/controls.h"

namespace platform::controls {
namespace {

struct StaticState : ControlState {
  HICON icon = 0;
};

StaticState& S(HWND hwnd) { return StateOrBlank<StaticState>(hwnd); }

DWORD Kind(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & 0x0F; }

void LoadIconFromText(HWND hwnd, LPCSTR text) {
  HINSTANCE instance = GetWindowWord(hwnd, GWW_HINSTANCE);
  HICON icon = text && *text ? LoadIcon(instance, text) : 0;
  if (!icon && text && *text) icon = LoadIcon(0, text);
  S(hwnd).icon = icon;
}

// An icon control lying above this one in the dialog (an icon beside a centred title, the
// title's rectangle running under it) shows on top: drawn again over what this one painted.
void DrawIconsAbove(HWND hwnd, HDC dc) {
  HWND parent = GetParent(hwnd);
  if (!parent || !(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) return;
  RECT mine;
  GetWindowRect(hwnd, &mine);
  for (HWND h = GetWindow(parent, GW_CHILD); h && h != hwnd; h = GetWindow(h, GW_HWNDNEXT)) {
    if (Kind(h) != SS_ICON || !IsWindowVisible(h)) continue;
    const StaticState* other = ControlStateOf<StaticState>(h);
    if (!other || !other->icon) continue;
    char cls[16] = "";
    GetClassName(h, cls, sizeof cls);
    if (lstrcmpi(cls, "Static") != 0) continue;
    RECT r, overlap;
    GetWindowRect(h, &r);
    if (!IntersectRect(&overlap, &r, &mine)) continue;
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    OffsetRect(&r, -origin.x, -origin.y);
    FillRect(dc, &r, ControlColors(h, dc, CTLCOLOR_STATIC));
    DrawIcon(dc, r.left, r.top, other->icon);
  }
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  const DWORD kind = style & 0x0F;
  switch (kind) {
    case SS_BLACKRECT:
      FillSolid(dc, rc, GetSysColor(COLOR_WINDOWFRAME));
      break;
    case SS_GRAYRECT:
      FillSolid(dc, rc, GetSysColor(COLOR_BTNSHADOW));
      break;
    case SS_WHITERECT:
      FillSolid(dc, rc, GetSysColor(COLOR_WINDOW));
      break;
    case SS_BLACKFRAME:
      FrameSolid(dc, rc, GetSysColor(COLOR_WINDOWFRAME));
      break;
    case SS_GRAYFRAME:
      FrameSolid(dc, rc, GetSysColor(COLOR_BTNSHADOW));
      break;
    case SS_WHITEFRAME:
      FrameSolid(dc, rc, GetSysColor(COLOR_WINDOW));
      break;
    case SS_ICON: {
      HBRUSH bg = ControlColors(hwnd, dc, CTLCOLOR_STATIC);
      FillRect(dc, &rc, bg);
      if (HICON icon = S(hwnd).icon) DrawIcon(dc, 0, 0, icon);
      break;
    }
    default: {
      HBRUSH bg = ControlColors(hwnd, dc, CTLCOLOR_STATIC);
      FillRect(dc, &rc, bg);
      char text[1024];
      int n = GetWindowText(hwnd, text, sizeof text);
      HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
      SetBkMode(dc, TRANSPARENT);
      if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      UINT format = DT_WORDBREAK | DT_EXPANDTABS;
      if (kind == SS_CENTER)
        format |= DT_CENTER;
      else if (kind == SS_RIGHT)
        format |= DT_RIGHT;
      else if (kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP)
        format = DT_SINGLELINE;
      if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
      DrawText(dc, text, n, &rc, format);
      SelectObject(dc, old);
      break;
    }
  }
  if (kind != SS_ICON) DrawIconsAbove(hwnd, dc);
  EndPaint(hwnd, &ps);
}

// Mouse input goes on to the parent, in its client coordinates.
LRESULT PassMouseToParent(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND parent = GetParent(hwnd);
  if (!parent || (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) == 0) return 0;
  POINT p = MAKEPOINT(lparam);
  ClientToScreen(hwnd, &p);
  ScreenToClient(parent, &p);
  // Statics take double clicks only to hand them on; a parent without them gets a press.
  if (message == WM_LBUTTONDBLCLK && !(GetClassWord(parent, GCW_STYLE) & CS_DBLCLKS))
    message = WM_LBUTTONDOWN;
  return SendMessage(parent, message, wparam,
                     MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

void ShowEnabled(HWND hwnd, bool) { InvalidateRect(hwnd, nullptr, TRUE); }
void FontChanged(HWND hwnd, HFONT, bool redraw) {
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  static constexpr SharedMessages kShared{ShowEnabled, FontChanged};
  if (!AttachControlState<StaticState>(hwnd)) return DefWindowProc(hwnd, message, wparam, lparam);
  if (LRESULT r; SharedControlMessage(hwnd, message, wparam, lparam, kShared, r)) return r;
  switch (message) {
    case WM_CREATE:
      if (Kind(hwnd) == SS_ICON) {
        auto* cs = ParamAs<CREATESTRUCT>(lparam);
        LoadIconFromText(hwnd, cs ? cs->lpszName : nullptr);
        // An icon control is as large as the icon.
        if (S(hwnd).icon)
          SetWindowPos(hwnd, 0, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETTEXT: {
      if (Kind(hwnd) == SS_ICON) {
        LoadIconFromText(hwnd, ParamAs<const char>(lparam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
      }
      LRESULT r = DefWindowProc(hwnd, message, wparam, lparam);
      InvalidateRect(hwnd, nullptr, TRUE);
      UpdateWindow(hwnd);
      return r;
    }
    case STM_SETICON: {
      HICON old = S(hwnd).icon;
      S(hwnd).icon = static_cast<HICON>(wparam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case STM_GETICON:
      return S(hwnd).icon;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      return PassMouseToParent(hwnd, message, wparam, lparam);
    default:
      return DefWindowProc(hwnd, message, wparam, lparam);
  }
}

}  // namespace platform::controls
