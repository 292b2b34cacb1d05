// The scroll bars of a window's non-client area: the drag that moves them.
#pragma once

#include "platform/user.h"

namespace platform::user {

void TrackScrollBar(HWND hwnd, int bar, POINT screen);

}  // namespace platform::user
