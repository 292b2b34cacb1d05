// A rectangle filled with one colour, as the window manager's own drawing of frames, menus
// and scroll bars needs it; an empty or inverted rectangle draws nothing.
#pragma once

#include "platform/user.h"

namespace platform::user {

inline void Fill(HDC dc, int l, int t, int r, int b, COLORREF color) {
  if (r <= l || b <= t) return;
  RECT rc{l, t, r, b};
  HBRUSH br = CreateSolidBrush(color);
  FillRect(dc, &rc, br);
  DeleteObject(br);
}

}  // namespace platform::user
