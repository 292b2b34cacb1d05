#include "platform/user/modal_loop.h"

#include "platform/user/message_queue.h"
#include "platform/user/session_end.h"

namespace platform::user {

bool RunModalLoop(const std::function<bool()>& done, const ModalLoopOptions& options) {
  // Nobody answers once a signal is ending the program: the loop does not start.
  if (SessionEndIsForced()) return false;
  const bool owner_was_disabled =
      options.owner && IsWindow(options.owner) && !IsWindowEnabled(options.owner);
  if (options.owner && !owner_was_disabled) EnableWindow(options.owner, FALSE);
  if (options.dialog && IsWindow(options.dialog)) SetActiveWindow(options.dialog);
  bool quit = false;
  while (!done()) {
    if (SessionEndIsForced()) {
      quit = true;
      break;
    }
    MSG msg;
    if (!FindMessage(msg, 0, 0, 0, true)) {
      WaitForMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      quit = true;
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (options.filter && options.filter(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // The owner comes back before the modal window goes, so that activation returns to it.
  if (options.owner && IsWindow(options.owner) && !owner_was_disabled) {
    EnableWindow(options.owner, TRUE);
    SetActiveWindow(options.owner);
  }
  return !quit;
}

}  // namespace platform::user
