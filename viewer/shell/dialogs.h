// The viewer's small dialogs (the overwrite question, FLIP, About) and its one routine for
// the texts the user must see (ShowWarning, declared with the DIB library).
#pragma once

#include "platform/types.h"
#include "viewer/dib/show_warning.h"

// Runs dialog template `number` modally for the owner's instance; the value that ended it.
int RunModalDialog(int number, HWND owner, DLGPROC procedure);
int RunModalDialog(LPCSTR name, HWND owner, DLGPROC procedure);
// 1 for OK (the choice is in ViewerState.FlipChoice), 0 for Cancel or no dialog.
int RunFlipDialog(HWND owner);

BOOL YesNoDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
BOOL FlipDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
BOOL APPABOUT(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
