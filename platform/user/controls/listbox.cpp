// The list box: items kept sorted or in insertion order, one selected item, scrolling by
// its own vertical bar, the arrow and page keys and first-letter search, the mouse, the
// notifications a dialog listens for (LBS_NOTIFY), and the entries of the current directory
// (LB_DIR, which a combo box's CB_DIR and the dialog manager's directory lists use).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/name_space.h"
#include "platform/user/controls/controls.h"

namespace platform::controls {
namespace {

// items and data run in parallel, so whatever adds or removes an entry must do it in both. sel is
// -1 or the index of an existing item and must follow insertions and deletions. top may leave its
// range for a moment; Refresh brings it back.
struct ListState : ControlState {
  std::vector<std::string> items;
  std::vector<DWORD> data;
  int sel = -1;
  int top = 0;
  // While false, Refresh still corrects top but neither updates the bar nor asks for painting, so
  // that a program can fill the list without flicker.
  bool redraw = true;
  bool focused = false;
  bool tracking = false;
  // Whether the list was made with a scroll bar: the bar itself comes and goes with the
  // items, taking WS_VSCROLL with it, so the wish is kept apart.
  bool wants_scroll_bar = false;
};

ListState& S(HWND hwnd) { return StateOrBlank<ListState>(hwnd); }
DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// Never 0, because Visible and ItemAt divide by it; 16 stands in when there is no device context.
int ItemHeight(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  if (!dc) return 16;
  HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return std::max(1, tm.tmHeight);
}

// Counts whole lines only: 100 pixels with items 16 high give 6, though Paint also draws the
// cut-off seventh. At least 1, so that paging in a tiny list still moves.
int Visible(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return std::max(1, (rc.bottom - rc.top) / ItemHeight(hwnd));
}

int Count(HWND hwnd) { return static_cast<int>(S(hwnd).items.size()); }

// The bar shows only while there are more items than fit (a range of 0 to 0 hides it).
void UpdateScrollBar(HWND hwnd) {
  // The largest top that still fills the window: 10 items with 6 visible give a range of 0 to 4.
  // The range is set without drawing, as the position set next draws the bar once for both.
  const int max_top = std::max(0, Count(hwnd) - Visible(hwnd));
  SetScrollRange(hwnd, SB_VERT, 0, max_top, FALSE);
  SetScrollPos(hwnd, SB_VERT, S(hwnd).top, TRUE);
}

bool WantsScrollBar(HWND hwnd) { return S(hwnd).wants_scroll_bar; }

void Refresh(HWND hwnd) {
  ListState& s = S(hwnd);
  // Other methods rely on this clamp and may set top too low or too high before calling. It runs
  // even while redrawing is off, so top is valid once drawing resumes.
  s.top = std::clamp(s.top, 0, std::max(0, Count(hwnd) - Visible(hwnd)));
  if (!s.redraw) return;
  if (WantsScrollBar(hwnd)) UpdateScrollBar(hwnd);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Moves top no further than needed: with 6 visible and top at 0, item 8 gives a top of 3, showing
// 3 to 8. It draws nothing; Select calls Refresh afterwards.
void ShowItem(HWND hwnd, int index) {
  ListState& s = S(hwnd);
  if (index < 0) return;
  const int vis = Visible(hwnd);
  if (index < s.top)
    s.top = index;
  else if (index >= s.top + vis)
    s.top = index - vis + 1;
}

// Selects an item; `notify` for changes the user made.
void Select(HWND hwnd, int index, bool notify) {
  ListState& s = S(hwnd);
  const int count = Count(hwnd);
  if (count == 0) return;
  // Lets the key handler pass indexes beyond either end. The empty list has to be turned away
  // first, since the upper bound would be -1.
  index = std::clamp(index, 0, count - 1);
  const bool changed = index != s.sel;
  s.sel = index;
  ShowItem(hwnd, index);
  Refresh(hwnd);
  UpdateWindow(hwnd);
  // Sent last, with the new selection stored and painted, because the parent may read the list,
  // change it or destroy it in its handler. Callers must check IsWindow before using the list
  // again.
  if (changed && notify && (Style(hwnd) & LBS_NOTIFY)) Notify(hwnd, LBN_SELCHANGE);
}

int Insert(HWND hwnd, int index, const char* text) {
  ListState& s = S(hwnd);
  std::string t = text ? text : "";
  // Also bounds what LB_GETTEXT can write into a caller's buffer, as that message carries no size.
  if (t.size() > static_cast<std::size_t>(kMaxItemText)) t.resize(kMaxItemText);
  const int count = Count(hwnd);
  if (index < 0 || index > count) index = count;
  s.items.insert(s.items.begin() + index, t);
  s.data.insert(s.data.begin() + index, 0);
  // Keeps the same item selected when one goes in at or before it: a selection at 2 becomes 3
  // after an insertion at 2. With no selection, -1 stays -1.
  if (s.sel >= index) ++s.sel;
  Refresh(hwnd);
  return index;
}

// Walks to the first item that sorts after the text, ignoring case; equal texts go behind those
// already there. Adding "b" to "A", "B", "C" gives 2. The result is a sorted place only if the
// items are in order, which LB_INSERTSTRING does not ensure.
int SortedPlace(HWND hwnd, const char* text) {
  const ListState& s = S(hwnd);
  int i = 0;
  while (i < static_cast<int>(s.items.size()) &&
         lstrcmpi(s.items[i].c_str(), text ? text : "") <= 0)
    ++i;
  return i;
}

// Compares without regard to case by cutting the item to the prefix's length. An empty prefix
// matches every item.
bool StartsWith(const std::string& item, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  if (item.size() < n) return false;
  std::string head = item.substr(0, n);
  return lstrcmpi(head.c_str(), prefix) == 0;
}

// Searches after `start` (-1: from the first item), wrapping round; LB_ERR when none.
int Find(HWND hwnd, int start, const char* prefix) {
  const ListState& s = S(hwnd);
  const int count = Count(hwnd);
  if (!prefix || count == 0) return LB_ERR;
  if (start < -1 || start >= count) start = -1;
  // Visits each item once and the starting one last: with 5 items and a start of 3 the order is 4,
  // 0, 1, 2, 3. A start of -1 gives 0 to 4.
  for (int k = 1; k <= count; ++k) {
    int i = (start + k) % count;
    if (StartsWith(s.items[i], prefix)) return i;
  }
  return LB_ERR;
}

int ItemAt(HWND hwnd, int y) {
  const ListState& s = S(hwnd);
  // A point above the list means the item just before the first visible one; plain division would
  // round a small negative y to 0 and give top itself. The result can lie outside the list on both
  // sides, so callers check or clamp it.
  if (y < 0) return s.top - 1;
  return s.top + y / ItemHeight(hwnd);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  ListState& s = S(hwnd);
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH bg = ControlColors(hwnd, dc, CTLCOLOR_LISTBOX);
  // Read before the loop changes it, so that rows after the highlighted one can return to the
  // normal colour.
  const COLORREF text_color = GetTextColor(dc);
  FillRect(dc, &rc, bg);
  HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
  const int h = ItemHeight(hwnd);
  SetBkMode(dc, TRANSPARENT);
  // Goes on until y passes the bottom edge, so a partly visible last line is drawn too.
  for (int i = s.top, y = 0; i < Count(hwnd) && y < rc.bottom; ++i, y += h) {
    RECT item{0, y, rc.right, y + h};
    const std::string& t = s.items[static_cast<std::size_t>(i)];
    if (i == s.sel) {
      FillSolid(dc, item, GetSysColor(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SetTextColor(dc, IsWindowEnabled(hwnd) ? text_color : GetSysColor(COLOR_GRAYTEXT));
    }
    ExtTextOut(dc, 2, y, ETO_CLIPPED, &item, t.data(), static_cast<UINT>(t.size()), nullptr);
    if (i == s.sel && s.focused) DrawFocusRect(dc, &item);
  }
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

void Scroll(HWND hwnd, WPARAM code, int thumb) {
  ListState& s = S(hwnd);
  const int vis = Visible(hwnd);
  switch (code) {
    case SB_LINEUP:
      --s.top;
      break;
    case SB_LINEDOWN:
      ++s.top;
      break;
    case SB_PAGEUP:
      // A page is one line less than the window shows, so one item stays in view for orientation:
      // 5 lines when 6 are visible.
      s.top -= std::max(1, vis - 1);
      break;
    case SB_PAGEDOWN:
      s.top += std::max(1, vis - 1);
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      s.top = thumb;
      break;
    case SB_TOP:
      s.top = 0;
      break;
    case SB_BOTTOM:
      // Deliberately too far; Refresh cuts it back to the last full page. The line and page steps
      // lean on the same clamp.
      s.top = Count(hwnd);
      break;
    default:
      return;
  }
  Refresh(hwnd);
  UpdateWindow(hwnd);
}

LRESULT KeyDown(HWND hwnd, WPARAM key) {
  ListState& s = S(hwnd);
  const int vis = Visible(hwnd);
  // -1 for no selection makes Down choose the first item without a special case. Up and Left need
  // one, as they would otherwise pass -2, though Select would clamp that to 0 as well.
  const int cur = s.sel < 0 ? -1 : s.sel;
  switch (key) {
    case VK_UP:
      Select(hwnd, cur < 0 ? 0 : cur - 1, true);
      break;
    case VK_DOWN:
      Select(hwnd, cur + 1, true);
      break;
    case VK_PRIOR:
      Select(hwnd, cur - std::max(1, vis - 1), true);
      break;
    case VK_NEXT:
      Select(hwnd, cur + std::max(1, vis - 1), true);
      break;
    case VK_HOME:
      Select(hwnd, 0, true);
      break;
    case VK_END:
      Select(hwnd, Count(hwnd) - 1, true);
      break;
    case VK_LEFT:
      Select(hwnd, cur < 0 ? 0 : cur - 1, true);
      break;
    case VK_RIGHT:
      Select(hwnd, cur + 1, true);
      break;
    default:
      break;
  }
  return 0;
}

// LB_DIR: adds the entries of the current directory that match the pattern and the
// attributes (DDL_ values); the index of the last one added, or LB_ERR.
LRESULT AddDirectoryEntries(HWND list, UINT attributes, const char* pattern) {
  // A missing or empty pattern lists every file the other attributes let through.
  const std::string pat = pattern && *pattern ? pattern : "*.*";
  auto entries = kernel::ListDosDirectory(".");
  if (!entries) return LB_ERR;  // the directory has gone
  LRESULT last = LB_ERR;
  auto add = [&](const std::string& text) {
    std::string t = text;
    AnsiUpper(t.data());
    // Goes through the message, so a sorted list puts each entry in its place. last is then where
    // the latest entry went in, not necessarily the end of the list.
    LRESULT r = SendMessage(list, LB_ADDSTRING, 0, PointerParam(t.c_str()));
    if (r >= 0) last = r;
  };
  // Names that begin with a dot count as hidden and are listed only when DDL_HIDDEN asks for them.
  const bool hidden = (attributes & DDL_HIDDEN) != 0;
  // DDL_EXCLUSIVE leaves out the plain files, so that only directories or drives are listed.
  if (!(attributes & DDL_EXCLUSIVE)) {
    for (const kernel::DirectoryEntry& e : *entries) {
      if (e.is_directory || (!hidden && !e.name.empty() && e.name[0] == '.')) continue;
      if (kernel::MatchesDosPattern(e.name, pat)) add(e.name);
    }
  }
  if (attributes & DDL_DIRECTORY) {
    // Every subdirectory, whatever the pattern, so that the user can walk the tree; the
    // parent unless this is a drive's root.
    if (kernel::CurrentDirectoryOf(kernel::CurrentDrive()).value_or("") != "") add("[..]");
    for (const kernel::DirectoryEntry& e : *entries) {
      if (!e.is_directory || (!hidden && !e.name.empty() && e.name[0] == '.')) continue;
      add("[" + e.name + "]");
    }
  }
  if (attributes & DDL_DRIVES) {
    // Drive number 2 becomes "[-C-]"; the dashes tell a drive from a directory of the same letter.
    for (const kernel::DriveMapping& d : kernel::MappedDrives())
      add(std::string("[-") + static_cast<char>('A' + d.drive) + "-]");
  }
  return last;
}

// Needs no flag, because Paint asks IsWindowEnabled for each row.
void ShowEnabled(HWND hwnd, bool) { InvalidateRect(hwnd, nullptr, FALSE); }
void FontChanged(HWND hwnd, HFONT, bool redraw) {
  if (redraw) Refresh(hwnd);
}

}  // namespace

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  static constexpr SharedMessages kShared{ShowEnabled, FontChanged};
  if (!AttachControlState<ListState>(hwnd)) return DefWindowProc(hwnd, message, wparam, lparam);
  if (LRESULT r; SharedControlMessage(hwnd, message, wparam, lparam, kShared, r)) return r;
  switch (message) {
    case WM_CREATE:
      S(hwnd).redraw = !(Style(hwnd) & LBS_NOREDRAW);
      // Taken from the style before the range of 0 to 0 below hides the bar and clears WS_VSCROLL.
      S(hwnd).wants_scroll_bar = (Style(hwnd) & WS_VSCROLL) != 0;
      if (Style(hwnd) & WS_VSCROLL) SetScrollRange(hwnd, SB_VERT, 0, 0, FALSE);
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SIZE:
      Refresh(hwnd);
      return 0;
    case WM_SETREDRAW:
      S(hwnd).redraw = wparam != 0;
      // Catches up on the bar updates that Refresh skipped while drawing was off. The items are
      // not invalidated here.
      if (wparam) {
        if (WantsScrollBar(hwnd)) UpdateScrollBar(hwnd);
      }
      return 0;
    case LB_ADDSTRING: {
      const char* text = ParamAs<const char>(lparam);
      // Only LB_ADDSTRING follows LBS_SORT; LB_INSERTSTRING puts the item where it is told.
      int at = (Style(hwnd) & LBS_SORT) ? SortedPlace(hwnd, text) : Count(hwnd);
      return Insert(hwnd, at, text);
    }
    case LB_INSERTSTRING: {
      // Read as a signed 16-bit value so that 0xFFFF means -1, which Insert takes as the end of
      // the list.
      const int index = static_cast<std::int16_t>(wparam);
      if (index > Count(hwnd)) return LB_ERR;
      return Insert(hwnd, index, ParamAs<const char>(lparam));
    }
    case LB_DELETESTRING: {
      ListState& s = S(hwnd);
      const int index = static_cast<std::int16_t>(wparam);
      if (index < 0 || index >= Count(hwnd)) return LB_ERR;
      s.items.erase(s.items.begin() + index);
      s.data.erase(s.data.begin() + index);
      // Deleting the selected item leaves nothing selected; deleting an earlier one shifts the
      // index, so 4 becomes 3.
      if (s.sel == index)
        s.sel = -1;
      else if (s.sel > index)
        --s.sel;
      Refresh(hwnd);
      return Count(hwnd);
    }
    case LB_RESETCONTENT: {
      ListState& s = S(hwnd);
      s.items.clear();
      s.data.clear();
      s.sel = -1;
      s.top = 0;
      Refresh(hwnd);
      return 0;
    }
    case LB_SETCURSEL: {
      const int index = static_cast<std::int16_t>(wparam);
      // -1 is the usual way to clear the selection, and it returns LB_ERR even though the clearing
      // worked.
      if (index < 0 || index >= Count(hwnd)) {
        S(hwnd).sel = -1;
        Refresh(hwnd);
        return LB_ERR;
      }
      // No notification, since the program made this change itself.
      Select(hwnd, index, false);
      return index;
    }
    case LB_GETCURSEL:
      return S(hwnd).sel;
    case LB_GETTEXT: {
      const int index = static_cast<std::int16_t>(wparam);
      char* buffer = ParamAs<char>(lparam);
      if (index < 0 || index >= Count(hwnd) || !buffer) return LB_ERR;
      const std::string& t = S(hwnd).items[static_cast<std::size_t>(index)];
      // Copies the terminating zero as well, so the buffer needs one byte more than LB_GETTEXTLEN
      // reports.
      std::memcpy(buffer, t.c_str(), t.size() + 1);
      return static_cast<LRESULT>(t.size());
    }
    case LB_GETTEXTLEN: {
      const int index = static_cast<std::int16_t>(wparam);
      if (index < 0 || index >= Count(hwnd)) return LB_ERR;
      return static_cast<LRESULT>(S(hwnd).items[static_cast<std::size_t>(index)].size());
    }
    case LB_GETCOUNT:
      return Count(hwnd);
    case LB_FINDSTRING:
      return Find(hwnd, static_cast<std::int16_t>(wparam), ParamAs<const char>(lparam));
    case LB_SELECTSTRING: {
      int i = Find(hwnd, static_cast<std::int16_t>(wparam), ParamAs<const char>(lparam));
      if (i != LB_ERR) Select(hwnd, i, false);
      return i;
    }
    case LB_DIR:
      return AddDirectoryEntries(hwnd, wparam, ParamAs<const char>(lparam));
    case LB_GETTOPINDEX:
      return S(hwnd).top;
    case LB_SETTOPINDEX: {
      const int index = static_cast<std::int16_t>(wparam);
      // The max accepts 0 for an empty list. Refresh may lower a valid index: with 10 items and 6
      // visible, 8 ends up as 4.
      if (index < 0 || index >= std::max(1, Count(hwnd))) return LB_ERR;
      S(hwnd).top = index;
      Refresh(hwnd);
      return 0;
    }
    case WM_VSCROLL:
      Scroll(hwnd, wparam, LOWORD(static_cast<DWORD>(lparam)));
      return 0;
    case WM_SETFOCUS:
      S(hwnd).focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      if (Style(hwnd) & LBS_NOTIFY) Notify(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      S(hwnd).focused = false;
      if (S(hwnd).tracking) {
        S(hwnd).tracking = false;
        ReleaseCapture();
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      if (Style(hwnd) & LBS_NOTIFY) Notify(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      // A combo box's drop-down list leaves the focus with its combo box.
      if (GetFocus() != hwnd && !DroppedComboOf(hwnd)) SetFocus(hwnd);
      // Checked here and again after Select, because both the focus change and LBN_SELCHANGE run
      // code in the parent that may destroy the list.
      if (!IsWindow(hwnd)) return 0;
      int i = ItemAt(hwnd, MAKEPOINT(lparam).y);
      // A click below the last item leaves the selection alone, but a drag can still start from
      // there.
      if (i >= 0 && i < Count(hwnd)) Select(hwnd, i, true);
      if (!IsWindow(hwnd)) return 0;
      S(hwnd).tracking = true;
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (S(hwnd).tracking && Count(hwnd) > 0) {
        int i = ItemAt(hwnd, MAKEPOINT(lparam).y);
        // Dragging above the list selects top - 1 on each mouse move and so scrolls up line by
        // line; below it, the item under the pointer's height is chosen and brought into view. The
        // count test above keeps the clamp's bounds in order.
        Select(hwnd, std::clamp(i, 0, Count(hwnd) - 1), true);
      }
      return 0;
    case WM_LBUTTONUP:
      if (S(hwnd).tracking) {
        S(hwnd).tracking = false;
        ReleaseCapture();
        // The list of a combo box closes when the pick ends, also on the item that was
        // already chosen: else the next Return would only close it.
        if (HWND combo = DroppedComboOf(hwnd)) SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
      }
      return 0;
    case WM_LBUTTONDBLCLK: {
      int i = ItemAt(hwnd, MAKEPOINT(lparam).y);
      if (i >= 0 && i < Count(hwnd)) {
        Select(hwnd, i, true);
        // Select may have notified the parent first, so the window is checked again before the
        // double-click is reported.
        if (IsWindow(hwnd) && (Style(hwnd) & LBS_NOTIFY)) Notify(hwnd, LBN_DBLCLK);
      }
      return 0;
    }
    case WM_KEYDOWN:
      return KeyDown(hwnd, wparam);
    case WM_CHAR: {
      if (wparam < 0x20 || wparam > 0xFF) return 0;
      const char prefix[2] = {static_cast<char>(wparam), 0};
      // Starting behind the selection makes repeated presses of a letter step through the items
      // that begin with it, wrapping round at the end.
      int i = Find(hwnd, S(hwnd).sel, prefix);
      if (i != LB_ERR) Select(hwnd, i, true);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, message, wparam, lparam);
  }
}

}  // namespace platform::controls
