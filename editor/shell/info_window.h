// The working-info window: the left, right, clear and inverse colours and the tool as
// pictures; a click steps a setting forward (left button) or backward (right button).
#pragma once

#include "platform/user.h"

LRESULT INFOWNDPROC(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
void DrawBevel(HDC dc, int x, int y, int w, int h);
