// The selection: a rectangle of image pixels dragged out with the left mouse button.
#pragma once

#include "platform/types.h"

// Runs the drag that starts with a press at client point (x, y) until the button is let go.
void TrackSelection(HWND window, int x, int y);
// Puts left before right and top before bottom.
void OrderRect(RECT* rect);
