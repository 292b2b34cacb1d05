// A nested message loop for modal work (dialog boxes, message boxes, drags): it runs the
// one queue until the caller's condition says stop, keeps the owner disabled meanwhile,
// and leaves a WM_QUIT that arrives in the queue for the outer loop.
#pragma once

#include <functional>

#include "platform/user.h"

namespace platform::user {

struct ModalLoopOptions {
  HWND owner = 0;   // disabled while the loop runs, enabled and activated after
  HWND dialog = 0;  // activated when the loop starts (0: none)
  // Called for each message before it is dispatched; true when it was handled (for
  // example by IsDialogMessage) and must not be dispatched.
  std::function<bool(MSG&)> filter;
};

// Runs until `done()` is true or a WM_QUIT arrives (which is posted again for the outer
// loop). Returns false when it ended because of WM_QUIT.
bool RunModalLoop(const std::function<bool()>& done, const ModalLoopOptions& options = {});

}  // namespace platform::user
