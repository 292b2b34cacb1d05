// The non-client area: the layout of frames, captions, menu bars and scroll bars, hit
// testing, drawing it, and the move and size drags.
#pragma once

#include "platform/user/window.h"

namespace platform::user {

struct NcLayout {
  int frame = 0;  // thickness of the frame on every side
  bool thick = false;
  bool dialog = false;
  RECT caption{};  // the caption band (without its bottom line); empty when none
  RECT system_box{}, minimize_box{}, maximize_box{};
  RECT menu_bar{};  // the menu bar (without its bottom line)
  RECT vscroll{}, hscroll{}, size_box{};
  RECT client{};
};
// The layout of a window of the given style and size (window coordinates).
NcLayout ComputeNcLayout(Window& w, int width, int height);
LRESULT DefaultHitTest(HWND hwnd, POINT screen);
void DrawNonClientArea(HWND hwnd);              // what DefWindowProc does for it
void DrawNonClientPressed(HWND hwnd, int hit);  // with a caption box shown pressed
// Runs the move or size drag loop (hit is HTCAPTION for a move, a border code for sizing).
void DragMoveOrSize(HWND hwnd, int hit, POINT start);

}  // namespace platform::user
