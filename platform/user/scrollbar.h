// The scroll bars of a window's non-client area: drawing them and the drag that moves them.
#pragma once

#include "platform/user/window.h"

namespace platform::user {

void DrawScrollBar(HDC dc, const RECT& bar, bool vertical, const ScrollBar& sb, bool enabled);
void TrackScrollBar(HWND hwnd, int bar, POINT screen);

}  // namespace platform::user
