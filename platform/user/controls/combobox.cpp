// The combo box: an edit field (CBS_DROPDOWN) or a fixed selection field
// (CBS_DROPDOWNLIST) with a list that drops down below it. The list is a list box in a
// pop-up window of its own, owned by the combo box, so that it shows whole over the edge of
// the dialog; it opens above the field where the screen has no room below. It takes neither
// the activation nor the focus: the keys stay with the combo box.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/user/controls/controls.h"
#include "platform/user/window.h"

namespace platform::controls {
namespace {

constexpr int kEditId = 1001;

// Shared by the window procedure and its helpers through S(hwnd). A notification may destroy the
// combo box, so code that goes on afterwards checks IsWindow and fetches the record again.
struct ComboState : ControlState {
  // Stays 0 for CBS_DROPDOWNLIST; after creation the code tests this handle, not the style, to
  // tell the two kinds apart.
  HWND edit = 0;
  HWND list = 0;
  // The height the window was created with, field and list together; closed_height is the field
  // alone.
  int full_height = 0;
  int closed_height = 0;
  bool dropped = false;
  // Also true while the focus is in the edit field, which reports it with EN_SETFOCUS.
  bool focused = false;
  bool updating = false;  // the field is being set from the list: no edit notifications
  DWORD list_style = 0;   // the scroll bars the template asked for, which the list gets
};

ComboState& S(HWND hwnd) { return StateOrBlank<ComboState>(hwnd); }
DWORD Kind(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & 0x03; }
bool HasEdit(HWND hwnd) { return Kind(hwnd) != CBS_DROPDOWNLIST; }

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// Text height plus 6 pixels, so a 16-pixel font gives a field of 22. Without a device context it
// falls back to 20.
int FieldHeight(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  if (!dc) return 20;
  HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return tm.tmHeight + 6;
}

// The list's place on the screen: under the field, its top on the field's bottom line, or
// above the field when it would run off the bottom of the screen and fits above.
RECT ListRect(HWND hwnd) {
  const ComboState& s = S(hwnd);
  RECT field;
  GetWindowRect(hwnd, &field);
  const int width = field.right - field.left;
  // The extra pixel is the line shared with the field. With a full height of 100 and a field of 22
  // the list gets 100 - 22 + 1 = 79; a template with no room for a list still gets 9.
  const int height = std::max(s.full_height, s.closed_height + 8) - s.closed_height + 1;
  const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
  int top = field.bottom - 1;
  // On a screen 480 high, a field from 440 to 462 and a list of 79 would reach 461 + 79 = 540, so
  // the list goes to 441 - 79 = 362. Where neither side has room it stays below.
  if (top + height > screen_h && field.top + 1 - height >= 0) top = field.top + 1 - height;
  // The inner max keeps the upper bound from falling under 0 when the field is wider than the
  // screen, as std::clamp needs ordered bounds.
  const int left = std::clamp<int>(field.left, 0, std::max(0, screen_w - width));
  return RECT{left, top, left + width, top + height};
}

void PlaceList(HWND hwnd) {
  ComboState& s = S(hwnd);
  // A closed list is left where it is, because ShowList places it afresh when it opens.
  if (!s.list || !s.dropped) return;
  const RECT r = ListRect(hwnd);
  SetWindowPos(s.list, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
}

// Shrinks the window from the template's height to the field alone and keeps its width. It runs at
// creation and after a font change, and moves an open list along.
void Layout(HWND hwnd) {
  ComboState& s = S(hwnd);
  RECT rc;
  GetWindowRect(hwnd, &rc);
  const int width = rc.right - rc.left;
  s.closed_height = std::min(FieldHeight(hwnd), std::max(1, s.full_height));
  SetWindowPos(hwnd, 0, 0, 0, width, s.closed_height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // In a window 120 wide with a 16-pixel button the field covers 0 to 102, column 103 stays free
  // and the button starts at 104. Paint fills the free column.
  if (s.edit)
    MoveWindow(s.edit, 0, 0, std::max(0, width - ButtonWidth() - 1), s.closed_height, TRUE);
  PlaceList(hwnd);
}

int Selected(HWND hwnd) { return static_cast<int>(SendMessage(S(hwnd).list, LB_GETCURSEL, 0, 0)); }

std::string ItemText(HWND hwnd, int index) {
  char text[kMaxItemText + 1] = "";
  // LB_GETTEXT is given no buffer size, so the index is tested first: LB_GETTEXTLEN answers a
  // negative value for a bad one, and the text then stays empty.
  if (index >= 0 && SendMessage(S(hwnd).list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0) >= 0)
    SendMessage(S(hwnd).list, LB_GETTEXT, static_cast<WPARAM>(index), PointerParam(text));
  return text;
}

// Shows the selected item in the field.
void ShowSelection(HWND hwnd) {
  ComboState& s = S(hwnd);
  const int sel = Selected(hwnd);
  if (s.edit) {
    // Setting the text makes the edit field send EN_UPDATE and EN_CHANGE; while this is set,
    // WM_COMMAND does not pass them on as if the user had typed.
    s.updating = true;
    // With nothing selected the old text stays, so a caller that wants an empty field clears it
    // itself, as CB_SETCURSEL does.
    if (sel >= 0) SetWindowText(s.edit, ItemText(hwnd, sel).c_str());
    if (IsWindow(hwnd)) {
      S(hwnd).updating = false;
      if (S(hwnd).focused) SendMessage(S(hwnd).edit, EM_SETSEL, 0, MAKELONG(0, 32767));
    }
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

// The keyboard's way to change the selection. The index may lie outside the list and is clamped;
// an empty list or an unchanged selection ends here without a notification.
void SelectByUser(HWND hwnd, int index) {
  const int count = static_cast<int>(SendMessage(S(hwnd).list, LB_GETCOUNT, 0, 0));
  if (count <= 0) return;
  index = std::clamp(index, 0, count - 1);
  if (index == Selected(hwnd)) return;
  // A list box sends no LBN_SELCHANGE for LB_SETCURSEL, so the field and the parent are told here.
  // A click in the list takes the WM_COMMAND path instead.
  SendMessage(S(hwnd).list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  ShowSelection(hwnd);
  if (IsWindow(hwnd)) Notify(hwnd, CBN_SELCHANGE);
}

void ShowList(HWND hwnd, bool drop) {
  ComboState& s = S(hwnd);
  if (s.dropped == drop || !s.list) return;
  if (drop) {
    // Sent before the list shows, so that the parent can still fill it.
    Notify(hwnd, CBN_DROPDOWN);
    if (!IsWindow(hwnd)) return;
    ComboState& t = S(hwnd);
    // Must be set before PlaceList, which does nothing for a closed list.
    t.dropped = true;
    PlaceList(hwnd);
    ShowWindow(t.list, SW_SHOWNA);
  } else {
    // Cleared first, so that a focus change caused by hiding the list finds it closed and does not
    // close it twice.
    s.dropped = false;
    // Read before hiding, which can itself take the focus away from the list.
    HWND focus = GetFocus();
    ShowWindow(s.list, SW_HIDE);
    if (focus == s.list) SetFocus(s.edit ? s.edit : hwnd);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  ComboState& s = S(hwnd);
  RECT rc;
  GetClientRect(hwnd, &rc);
  const int h = s.closed_height;
  // Asks the parent for colours, which also sets the text colour in dc; a focused selection field
  // overrides that below.
  HBRUSH bg = ControlColors(hwnd, dc, CTLCOLOR_EDIT);
  const int bw = ButtonWidth();
  // Without an edit field the combo box draws the selected text itself. Otherwise the child paints
  // its own area and just the column beside the button is left to fill.
  if (!s.edit) {
    RECT field{0, 0, rc.right - bw - 1, h};
    FillRect(dc, &field, bg);
    FrameSolid(dc, field, GetSysColor(COLOR_WINDOWFRAME));
    RECT inner{2, 2, field.right - 2, h - 2};
    const std::string t = ItemText(hwnd, Selected(hwnd));
    HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
    SetBkMode(dc, TRANSPARENT);
    if (s.focused) {
      FillSolid(dc, inner, GetSysColor(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    // DT_NOPREFIX shows an '&' in an item as it is, not as a mnemonic mark.
    DrawText(dc, t.c_str(), static_cast<int>(t.size()), &inner,
             DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (s.focused) DrawFocusRect(dc, &inner);
    SelectObject(dc, old);
  } else {
    RECT gap{rc.right - bw - 1, 0, rc.right - bw, h};
    FillRect(dc, &gap, bg);
  }
  // The drop-down button: a grey box with an arrow and a bar under it.
  RECT box{rc.right - bw, 0, rc.right, h};
  FillSolid(dc, box, GetSysColor(COLOR_BTNFACE));
  FrameSolid(dc, box, GetSysColor(COLOR_WINDOWFRAME));
  FillSolid(dc, RECT{box.left + 1, box.top + 1, box.right - 2, box.top + 2},
            GetSysColor(COLOR_BTNHIGHLIGHT));
  FillSolid(dc, RECT{box.left + 1, box.top + 1, box.left + 2, box.bottom - 2},
            GetSysColor(COLOR_BTNHIGHLIGHT));
  FillSolid(dc, RECT{box.left + 1, box.bottom - 2, box.right - 1, box.bottom - 1},
            GetSysColor(COLOR_BTNSHADOW));
  FillSolid(dc, RECT{box.right - 2, box.top + 1, box.right - 1, box.bottom - 1},
            GetSysColor(COLOR_BTNSHADOW));
  const int cx = (box.left + box.right) / 2, cy = h / 2 - 1;
  const COLORREF arrow = IsWindowEnabled(hwnd) ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT);
  // Four rows, 7, 5, 3 and 1 pixels wide, make the arrow. With h = 22, cy is 10: the arrow takes
  // rows 9 to 12 and the bar row 14.
  for (int i = 0; i < 4; ++i)
    FillSolid(dc, RECT{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i}, arrow);
  FillSolid(dc, RECT{cx - 3, cy + 4, cx + 4, cy + 5}, arrow);
  EndPaint(hwnd, &ps);
}

LRESULT FromList(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_GETTEXT || message == WM_GETTEXTLENGTH) {
    const std::string t = ItemText(hwnd, Selected(hwnd));
    if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(t.size());
    char* buffer = ParamAs<char>(lparam);
    if (!buffer || wparam == 0) return 0;
    // wparam counts the terminating zero: with a buffer of 5, "Monday" is cut to "Mond" and the
    // answer is 4.
    std::size_t n = std::min<std::size_t>(wparam - 1u, t.size());
    std::memcpy(buffer, t.data(), n);
    buffer[n] = '\0';
    return static_cast<LRESULT>(n);
  }
  return 0;
}

// The field follows the combo box, which shows its button greyed when disabled.
void ShowEnabled(HWND hwnd, bool enabled) {
  if (S(hwnd).edit) EnableWindow(S(hwnd).edit, enabled);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// The field and the list take the combo box's font, and its height follows the font.
void FontChanged(HWND hwnd, HFONT font, bool redraw) {
  // The combo box's own font is already stored when this runs, so Layout measures the new one.
  if (S(hwnd).edit) SendMessage(S(hwnd).edit, WM_SETFONT, font, redraw);
  if (S(hwnd).list) SendMessage(S(hwnd).list, WM_SETFONT, font, redraw);
  Layout(hwnd);
}

}  // namespace

// The drop-down list's window: a list box that a click does not activate.
LRESULT ComboListProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return ListBoxProc(hwnd, message, wparam, lparam);
}

HWND DroppedComboOf(HWND hwnd) {
  // The drop-down list is a pop-up of its own, owned by its combo box, not a child of it.
  if (HWND combo = GetWindow(hwnd, GW_OWNER)) {
    // Other pop-ups can have a combo box as owner too, so the record must name this very window as
    // its list.
    const ComboState* s = ControlStateOf<ComboState>(combo);
    if (s && s->list == hwnd) return s->dropped ? combo : 0;
  }
  // Two steps are enough: the combo box itself, or its edit field and then the parent. The walk
  // ends at a window that is not a child, since GetParent would go on to its owner.
  for (int depth = 0; hwnd && depth < 2; ++depth, hwnd = GetParent(hwnd)) {
    if (const ComboState* s = ControlStateOf<ComboState>(hwnd)) return s->dropped ? hwnd : 0;
    if (!(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) break;
  }
  return 0;
}

LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  static constexpr SharedMessages kShared{ShowEnabled, FontChanged};
  // Fails for a window that is gone or keeps another kind of record; the cases below rely on a
  // ComboState.
  if (!AttachControlState<ComboState>(hwnd)) return DefWindowProc(hwnd, message, wparam, lparam);
  if (LRESULT r; SharedControlMessage(hwnd, message, wparam, lparam, kShared, r)) return r;
  switch (message) {
    case WM_NCCREATE: {
      // The scroll bar and border a template gives the combo box belong to its list.
      const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
      // Kept until WM_CREATE, where the list is made; the style itself loses these bits now,
      // before the client area is measured there.
      S(hwnd).list_style = style & (WS_VSCROLL | WS_HSCROLL);
      SetWindowLong(hwnd, GWL_STYLE,
                    static_cast<LONG>(style & ~(WS_VSCROLL | WS_HSCROLL | WS_BORDER)));
      return DefWindowProc(hwnd, message, wparam, lparam);
    }
    case WM_CREATE: {
      ComboState& s = S(hwnd);
      RECT rc;
      GetClientRect(hwnd, &rc);
      // Measured before Layout shrinks the window; afterwards the template's height could not be
      // recovered.
      s.full_height = rc.bottom - rc.top;
      HINSTANCE instance = GetWindowWord(hwnd, GWW_HINSTANCE);
      const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
      if (HasEdit(hwnd))
        s.edit = CreateWindow("Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 0,
                              10, 10, hwnd, kEditId, instance, nullptr);
      // LBS_NOTIFY makes the list report selections and double clicks, which WM_COMMAND below
      // depends on.
      DWORD list_style = WS_POPUP | WS_BORDER | LBS_NOTIFY | s.list_style;
      if (style & CBS_SORT) list_style |= LBS_SORT;
      HWND list = CreateWindow(user::kComboListClass, "", list_style, 0, 0, 10, 10, hwnd, 0,
                               instance, nullptr);
      if (!list || !IsWindow(hwnd)) return -1;
      // Owned by the combo box itself, which hears the list's notifications.
      SetWindowWord(list, GWW_HWNDPARENT, hwnd);
      S(hwnd).list = list;
      Layout(hwnd);
      return 0;
    }
    case WM_DESTROY:
      // The list is no child of the combo box, so it is destroyed here explicitly, unless it is
      // already gone.
      if (IsWindow(S(hwnd).list)) DestroyWindow(S(hwnd).list);
      return 0;
    case WM_MOVE:
      PlaceList(hwnd);
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    // Claims the background is erased, because Paint fills the field and button itself and erasing
    // first would flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      S(hwnd).focused = true;
      // The focus moves on to the edit field, whose EN_SETFOCUS then sends CBN_SETFOCUS; sending
      // it here as well would tell the parent twice.
      if (S(hwnd).edit) {
        SetFocus(S(hwnd).edit);
        if (IsWindow(hwnd)) SendMessage(S(hwnd).edit, EM_SETSEL, 0, MAKELONG(0, 32767));
      } else {
        InvalidateRect(hwnd, nullptr, FALSE);
        Notify(hwnd, CBN_SETFOCUS);
      }
      return 0;
    case WM_KILLFOCUS: {
      HWND to = GetFocus();
      // Focus passing to the combo box's own field or list is not leaving it. This happens each
      // time WM_SETFOCUS hands the focus to the field.
      if (to && (to == S(hwnd).edit || to == S(hwnd).list)) return 0;
      S(hwnd).focused = false;
      ShowList(hwnd, false);
      InvalidateRect(hwnd, nullptr, FALSE);
      if (!S(hwnd).edit) Notify(hwnd, CBN_KILLFOCUS);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT p = MAKEPOINT(lparam);
      RECT rc;
      GetClientRect(hwnd, &rc);
      // A selection field opens the list wherever it is clicked; with an edit field just the
      // button does.
      if (p.y < S(hwnd).closed_height && (!S(hwnd).edit || p.x >= rc.right - ButtonWidth())) {
        if (GetFocus() != hwnd && !IsChild(hwnd, GetFocus())) SetFocus(hwnd);
        if (IsWindow(hwnd)) ShowList(hwnd, !S(hwnd).dropped);
      }
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (wparam == VK_F4 || (message == WM_SYSKEYDOWN && (wparam == VK_DOWN || wparam == VK_UP))) {
        ShowList(hwnd, !S(hwnd).dropped);
        return 0;
      }
      // Other Alt keys go on to the default handling, which menus need.
      if (message == WM_SYSKEYDOWN) return DefWindowProc(hwnd, message, wparam, lparam);
      switch (wparam) {
        case VK_UP:
        case VK_LEFT:
          // With nothing selected, Selected gives -1, so Up and Down both choose item 0.
          SelectByUser(hwnd, std::max(0, Selected(hwnd) - 1));
          return 0;
        case VK_DOWN:
        case VK_RIGHT:
          SelectByUser(hwnd, Selected(hwnd) + 1);
          return 0;
        case VK_HOME:
          SelectByUser(hwnd, 0);
          return 0;
        case VK_END:
          // Larger than any expected index; SelectByUser clamps it to the last item.
          SelectByUser(hwnd, 0x7FFF);
          return 0;
        case VK_RETURN:
        case VK_ESCAPE:
          // Closes the list and keeps the selection made while it was open; Escape does not
          // restore the earlier one.
          ShowList(hwnd, false);
          return 0;
        default:
          return 0;
      }
    case WM_CHAR:
      if (!S(hwnd).edit && wparam >= 0x20) {
        const char prefix[2] = {static_cast<char>(wparam), 0};
        // The search starts after the selected item and wraps round, so typing the same letter
        // again steps through the items that begin with it.
        int i = static_cast<int>(SendMessage(S(hwnd).list, LB_FINDSTRING,
                                             static_cast<WPARAM>(Selected(hwnd)),
                                             PointerParam(prefix)));
        if (i >= 0) SelectByUser(hwnd, i);
      }
      return 0;
    case WM_COMMAND: {
      const HWND from = LOWORD(static_cast<DWORD>(lparam));
      const WORD code = HIWORD(static_cast<DWORD>(lparam));
      ComboState& s = S(hwnd);
      // The second test keeps a command with no control handle from matching a combo box whose
      // edit is 0.
      if (from == s.edit && s.edit) {
        if (code == EN_CHANGE && !s.updating)
          Notify(hwnd, CBN_EDITCHANGE);
        else if (code == EN_UPDATE && !s.updating)
          Notify(hwnd, CBN_EDITUPDATE);
        else if (code == EN_SETFOCUS) {
          // A click straight into the field brings the focus here without a WM_SETFOCUS to the
          // combo box.
          s.focused = true;
          Notify(hwnd, CBN_SETFOCUS);
        } else if (code == EN_KILLFOCUS) {
          HWND to = GetFocus();
          if (to != s.list && to != hwnd) {
            s.focused = false;
            ShowList(hwnd, false);
            Notify(hwnd, CBN_KILLFOCUS);
          }
        }
      } else if (from == s.list && s.list) {
        if (code == LBN_SELCHANGE) {
          ShowSelection(hwnd);
          if (IsWindow(hwnd)) Notify(hwnd, CBN_SELCHANGE);
        } else if (code == LBN_DBLCLK) {
          ShowList(hwnd, false);
          Notify(hwnd, CBN_DBLCLK);
        }
      }
      return 0;
    }
    case CB_ADDSTRING:
      // The list holds the items, so these messages go to it with their parameters unchanged. Its
      // answers can be returned as they are, since LB_ERR and CB_ERR are both -1.
      return SendMessage(S(hwnd).list, LB_ADDSTRING, wparam, lparam);
    case CB_INSERTSTRING:
      return SendMessage(S(hwnd).list, LB_INSERTSTRING, wparam, lparam);
    case CB_DELETESTRING:
      return SendMessage(S(hwnd).list, LB_DELETESTRING, wparam, lparam);
    case CB_GETCOUNT:
      return SendMessage(S(hwnd).list, LB_GETCOUNT, wparam, lparam);
    case CB_GETCURSEL:
      return SendMessage(S(hwnd).list, LB_GETCURSEL, wparam, lparam);
    case CB_GETLBTEXT:
      return SendMessage(S(hwnd).list, LB_GETTEXT, wparam, lparam);
    case CB_GETLBTEXTLEN:
      return SendMessage(S(hwnd).list, LB_GETTEXTLEN, wparam, lparam);
    case CB_FINDSTRING:
      return SendMessage(S(hwnd).list, LB_FINDSTRING, wparam, lparam);
    case CB_DIR:
      return SendMessage(S(hwnd).list, LB_DIR, wparam, lparam);
    case CB_RESETCONTENT:
      SendMessage(S(hwnd).list, LB_RESETCONTENT, 0, 0);
      if (S(hwnd).edit) {
        S(hwnd).updating = true;
        SetWindowText(S(hwnd).edit, "");
        S(hwnd).updating = false;
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return CB_OKAY;
    case CB_SETCURSEL: {
      LRESULT r = SendMessage(S(hwnd).list, LB_SETCURSEL, wparam, lparam);
      // Index -1 removes the selection and also answers LB_ERR. ShowSelection would leave the old
      // text standing, so it is cleared here.
      if (r == LB_ERR && S(hwnd).edit) {
        S(hwnd).updating = true;
        SetWindowText(S(hwnd).edit, "");
        S(hwnd).updating = false;
      }
      ShowSelection(hwnd);
      return r;
    }
    case CB_SELECTSTRING: {
      LRESULT r = SendMessage(S(hwnd).list, LB_SELECTSTRING, wparam, lparam);
      // A failed search leaves both the selection and the field as they were.
      if (r != LB_ERR) ShowSelection(hwnd);
      return r;
    }
    case CB_LIMITTEXT:
      if (!S(hwnd).edit) return CB_ERR;
      SendMessage(S(hwnd).edit, EM_LIMITTEXT, wparam, 0);
      return TRUE;
    case CB_GETEDITSEL:
      return S(hwnd).edit ? SendMessage(S(hwnd).edit, EM_GETSEL, 0, 0) : CB_ERR;
    case CB_SETEDITSEL:
      if (!S(hwnd).edit) return CB_ERR;
      SendMessage(S(hwnd).edit, EM_SETSEL, 0, lparam);
      return TRUE;
    case CB_SHOWDROPDOWN:
      // Goes through ShowList, so the parent gets CBN_DROPDOWN here too.
      ShowList(hwnd, wparam != 0);
      return TRUE;
    case WM_SETTEXT:
      // Not marked as updating, so change notifications from the field do reach the parent, unlike
      // text set from the list.
      if (S(hwnd).edit) return SendMessage(S(hwnd).edit, WM_SETTEXT, wparam, lparam);
      return CB_ERR;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      if (S(hwnd).edit) return SendMessage(S(hwnd).edit, message, wparam, lparam);
      return FromList(hwnd, message, wparam, lparam);
    default:
      return DefWindowProc(hwnd, message, wparam, lparam);
  }
}

}  // namespace platform::controls
