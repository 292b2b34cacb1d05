// The viewer's main window procedure. (The platform's name for the type of window
// procedures is WNDPROC, so the viewer's procedure carries the program's name.)
#pragma once

#include "platform/types.h"

LRESULT VIEWERWNDPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// WM_INITMENU: check marks of the options and gray states of the image and paste items.
void SetMenuStates(HMENU menu);
