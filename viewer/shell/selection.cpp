#include "viewer/shell/selection.h"

#include "platform/gdi.h"
#include "platform/user.h"
#include "viewer/shell/display.h"
#include "viewer/shell/viewer_state.h"

void OrderRect(RECT* rect) {
  if (rect->right < rect->left) {
    int t = rect->left;
    rect->left = rect->right;
    rect->right = t;
  }
  if (rect->bottom < rect->top) {
    int t = rect->top;
    rect->top = rect->bottom;
    rect->bottom = t;
  }
}

void TrackSelection(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  SetCapture(window);
  const int h = GetScrollPos(window, SB_HORZ);
  const int v = GetScrollPos(window, SB_VERT);
  SetWindowOrg(dc, h, v);
  DrawSelection(dc);
  const int ax = x + h;
  const int ay = y + v;
  SetRect(&ViewerState.Selection, ax, ay, ax, ay);
  for (;;) {
    MSG msg;
    if (!PeekMessage(&msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      // A drag whose capture was taken away (another window, a closed window) ends here
      // instead of waiting for a release that will never come to it.
      if (GetCapture() != window) break;
      // Nor does it outlast the program: once it is quitting, no release comes any more.
      if (PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE)) break;
      WaitMessage();
      continue;
    }
    DrawSelection(dc);
    POINT p = MAKEPOINT(msg.lParam);
    SetRect(&ViewerState.Selection, ax, ay, p.x + h, p.y + v);
    OrderRect(&ViewerState.Selection);
    DrawSelection(dc);
    if (msg.message == WM_LBUTTONUP) break;
  }
  ReleaseCapture();
  ReleaseDC(window, dc);
}
