// How owned windows (palettes, dialogs, message boxes) are announced so that the window
// manager puts them where the program places them.
#pragma once

#include <string>

typedef struct _XDisplay Display;

namespace platform::host::x11 {

// The running window manager's name (_NET_WM_NAME of its check window), empty when none.
// `root`, `check` and `net_wm_name` are an X Window and two Atoms.
std::string WindowManagerName(Display* display, unsigned long root, unsigned long check,
                              unsigned long net_wm_name);

// True for a window manager that keeps the program's position only for plain top-level
// windows. weston's X window manager, as Wayland compositors run it for Xwayland, puts a
// transient utility window at its owner's corner and a transient dialog wherever it likes,
// while a normal window without an owner goes exactly where it asks; under it, owned windows
// are announced as normal windows without WM_TRANSIENT_FOR. It reads the owner only when a
// window is first shown and cannot be asked to raise one, so an owned palette would sink
// behind other windows when its owner is raised: palettes are kept out of its hands
// (override-redirect), shown where the program puts them and above every managed window.
bool KeepsPositionOnlyOfTopLevels(const std::string& window_manager_name);

// Such a window manager also takes the position a window had when it was created, not where
// it was moved before it was first shown (it ignores the move it intercepts). This moves the
// unmapped `window` past the manager, so that it learns the place the window is shown at.
void MoveUnmappedPastManager(Display* display, unsigned long window, int x, int y);

// Such a window manager may still move a window it places itself some time after it was
// mapped: waits up to `timeout_ms` for the window's place on the root (`x`, `y`, where it is
// now) to change, and leaves there the place it has then.
void AwaitManagerMove(Display* display, unsigned long window, unsigned long root, int& x, int& y,
                      int timeout_ms);

// The other window managers tell a window where they placed it by a ConfigureNotify of their own
// (sent, not the server's), before it is mapped or soon after: KWin may map a window inside
// its frame and only then move the frame to the place it chose, so a window still where it
// was created when it is mapped may not be placed yet. Waits up to `timeout_ms` until such a
// report for `window` is in the queue, where it stays for the caller to handle; true when it
// came.
bool AwaitManagerReport(Display* display, unsigned long window, int timeout_ms);

}  // namespace platform::host::x11
