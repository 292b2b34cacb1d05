// Files dropped on a window from another program: which top-level windows take them, and
// the WM_DROPFILES a drop becomes.
#pragma once

#include <string>
#include <vector>

#include "platform/user/window.h"

namespace platform::user {

// Tells the host whether the window's top-level window takes dropped files now.
void SyncDropTarget(HWND hwnd);
// Files dropped on a top-level window from another program (host paths, screen point).
void DeliverDroppedFiles(HWND top_level, const std::vector<std::string>& files, int x, int y);

}  // namespace platform::user
