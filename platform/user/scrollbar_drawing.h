// Drawing a scroll bar (the window's own, in its non-client area) and the place of its
// thumb, shared by the frame's drawing and by the drag that moves the thumb.
#pragma once

#include "platform/user/window.h"

namespace platform::user {

struct ScrollBarGeometry {
  int length = 0, thickness = 0;
  int thumb = -1;  // offset of the thumb along the bar, -1 when there is none
};
// Where the thumb of a bar lies for its range and position (none when it is disabled or
// its range is empty).
ScrollBarGeometry ScrollBarGeometryOf(const RECT& bar, bool vertical, const ScrollBar& sb,
                                      bool enabled);
void DrawScrollBar(HDC dc, const RECT& bar, bool vertical, const ScrollBar& sb, bool enabled);

}  // namespace platform::user
