// Small desktop clients the end-to-end tests play themselves, each on a connection of its
// own: a file manager dragging files onto a window (the XDND source side), and a pager
// asking the window manager to maximise a window.
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct DragResult {
  bool aware = false;     // the window said it takes drops (XdndAware)
  bool accepted = false;  // its XdndStatus accepted the drag
  bool finished = false;  // it sent XdndFinished after the drop
  bool success = false;   // ... and said the drop worked
  std::string error;      // what went wrong, for the test's message
};

// Drags the files (host paths, sent as file: URIs in a text/uri-list) onto `window` and
// drops them at the point (root coordinates), as a file manager does.
DragResult DragFilesOnto(const std::string& display, unsigned long window,
                         const std::vector<std::string>& files, int x, int y,
                         int timeout_ms = 10000);

// Asks the window manager (_NET_WM_STATE) to maximise the window, or to take that back.
bool RequestMaximized(const std::string& display, unsigned long window, bool maximized);

}  // namespace e2e
