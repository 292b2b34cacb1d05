/*
 * Turns scroll codes into clamped position changes and shifts the window's pixels to match. Keys
 * are first translated into scroll messages, so bars and keyboard share ScrollImage, which gets
 * its distance from ScrollStep.
 */
#include "viewer/shell/scrolling.h"

#include "platform/user.h"

int ScrollStep(WPARAM code, int w, int p, int thumb) {
  switch (code) {
    case SB_LINEUP:
      return 1 - w / 16;
    case SB_LINEDOWN:
      return w / 16 + 1;
    case SB_PAGEUP:
      return 1 - w / 2;
    case SB_PAGEDOWN:
      return w / 2 + 1;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // The thumb reports an absolute position, so p is taken off to make a step: p = 40 and thumb
      // = 100 give 60.
      return thumb - p;
    default:
      return 0;
  }
}

void ScrollImage(HWND window, int bar, WPARAM code, LPARAM param) {
  RECT client;
  GetClientRect(window, &client);
  const int w = bar == SB_HORZ ? client.right : client.bottom;
  int low = 0, high = 0;
  GetScrollRange(window, bar, &low, &high);
  const int p = GetScrollPos(window, bar);
  int n = p + ScrollStep(code, w, p, static_cast<short>(LOWORD(static_cast<DWORD>(param))));
  if (n < low) n = low;
  if (n > high) n = high;
  if (n == p) return;
  // The pixels move against the position: going from 10 to 30 shifts them by -20.
  if (bar == SB_HORZ)
    ScrollWindow(window, p - n, 0, nullptr, nullptr);
  else
    ScrollWindow(window, 0, p - n, nullptr, nullptr);
  SetScrollPos(window, bar, n, TRUE);
}

UINT KeyScrollMessage(WPARAM key, bool down, WPARAM* code) {
  struct KeyScroll {
    WORD key;
    UINT message;
    WPARAM code;
  };
  static const KeyScroll table[] = {
      {VK_PRIOR, WM_VSCROLL, SB_PAGEUP},   {VK_NEXT, WM_VSCROLL, SB_PAGEDOWN},
      {VK_END, WM_HSCROLL, SB_PAGEDOWN},   {VK_HOME, WM_HSCROLL, SB_PAGEUP},
      {VK_LEFT, WM_HSCROLL, SB_LINEUP},    {VK_UP, WM_VSCROLL, SB_LINEUP},
      {VK_RIGHT, WM_HSCROLL, SB_LINEDOWN}, {VK_DOWN, WM_VSCROLL, SB_LINEDOWN},
  };
  // A released key yields SB_ENDSCROLL, for which ScrollStep returns 0, so letting go moves
  // nothing.
  for (const KeyScroll& k : table)
    if (k.key == key) {
      *code = down ? k.code : SB_ENDSCROLL;
      return k.message;
    }
  return 0;
}
