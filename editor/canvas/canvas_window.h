// The edit canvas: the 192 by 192 magnified view of WorkBitmap and the eight drawing tools.
#pragma once

#include "platform/user.h"

struct CANVASSTATE {
  WORD ButtonDown;
  POINT Anchor;
  RECT RubberRect;
  HDC CanvasDC;
  HDC FrameDC;
  HDC ImageDC;
};

extern CANVASSTATE CanvasState;

LRESULT ICONWNDPROC(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
void PencilLine(POINT from, POINT to, HDC frame_dc, HDC image_dc);
