// Scrolling the image with the bars and the keyboard.
#pragma once

#include "platform/types.h"

// One WM_HSCROLL (bar SB_HORZ) or WM_VSCROLL (SB_VERT) with its scroll code and parameter.
void ScrollImage(HWND window, int bar, WPARAM code, LPARAM param);
// The scroll step of a code over a client extent w at position p (thumb codes use `thumb`).
int ScrollStep(WPARAM code, int w, int p, int thumb);
// The scroll message and code a key posts when pressed (down) or let go; 0 for other keys.
UINT KeyScrollMessage(WPARAM key, bool down, WPARAM* code);
