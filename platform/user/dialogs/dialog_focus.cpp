// Focus and Tab order in a dialog: which control holds a window, the first control the
// focus goes to, the next control for Tab or within a group for the arrow keys, and handing
// a control the focus as the dialog manager does.
#include <vector>

#include "platform/user/dialogs/dialog_manager.h"

namespace platform::dialogs {

bool IsUsable(HWND h) {
  const LONG style = GetWindowLong(h, GWL_STYLE);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

std::vector<HWND> DialogChildren(HWND dialog) {
  std::vector<HWND> out;
  for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) out.push_back(h);
  return out;
}

int IndexOf(const std::vector<HWND>& list, HWND h) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == h) return static_cast<int>(i);
  return -1;
}

HWND ControlOf(HWND dialog, HWND hwnd) {
  while (hwnd && GetParent(hwnd) != dialog) {
    if (!(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) return 0;
    hwnd = GetParent(hwnd);
  }
  return hwnd;
}

void FocusControl(HWND dialog, HWND control) {
  if (!control || !IsWindow(control)) return;
  if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
    SendMessage(control, EM_SETSEL, 0, MAKELONG(0, 32767));
  if (IsWindow(control)) SetFocus(control);
  if (DialogState* s = StateOf(dialog); s && IsWindow(control)) s->saved_focus = control;
}

HWND FirstTabItem(HWND dialog) {
  HWND first_any = 0;
  for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    const LONG style = GetWindowLong(h, GWL_STYLE);
    if (!(style & WS_VISIBLE) || (style & WS_DISABLED)) continue;
    if (style & WS_TABSTOP) return h;
    if (!first_any && !(SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) first_any = h;
  }
  return first_any;
}

}  // namespace platform::dialogs

using namespace platform;
using namespace platform::dialogs;

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  const std::vector<HWND> kids = DialogChildren(dialog);
  const int n = static_cast<int>(kids.size());
  if (n == 0) return 0;
  int at = IndexOf(kids, ControlOf(dialog, control));
  if (at < 0) at = previous ? 0 : n - 1;
  for (int k = 1; k <= n; ++k) {
    const int i = previous ? (at - k + 2 * n) % n : (at + k) % n;
    HWND h = kids[static_cast<std::size_t>(i)];
    if (IsUsable(h) && (GetWindowLong(h, GWL_STYLE) & WS_TABSTOP)) return h;
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  const std::vector<HWND> kids = DialogChildren(dialog);
  const int at = IndexOf(kids, ControlOf(dialog, control));
  if (at < 0) return 0;
  // The group runs from a control marked WS_GROUP up to the next one so marked.
  int first = at;
  while (first > 0 && !(GetWindowLong(kids[static_cast<std::size_t>(first)], GWL_STYLE) & WS_GROUP))
    --first;
  int last = at;
  while (last + 1 < static_cast<int>(kids.size()) &&
         !(GetWindowLong(kids[static_cast<std::size_t>(last + 1)], GWL_STYLE) & WS_GROUP))
    ++last;
  const int size = last - first + 1;
  for (int k = 1; k < size; ++k) {
    const int off = previous ? (at - first - k + 2 * size) % size : (at - first + k) % size;
    HWND h = kids[static_cast<std::size_t>(first + off)];
    if (IsUsable(h)) return h;
  }
  return kids[static_cast<std::size_t>(at)];
}
