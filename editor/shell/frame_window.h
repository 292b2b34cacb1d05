// The frame window: shared pens and brushes, the animated minimised icon, the save question
// on close, the patterned background with the preview box, and the routing of palette
// picks, menu commands and help texts.
#pragma once

#include "platform/user.h"

LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// The frame's background and preview box (WM_ERASEBKGND).
void PaintFrameBackground(HWND hwnd, HDC dc);
