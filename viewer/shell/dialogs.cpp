/*
 * Shows the viewer's warnings in a message box and runs its modal dialogs. The runner that takes a
 * number turns it into a resource name and hands on to the other, whose result is the value the
 * dialog procedure gave to EndDialog: 1 for OK, 0 for Cancel. The flip dialog also keeps its radio
 * choice in ViewerState, where it can be read once the dialog has closed.
 */
#include "viewer/shell/dialogs.h"

#include <cstdarg>

#include "platform/kernel.h"
#include "platform/user.h"
#include "viewer/shell/viewer_state.h"

int ShowWarning(LPCSTR format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  wvsprintfN(text, sizeof text, format, args);
  va_end(args);
  MessageBox(0, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
  return 0;
}

int RunModalDialog(LPCSTR name, HWND owner, DLGPROC procedure) {
  // The template is looked up in the module that created the owner window; the viewer's own
  // instance serves when the owner gives none.
  HINSTANCE instance = static_cast<HINSTANCE>(GetWindowWord(owner, GWW_HINSTANCE));
  if (!instance) instance = ViewerState.Instance;
  DLGPROC instance_proc = MakeProcInstance(procedure, instance);
  int result = DialogBox(instance, name, owner, instance_proc);
  FreeProcInstance(instance_proc);
  return result;
}

int RunModalDialog(int number, HWND owner, DLGPROC procedure) {
  return RunModalDialog(MAKEINTRESOURCE(static_cast<unsigned>(number)), owner, procedure);
}

int RunFlipDialog(HWND owner) {
  // A dialog that could not be made (-1) is no choice.
  return RunModalDialog("DLGFLIPBOX", owner, FlipDialogProc) == 1 ? 1 : 0;
}

BOOL YesNoDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (wparam == IDOK || wparam == IDCANCEL)) {
    EndDialog(dialog, wparam == IDOK ? 1 : 0);
    return TRUE;
  }
  return FALSE;
}

BOOL FlipDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CheckRadioButton(dialog, 984, 986, 984);
      // Stored along with the first check mark, so that OK without any click still gives a choice.
      ViewerState.FlipChoice = 984;
      SetFocus(GetDlgItem(dialog, 984));
      return TRUE;
    case WM_COMMAND:
      if (wparam >= 984 && wparam <= 986) {
        CheckRadioButton(dialog, 984, 986, wparam);
        ViewerState.FlipChoice = wparam;
        return TRUE;
      }
      if (wparam == IDOK || wparam == IDCANCEL) {
        EndDialog(dialog, wparam == IDOK ? 1 : 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

BOOL APPABOUT(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && wparam == IDOK) {
    EndDialog(dialog, 1);
    return TRUE;
  }
  return FALSE;
}
