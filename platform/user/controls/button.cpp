// Buttons: push buttons and the default push button, check boxes and radio buttons
// (automatic or left to the program), three-state boxes and group boxes, pressed by the
// mouse or the space bar, in the platform's look: a rounded black frame over a grey face
// with a white highlight and a grey shadow, drawn bold for the default button.
#include "platform/user/controls/controls.h"

namespace platform::controls {
namespace {

// Runs a button's window: ButtonProc attaches a ButtonState to it, lets the shared control
// messages go first, then turns mouse, key and focus messages into changes of that record. The
// press flows through SetPushed, which repaints on a change, to Click, which updates automatic
// marks by BM_SETCHECK and then notifies the parent. Painting reads the same record together with
// the low four style bits, which select the kind of button. Inside a dialog, focus changes also
// move the default button's look between push buttons by rewriting those bits.
struct ButtonState : ControlState {
  UINT check = 0;
  bool pushed = false;  // shown pressed
  bool focused = false;
  bool tracking = false;  // the mouse button went down on it
  bool space = false;     // the space bar is held
};

ButtonState& S(HWND hwnd) { return StateOrBlank<ButtonState>(hwnd); }

// Read afresh from the style at each use, because BM_SETSTYLE can change the kind while the button
// lives.
DWORD Kind(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & 0x0F; }
bool IsPush(DWORD kind) { return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON; }
bool IsRadio(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
bool IsCheck(DWORD kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE ||
         kind == BS_AUTO3STATE;
}

void Line(HDC dc, int l, int t, int r, int b, COLORREF c) { FillSolid(dc, RECT{l, t, r, b}, c); }

// Draws at most 255 characters of the caption, the rest of the buffer being its terminator.
void DrawText1(HWND hwnd, HDC dc, RECT box, UINT format, bool focus) {
  char text[256];
  int n = GetWindowText(hwnd, text, sizeof text);
  HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DrawText(dc, text, n, &box, format | DT_SINGLELINE | DT_VCENTER);
  if (focus && n > 0) {
    RECT measure = box;
    // DT_CALCRECT only measures and resizes the rectangle it is given, hence the copy of box. For
    // a centred caption 40 wide in a box from 2 to 98, left becomes (2 + 98 - 40) / 2 = 30 and the
    // focus rectangle runs from 29 to 71.
    DrawText(dc, text, n, &measure,
             (format & ~(DT_CENTER | DT_RIGHT)) | DT_SINGLELINE | DT_CALCRECT);
    const int tw = measure.right - measure.left, th = measure.bottom - measure.top;
    int left = box.left;
    if (format & DT_CENTER) left = (box.left + box.right - tw) / 2;
    const int top = (box.top + box.bottom - th) / 2;
    RECT f{left - 1, top - 1, left + tw + 1, top + th + 1};
    DrawFocusRect(dc, &f);
  }
  // The control's font must not stay selected, since it may be deleted after painting.
  SelectObject(dc, old);
}

void PaintPush(HWND hwnd, HDC dc, const RECT& rc, const ButtonState& s, bool is_default) {
  const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  // The background goes down first because the frame never covers the four corner pixels, where it
  // stays visible.
  FillRect(dc, &rc, ControlColors(hwnd, dc, CTLCOLOR_BTN));
  const int w = rc.right, h = rc.bottom;
  const int t = is_default ? 2 : 1;  // frame thickness
  // The frame leaves out its corner pixels, which rounds it.
  Line(dc, 1, 0, w - 1, t, black);
  Line(dc, 1, h - t, w - 1, h, black);
  Line(dc, 0, 1, t, h - 1, black);
  Line(dc, w - t, 1, w, h - 1, black);
  // What the frame leaves over: an 80 by 24 default button has t = 2, so inner is 2, 2, 78, 22.
  RECT inner{t, t, w - t, h - t};
  FillSolid(dc, inner, face);
  if (s.pushed) {
    Line(dc, inner.left, inner.top, inner.right, inner.top + 1, shadow);
    Line(dc, inner.left, inner.top, inner.left + 1, inner.bottom, shadow);
  } else {
    Line(dc, inner.left, inner.top, inner.right - 1, inner.top + 1, light);
    Line(dc, inner.left, inner.top, inner.left + 1, inner.bottom - 1, light);
    Line(dc, inner.left, inner.bottom - 2, inner.right, inner.bottom, shadow);
    Line(dc, inner.right - 2, inner.top, inner.right, inner.bottom, shadow);
    Line(dc, inner.left + 1, inner.bottom - 2, inner.left + 2, inner.bottom - 1, face);
  }
  RECT text = inner;
  // The caption moves with the face, one pixel right and down, while pressed.
  if (s.pushed) OffsetRect(&text, 1, 1);
  DrawText1(hwnd, dc, text, DT_CENTER, s.focused);
}

void PaintCheck(HWND hwnd, HDC dc, const RECT& rc, const ButtonState& s, DWORD kind) {
  HBRUSH bg = ControlColors(hwnd, dc, CTLCOLOR_BTN);
  FillRect(dc, &rc, bg);
  const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
  const int size = 12;
  const bool left_text = (GetWindowLong(hwnd, GWL_STYLE) & BS_LEFTTEXT) != 0;
  const int bx = left_text ? rc.right - size : 0;
  // Centres the 12-pixel mark on the height: with rc.bottom 20 it spans 4 to 16.
  const int by = (rc.bottom - size) / 2;
  RECT box{bx, by, bx + size, by + size};
  if (IsRadio(kind)) {
    // A circle, filled in the middle when chosen.
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(s.pushed ? GRAY_BRUSH : WHITE_BRUSH));
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
    if (s.check) {
      SelectObject(dc, GetStockObject(BLACK_BRUSH));
      Ellipse(dc, box.left + 3, box.top + 3, box.right - 3, box.bottom - 3);
    }
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
  } else {
    FillSolid(dc, box, s.pushed ? GetSysColor(COLOR_BTNSHADOW) : RGB(255, 255, 255));
    FrameSolid(dc, box, black);
    if (s.check == 1) {
      // A cross from corner to corner.
      for (int i = 1; i < size - 1; ++i) {
        // i runs from 1 to 10, so both strokes stay inside the one-pixel frame: with box.left 0,
        // the first row sets x = 1 and x = 10.
        SetPixel(dc, box.left + i, box.top + i, black);
        SetPixel(dc, box.right - 1 - i, box.top + i, black);
      }
    } else if (s.check == 2) {
      // The third state shows as an 8 by 8 grey square inside the box.
      RECT grey{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
      FillSolid(dc, grey, GetSysColor(COLOR_BTNSHADOW));
    }
  }
  RECT text = rc;
  if (left_text)
    text.right = bx - 4;
  else
    text.left = size + 4;
  DrawText1(hwnd, dc, text, left_text ? DT_RIGHT : DT_LEFT, s.focused);
}

// Paints only the frame and the strip behind the caption; the interior is left as it is.
void PaintGroup(HWND hwnd, HDC dc, const RECT& rc) {
  HBRUSH bg = ControlColors(hwnd, dc, CTLCOLOR_BTN);
  char text[256];
  int n = GetWindowText(hwnd, text, sizeof text);
  HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // The top edge runs through the middle of the caption's height, so the font has to be selected
  // before its metrics are read.
  const int half = tm.tmHeight / 2;
  RECT frame{rc.left, rc.top + half, rc.right, rc.bottom};
  FrameSolid(dc, frame, GetSysColor(COLOR_WINDOWFRAME));
  if (n > 0) {
    RECT measure{0, 0, rc.right, rc.bottom};
    DrawText(dc, text, n, &measure, DT_SINGLELINE | DT_CALCRECT);
    // Filling this strip breaks the frame line behind the caption. A caption 50 wide in a 200-wide
    // box gets 8 to 62, with the text from 10, so two pixels stay clear on each side. The limit
    // keeps a long caption off the right edge.
    RECT label{8, 0, std::min<int>(rc.right - 2, 8 + measure.right + 4), tm.tmHeight};
    FillRect(dc, &label, bg);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    RECT t{label.left + 2, 0, label.right, tm.tmHeight};
    DrawText(dc, text, n, &t, DT_SINGLELINE);
  }
  SelectObject(dc, old);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT rc;
  GetClientRect(hwnd, &rc);
  const DWORD kind = Kind(hwnd);
  const ButtonState s = S(hwnd);
  if (IsPush(kind))
    PaintPush(hwnd, dc, rc, s, kind == BS_DEFPUSHBUTTON);
  else if (kind == BS_GROUPBOX)
    PaintGroup(hwnd, dc, rc);
  else if (IsCheck(kind) || IsRadio(kind))
    PaintCheck(hwnd, dc, rc, s, kind);
  else {
    // The remaining kinds get a plain background and a centred caption.
    FillRect(dc, &rc, ControlColors(hwnd, dc, CTLCOLOR_BTN));
    DrawText1(hwnd, dc, rc, DT_CENTER, s.focused);
  }
  EndPaint(hwnd, &ps);
}

void Redraw(HWND hwnd) {
  // No erase is asked for, as painting fills what it needs; UpdateWindow then paints at once, so
  // the new look shows before the caller goes on.
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

void SetPushed(HWND hwnd, bool pushed) {
  ButtonState& s = S(hwnd);
  // Mouse moves during a press and repeated key-downs arrive here with the same value, and would
  // otherwise repaint each time.
  if (s.pushed == pushed) return;
  s.pushed = pushed;
  Redraw(hwnd);
}

// The other automatic radio buttons of the group lose their mark.
void ClearGroup(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  HWND first = hwnd;
  // Walks back to the nearest sibling with WS_GROUP, the button itself included, or to the first
  // sibling if there is none. With A (WS_GROUP), B, C, D (WS_GROUP) and a click on C, first is A;
  // the walk forward clears A and B and stops at D.
  for (HWND h = hwnd; h; h = GetWindow(h, GW_HWNDPREV)) {
    first = h;
    if (GetWindowLong(h, GWL_STYLE) & WS_GROUP) break;
  }
  for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (h != first && (GetWindowLong(h, GWL_STYLE) & WS_GROUP)) break;
    if (h != hwnd && Kind(h) == BS_AUTORADIOBUTTON) {
      // The low style bits mean something else in other window classes, so the class name has to
      // confirm that this is a button.
      char name[16];
      GetClassName(h, name, sizeof name);
      if (lstrcmpi(name, "Button") == 0) SendMessage(h, BM_SETCHECK, 0, 0);
    }
  }
}

// A completed press: automatic boxes change their mark, then the parent hears of it.
void Click(HWND hwnd) {
  // An automatic check box flips between 0 and 1, and a three-state box goes 0, 1, 2, 0. Kinds
  // that are not automatic keep their mark; the program sets it when it gets BN_CLICKED.
  const DWORD kind = Kind(hwnd);
  ButtonState& s = S(hwnd);
  if (kind == BS_AUTOCHECKBOX)
    SendMessage(hwnd, BM_SETCHECK, s.check ? 0 : 1, 0);
  else if (kind == BS_AUTO3STATE)
    SendMessage(hwnd, BM_SETCHECK, (s.check + 1) % 3, 0);
  else if (kind == BS_AUTORADIOBUTTON) {
    ClearGroup(hwnd);
    SendMessage(hwnd, BM_SETCHECK, 1, 0);
  }
  // The messages sent above can run program code that destroys the button.
  if (IsWindow(hwnd)) Notify(hwnd, BN_CLICKED);
}

bool Inside(HWND hwnd, LPARAM lparam) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return PtInRect(&rc, MAKEPOINT(lparam)) != FALSE;
}

// While a push button has the focus in a dialog it is the one Enter presses, so it wears the
// default button's bold frame; the dialog's own default gets it back when the focus leaves.
void SetStyleOf(HWND button, DWORD kind) {
  if (button && IsWindow(button) && Kind(button) != kind)
    SendMessage(button, BM_SETSTYLE, kind, TRUE);
}

HWND DialogDefault(HWND button) {
  HWND dialog = GetParent(button);
  if (!IsDialogWindow(dialog)) return 0;
  // The answer carries DC_HASDEFID in its high word when the dialog has a default, and that
  // button's id in the low word.
  const LONG def = static_cast<LONG>(SendMessage(dialog, DM_GETDEFID, 0, 0));
  if (HIWORD(static_cast<DWORD>(def)) != DC_HASDEFID) return 0;
  return GetDlgItem(dialog, LOWORD(static_cast<DWORD>(def)));
}

void TakeDefaultLook(HWND button) {
  if (!IsPush(Kind(button)) || !IsDialogWindow(GetParent(button))) return;
  // Only styles change here, not the id the dialog keeps, which is how GiveDefaultLookBack can
  // find the real default again.
  HWND def = DialogDefault(button);
  if (def && def != button) SetStyleOf(def, BS_PUSHBUTTON);
  SetStyleOf(button, BS_DEFPUSHBUTTON);
}

void GiveDefaultLookBack(HWND button) {
  if (!IsPush(Kind(button)) || !IsDialogWindow(GetParent(button))) return;
  HWND def = DialogDefault(button);
  // The dialog's own default keeps its bold frame when it loses the focus.
  if (def == button) return;
  SetStyleOf(button, BS_PUSHBUTTON);
  if (def && IsPush(Kind(def))) SetStyleOf(def, BS_DEFPUSHBUTTON);
}

// The flag is not needed: painting asks IsWindowEnabled for the text colour.
void ShowEnabled(HWND hwnd, bool) { Redraw(hwnd); }
void FontChanged(HWND hwnd, HFONT, bool redraw) {
  if (redraw) Redraw(hwnd);
}

}  // namespace

// Presses a button as a click would (for keyboard mnemonics and arrow keys in a dialog).
void ClickButton(HWND hwnd) { Click(hwnd); }

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  static constexpr SharedMessages kShared{ShowEnabled, FontChanged};
  if (!AttachControlState<ButtonState>(hwnd)) return DefWindowProc(hwnd, message, wparam, lparam);
  if (LRESULT r; SharedControlMessage(hwnd, message, wparam, lparam, kShared, r)) return r;
  switch (message) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_GETDLGCODE: {
      const DWORD kind = Kind(hwnd);
      // Follows the current style, so a button that took the default look by gaining the focus
      // also answers as the default.
      if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (IsRadio(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (kind == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    }
    case WM_SETFOCUS:
      S(hwnd).focused = true;
      TakeDefaultLook(hwnd);
      Redraw(hwnd);
      return 0;
    case WM_KILLFOCUS: {
      ButtonState& s = S(hwnd);
      s.focused = false;
      s.space = false;
      // Losing the focus abandons a press without a click: with tracking and space cleared, a
      // later button or key release does nothing.
      if (s.tracking) {
        s.tracking = false;
        ReleaseCapture();
      }
      s.pushed = false;
      GiveDefaultLookBack(hwnd);
      Redraw(hwnd);
      return 0;
    }
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click and must count as a press too.
    case WM_LBUTTONDBLCLK: {
      if (Kind(hwnd) == BS_GROUPBOX) return 0;
      SetCapture(hwnd);
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // Moving the focus sends messages to other windows, whose handlers may destroy this one.
      if (!IsWindow(hwnd)) return 0;
      S(hwnd).tracking = true;
      SetPushed(hwnd, true);
      return 0;
    }
    case WM_MOUSEMOVE:
      // Dragging off the button raises it and dragging back presses it again; the capture keeps
      // the moves coming from outside.
      if (S(hwnd).tracking) SetPushed(hwnd, Inside(hwnd, lparam));
      return 0;
    case WM_LBUTTONUP: {
      ButtonState& s = S(hwnd);
      if (!s.tracking) return 0;
      s.tracking = false;
      ReleaseCapture();
      const bool inside = Inside(hwnd, lparam);
      SetPushed(hwnd, false);
      // Comes last, with the press fully undone, because the parent may destroy the button in
      // answer to it.
      if (inside) Click(hwnd);
      return 0;
    }
    case WM_KEYDOWN:
      if (wparam == VK_SPACE && Kind(hwnd) != BS_GROUPBOX) {
        S(hwnd).space = true;
        SetPushed(hwnd, true);
        return 0;
      }
      return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_KEYUP:
      // A release counts only if the space bar went down here, not when the focus arrived with the
      // key already held.
      if (wparam == VK_SPACE && S(hwnd).space) {
        S(hwnd).space = false;
        SetPushed(hwnd, false);
        Click(hwnd);
        return 0;
      }
      return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_CHAR:
      return 0;
    case BM_GETCHECK:
      return static_cast<LRESULT>(S(hwnd).check);
    case BM_SETCHECK: {
      const DWORD kind = Kind(hwnd);
      if (!IsCheck(kind) && !IsRadio(kind)) return 0;
      // Values above 2 count as checked, and 2 itself becomes 1 unless the box has three states: 5
      // gives 1, and 2 gives 1 on BS_AUTOCHECKBOX but stays 2 on BS_3STATE.
      UINT v = wparam > 2 ? 1 : wparam;
      if (v == 2 && kind != BS_3STATE && kind != BS_AUTO3STATE) v = 1;
      if (S(hwnd).check != v) {
        S(hwnd).check = v;
        Redraw(hwnd);
      }
      return 0;
    }
    case BM_GETSTATE: {
      const ButtonState& s = S(hwnd);
      // The mark sits in the low two bits, with 4 added for pressed and 8 for focus: a checked box
      // with the focus gives 9.
      return static_cast<LRESULT>(s.check | (s.pushed ? 4 : 0) | (s.focused ? 8 : 0));
    }
    case BM_SETSTATE:
      // Changes the look only; no click follows.
      SetPushed(hwnd, wparam != 0);
      return 0;
    case BM_SETSTYLE: {
      LONG style = GetWindowLong(hwnd, GWL_STYLE);
      // Swaps the kind and keeps the other style bits, such as WS_GROUP and BS_LEFTTEXT.
      SetWindowLong(hwnd, GWL_STYLE, (style & ~0x0FL) | static_cast<LONG>(wparam & 0x0F));
      if (lparam) Redraw(hwnd);
      return 0;
    }
    case WM_SETTEXT: {
      // The text has to be stored before the repaint, which reads it back with GetWindowText.
      LRESULT r = DefWindowProc(hwnd, message, wparam, lparam);
      Redraw(hwnd);
      return r;
    }
    default:
      return DefWindowProc(hwnd, message, wparam, lparam);
  }
}

}  // namespace platform::controls
