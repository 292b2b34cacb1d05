// The active window and the focus: activation by the program and by the desktop, and
// whether this program is the one the user works in.
#pragma once

#include "platform/user.h"

namespace platform::user {

void ActivateWindow(HWND hwnd, WPARAM how);
// Activation the desktop asked for (a focus event): the desktop has raised the window.
void ActivateFromHost(HWND hwnd);
// The enabled pop-up of the owner that was active last (the active one if it is one), or 0.
HWND LastActivePopup(HWND owner);
bool ActivationFromHost();
void DeactivateApp();
HWND ActiveWindowInternal();
void SetAppActive(bool active);
// Forgets the active window and the focus (a new test session).
void ResetFocus();

}  // namespace platform::user
