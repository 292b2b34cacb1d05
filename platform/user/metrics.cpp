// The system metrics the programs lay their windows out with, and the frame arithmetic
// that turns a client size into a window size.
#include "platform/user/metrics.h"

#include "platform/host/host.h"

namespace platform::user {

// WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so comparing the masked bits with WS_DLGFRAME
// demands that the border bit is clear; a plain bit test would also match captioned windows.
// WS_THICKFRAME is ruled out first and wins over both dialog forms.
bool HasDialogFrame(DWORD style) {
  if (style & WS_THICKFRAME) return false;
  if ((style & WS_CAPTION) == WS_DLGFRAME) return true;
  return (style & DS_MODALFRAME) != 0 && (style & WS_CHILD) == 0;
}

// The order matters because styles overlap: a captioned window also carries the WS_BORDER bit, so
// the one-pixel case must come last. The horizontal metrics serve all four sides, which holds only
// while each SM_CX frame value equals its SM_CY partner.
int FrameThickness(DWORD style) {
  if (style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  if (HasDialogFrame(style)) return GetSystemMetrics(SM_CXDLGFRAME);
  if (style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
  return 0;
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

// Without a host the screen size is that of a default ScreenInfo. An unknown index gives 0.
int GetSystemMetrics(int index) {
  host::ScreenInfo screen = host::HasHost() ? host::CurrentHost().Screen() : host::ScreenInfo{};
  switch (index) {
    case SM_CXSCREEN:
      return screen.width;
    case SM_CYSCREEN:
      return screen.height;
    case SM_CXVSCROLL:
      return 17;
    case SM_CYHSCROLL:
      return 17;
    case SM_CYCAPTION:
      return 20;
    case SM_CXBORDER:
      return 1;
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
      return 4;
    case SM_CYDLGFRAME:
      return 4;
    case SM_CYVTHUMB:
      return 17;
    case SM_CXHTHUMB:
      return 17;
    case SM_CXICON:
      return 32;
    case SM_CYICON:
      return 32;
    case SM_CXCURSOR:
      return 32;
    case SM_CYCURSOR:
      return 32;
    case SM_CYMENU:
      return 18;  // the 16-pixel system font, a blank row and the bar's line
    case SM_CXFULLSCREEN:
      return screen.width;
    case SM_CYFULLSCREEN:
      // The 20 is the caption height and must change together with SM_CYCAPTION.
      return screen.height - 20;
    case SM_CYKANJIWINDOW:
      return 0;
    case SM_MOUSEPRESENT:
      return 1;
    case SM_CYVSCROLL:
      return 17;
    case SM_CXHSCROLL:
      return 17;
    case SM_DEBUG:
      return 0;
    case SM_SWAPBUTTON:
      return 0;
    case SM_CXMIN:
      return 100;
    case SM_CYMIN:
      return 28;
    case SM_CXSIZE:
      return 18;
    case SM_CYSIZE:
      return 18;
    case SM_CXFRAME:
      return 4;
    case SM_CYFRAME:
      return 4;
    case SM_CXMINTRACK:
      return 100;
    case SM_CYMINTRACK:
      return 28;
    case SM_CXDOUBLECLK:
      return 4;
    case SM_CYDOUBLECLK:
      return 4;
    case SM_CXICONSPACING:
      return 72;
    case SM_CYICONSPACING:
      return 72;
    case SM_MENUDROPALIGNMENT:
      return 0;
    default:
      return 0;
  }
}

// Grows the client rectangle in place, so a second call adds the frame again. With WS_CAPTION
// alone and a menu, (0, 0, 100, 100) becomes (-1, -38, 101, 101): the top loses 1 for the frame,
// 19 for the caption and 18 for the menu.
void AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD /*ex_style*/) {
  if (!rect) return;
  const int f = FrameThickness(style);
  rect->left -= f;
  rect->right += f;
  rect->top -= f;
  rect->bottom += f;
  // The caption's top line is the frame's inner line: see the non-client layout.
  if ((style & WS_CAPTION) == WS_CAPTION)
    rect->top -= GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
  // Room is made for a single menu row, whatever the bar holds.
  if (menu) rect->top -= GetSystemMetrics(SM_CYMENU);
}

void AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
  AdjustWindowRectEx(rect, style, menu, 0);
}
