// The record a standard control or a dialog keeps with its window. The window manager holds
// it in the window itself, so it lives exactly as long as the window: a handle that is gone
// has no record, and a new window that gets the same handle starts without one.
#pragma once

#include "platform/user.h"

namespace platform::controls {

// Each kind of control derives its own record from this one.
struct ControlState {
  virtual ~ControlState() = default;
  // Whether the window is a dialog of the dialog manager (a dialog's record says so).
  virtual bool IsDialog() const { return false; }
  HFONT font = 0;  // the font WM_SETFONT gave (a dialog's: the one it made for its template)
};

}  // namespace platform::controls
