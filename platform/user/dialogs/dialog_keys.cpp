// The dialog manager's keyboard: Tab and Shift+Tab through the controls that are tab stops,
// the arrow keys within a group, Enter for the default push button, Escape for Cancel and
// mnemonic letters; every other message goes on to its window.
#include <string>
#include <vector>

#include "platform/user/controls/controls.h"
#include "platform/user/dialogs/dialog_manager.h"

namespace platform::dialogs {
namespace {

LRESULT CodeOf(HWND h) { return h ? SendMessage(h, WM_GETDLGCODE, 0, 0) : 0; }

// The control a mnemonic letter names, searching after `from` and wrapping round.
HWND MnemonicTarget(HWND dialog, HWND from, char letter) {
  const std::vector<HWND> kids = DialogChildren(dialog);
  const int n = static_cast<int>(kids.size());
  const int start = IndexOf(kids, from);
  for (int k = 1; k <= n; ++k) {
    HWND h = kids[static_cast<std::size_t>((start + k + n) % n)];
    if (!IsUsable(h)) continue;
    const LRESULT code = CodeOf(h);
    if (!(code & (DLGC_STATIC | DLGC_BUTTON))) continue;
    if ((code & DLGC_STATIC) && (GetWindowLong(h, GWL_STYLE) & SS_NOPREFIX) &&
        (GetWindowLong(h, GWL_STYLE) & 0x0F) <= SS_RIGHT)
      continue;
    char text[256];
    GetWindowText(h, text, sizeof text);
    if (controls::MnemonicOf(text) == letter) return h;
  }
  return 0;
}

// Acts on a mnemonic: a label hands the focus to the control after it, a button is pressed.
bool Mnemonic(HWND dialog, HWND focus, WPARAM ch) {
  // Control characters and the space name no control; the code page's upper half does.
  if ((ch & 0xFF) <= ' ') return false;
  const char letter = controls::UpperChar(static_cast<char>(ch));
  HWND target = MnemonicTarget(dialog, ControlOf(dialog, focus), letter);
  if (!target) return false;
  const LRESULT code = CodeOf(target);
  if (code & DLGC_STATIC) {
    const std::vector<HWND> kids = DialogChildren(dialog);
    for (int i = IndexOf(kids, target) + 1; i < static_cast<int>(kids.size()); ++i) {
      HWND h = kids[static_cast<std::size_t>(i)];
      if (IsUsable(h) && !(CodeOf(h) & DLGC_STATIC)) {
        FocusControl(dialog, h);
        return true;
      }
    }
    return true;
  }
  if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
    controls::ClickButton(target);
    return true;
  }
  FocusControl(dialog, target);
  if (IsWindow(target)) controls::ClickButton(target);
  return true;
}

void Press(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  if (button && !IsWindowEnabled(button)) {
    MessageBeep(0);
    return;
  }
  SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELONG(button, BN_CLICKED));
}

// Enter presses the focused push button, else the default button (IDOK when none).
void Enter(HWND dialog, HWND focus, LRESULT code) {
  if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
    Press(dialog, GetDlgCtrlID(focus));
    return;
  }
  const auto def = static_cast<DWORD>(SendMessage(dialog, DM_GETDEFID, 0, 0));
  Press(dialog, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
}

// Escape is the Cancel command, unless a Cancel button is there and disabled.
void Cancel(HWND dialog) {
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  if (cancel && !IsWindowEnabled(cancel)) return;
  SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELONG(cancel, BN_CLICKED));
}

void Dispatch(MSG* msg) {
  TranslateMessage(msg);
  DispatchMessage(msg);
}

}  // namespace
}  // namespace platform::dialogs

using namespace platform;
using namespace platform::dialogs;

BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
  if (!msg || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  switch (msg->message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
      // A press anywhere in the dialog but on the combo box whose list is down (its list is
      // a window of its own) closes that list, as a drag of the dialog would leave it behind.
      if (HWND combo = controls::DroppedComboOf(GetFocus());
          combo && msg->hwnd != combo && !IsChild(combo, msg->hwnd))
        SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
      break;
    default:
      break;
  }
  HWND focus = msg->hwnd;
  const LRESULT code = CodeOf(focus);
  switch (msg->message) {
    case WM_KEYDOWN: {
      if (code & DLGC_WANTALLKEYS) break;
      switch (msg->wParam) {
        case VK_TAB: {
          if (code & DLGC_WANTTAB) break;
          const bool back = GetKeyState(VK_SHIFT) < 0;
          if (HWND next = GetNextDlgTabItem(dialog, focus, back ? TRUE : FALSE))
            FocusControl(dialog, next);
          return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          const bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
          HWND current = ControlOf(dialog, focus);
          HWND next = GetNextDlgGroupItem(dialog, current, back ? TRUE : FALSE);
          if (next && next != current) {
            FocusControl(dialog, next);
            if (IsWindow(next) && (CodeOf(next) & DLGC_RADIOBUTTON)) controls::ClickButton(next);
          }
          return TRUE;
        }
        case VK_RETURN:
        case VK_ESCAPE:
          if (HWND combo = controls::DroppedComboOf(focus)) {
            SendMessage(combo, WM_KEYDOWN, msg->wParam, msg->lParam);
            return TRUE;
          }
          if (msg->wParam == VK_ESCAPE)
            Cancel(dialog);
          else
            Enter(dialog, focus, code);
          return TRUE;
        default:
          break;
      }
      break;
    }
    case WM_CHAR:
      // Keys the dialog took itself leave no character behind.
      if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 0x1B) {
        if (!(code & DLGC_WANTALLKEYS)) return TRUE;
        break;
      }
      if (code & DLGC_WANTCHARS) break;
      Mnemonic(dialog, focus, msg->wParam);
      return TRUE;
    case WM_SYSCHAR:
      if (Mnemonic(dialog, focus, msg->wParam)) return TRUE;
      break;
    default:
      break;
  }
  Dispatch(msg);
  return TRUE;
}
