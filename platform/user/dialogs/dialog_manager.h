// The dialog manager's own records: what each dialog window keeps (its procedure, its font
// and dialog units, how it ended), and the calls its parts share.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/resource_formats.h"
#include "platform/user.h"
#include "platform/user/controls/controls.h"

namespace platform::dialogs {

// The record a dialog keeps with its window; `font` is the one its controls are given.
struct DialogState : controls::ControlState {
  bool IsDialog() const override { return true; }
  DLGPROC proc = nullptr;
  bool own_font = false;        // made for the template: deleted with the dialog
  int base_x = 8, base_y = 16;  // pixels per 4 horizontal and 8 vertical dialog units
  bool ended = false;
  int result = 0;
  HWND saved_focus = 0;  // the control that had the focus when the dialog went inactive
  int def_id = 0;        // set by DM_SETDEFID (0: none set)
};

// Registers the control classes and the dialog class when they are not registered (a test
// session clears every class when it ends, so each entry point of the dialog manager asks).
void RegisterDialogClasses();

// The record of a dialog window, or nullptr for any other window.
inline DialogState* StateOf(HWND dialog) { return controls::ControlStateOf<DialogState>(dialog); }

// Reads a dialog template from the resources; false when there is none or it is damaged.
bool LoadDialogTemplate(LPCSTR name, core::DialogTemplate& out);

// Makes a dialog window from a template: the window, every control it names (a control of
// a class that does not exist is left out), WM_INITDIALOG. Not shown yet unless the template
// says WS_VISIBLE and `modal` is false. 0 when the window cannot be made. `state` is the
// record to keep, for a kind of dialog that keeps more than every dialog does (nullptr: a
// plain one).
HWND CreateFromTemplate(HINSTANCE instance, const core::DialogTemplate& tmpl, HWND owner,
                        DLGPROC proc, LPARAM init_param, bool modal,
                        std::unique_ptr<DialogState> state = nullptr);

// Shows a dialog made by CreateFromTemplate and runs it modally until EndDialog (or until it
// is destroyed, or WM_QUIT). The owner is disabled meanwhile and comes back active. Returns
// the result EndDialog gave. `before_destroy` runs when the loop has ended, while the dialog
// is still there (so that windows it kept disabled can take the activation back).
int RunModal(HWND dialog, HWND owner, const std::function<void()>& before_destroy = {});

// The dialog's controls in the order Tab visits them; whether one is visible and enabled;
// where a window is in such a list (-1: not there).
std::vector<HWND> DialogChildren(HWND dialog);
bool IsUsable(HWND control);
int IndexOf(const std::vector<HWND>& list, HWND h);

// Gives a control the focus as the dialog manager does: an edit field gets all its text
// selected.
void FocusControl(HWND dialog, HWND control);

// The child of the dialog that holds `hwnd` (itself, or the control an inner window such as
// a combo box's field belongs to), or 0.
HWND ControlOf(HWND dialog, HWND hwnd);

// The first control that takes the focus with Tab (or the first control at all).
HWND FirstTabItem(HWND dialog);

// The top-level window of any window (itself when it is one).
HWND TopLevelWindow(HWND hwnd);

}  // namespace platform::dialogs
