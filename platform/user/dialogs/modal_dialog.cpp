// Modal dialogs: the nested loop that runs a dialog, with the dialog manager's keyboard,
// until EndDialog, and DialogBox, which makes one from a template and runs it.
#include "platform/user/dialogs/dialog_manager.h"
#include "platform/user/modal_loop.h"

namespace platform::dialogs {

int RunModal(HWND dialog, HWND owner, const std::function<void()>& before_destroy) {
  DialogState* s = StateOf(dialog);
  if (!s) return -1;
  if (!s->ended) {
    // A window that holds the mouse (a drag under way) would take the clicks meant for the
    // dialog: the modal dialog ends that drag.
    if (HWND c = GetCapture(); c && c != dialog && !IsChild(dialog, c)) ReleaseCapture();
    ShowWindow(dialog, SW_SHOWNORMAL);
    s = StateOf(dialog);
    if (s && s->saved_focus && IsWindow(s->saved_focus)) FocusControl(dialog, s->saved_focus);
    user::ModalLoopOptions options;
    options.owner = owner;
    options.dialog = dialog;
    options.filter = [dialog](MSG& m) { return IsDialogMessage(dialog, &m) != FALSE; };
    user::RunModalLoop(
        [dialog] {
          DialogState* x = StateOf(dialog);
          return !x || x->ended;
        },
        options);
  }
  s = StateOf(dialog);
  const int result = s ? s->result : 0;
  if (before_destroy) before_destroy();
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

}  // namespace platform::dialogs

using namespace platform;
using namespace platform::dialogs;

int DialogBoxParam(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc,
                   LPARAM init_param) {
  core::DialogTemplate tmpl;
  if (!LoadDialogTemplate(template_name, tmpl)) return -1;
  if (owner && !IsWindow(owner)) owner = 0;
  HWND top = TopLevelWindow(owner);
  HWND dialog = CreateFromTemplate(instance, tmpl, top, proc, init_param, true);
  if (!dialog) return -1;
  return RunModal(dialog, top);
}

int DialogBox(HINSTANCE instance, LPCSTR template_name, HWND owner, DLGPROC proc) {
  return DialogBoxParam(instance, template_name, owner, proc, 0);
}
