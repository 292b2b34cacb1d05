// Icons taken out of any file: the file is scanned for the bitmap header that begins every
// 32 by 32, 4-bit icon image, the images are shown in a scrolling strip, and a double-click
// takes one into WorkBitmap.
#pragma once

#include "platform/user.h"

BOOL RIPEXE(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
int OpenExeIcons(HWND dialog);
// The offset of the first icon image at or after `start`, or -1.
LONG FindIconImage(HFILE file, LONG start);
HBITMAP ReadIconAt(HFILE file, LONG offset);
void TakeStripIcon(HBITMAP strip, int number);

// The browser's state while its dialog is open.
struct ICONSTRIPSTATE {
  HBITMAP Strip;
  int Count;
  int Position;  // first icon shown
  int Clicked;   // last clicked icon, or -1
  BOOL ClickedShown;
};
extern ICONSTRIPSTATE IconStripState;

constexpr int ID_ICON_COUNT = 8910;
