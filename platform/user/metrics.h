// The system metrics and the frame arithmetic built on them: how thick a window's frame is
// for its style.
#pragma once

#include "platform/user.h"

namespace platform::user {

// The thick dialog frame: a window with WS_DLGFRAME alone, or a top-level window with the
// modal-frame dialog style, whose caption then sits inside the dialog frame. The low word
// of a child's style belongs to its class, so the modal-frame bit counts only for
// top-level windows.
bool HasDialogFrame(DWORD style);
// The thickness of the frame on every side of a window of this style.
int FrameThickness(DWORD style);

}  // namespace platform::user
