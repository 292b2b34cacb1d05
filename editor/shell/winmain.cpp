// The editor's entry: one running copy (a second start hands its file to it), the default
// image, the classes and windows, and the icon named on the command line, and the message
// loop until the frame is destroyed.
#include "editor/canvas/image.h"
#include "editor/palette/toolbox.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/recovery.h"
#include "editor/shell/startup.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  if (HWND running = FindWindow(FRAME_CLASS, nullptr)) {
    // One editor runs: it comes to the front, and opens the file this start was given.
    BringWindowToTop(running);
    HandCommandLineIcon(running, command_line);
    return 0;
  }
  WorkBitmap = LoadBitmap(instance, "ID_DEFBMP");
  if (!previous && (!RegisterToolBoxClass(instance) || !RegisterEditorClasses(instance))) {
    DeleteObject(WorkBitmap);
    WorkBitmap = 0;
    return 0;
  }
  if (!CreateEditorWindows(instance, show)) {
    DeleteObject(WorkBitmap);
    WorkBitmap = 0;
    return 0;
  }
  OfferRecoveryCopy(FindWindow(FRAME_CLASS, nullptr));
  MSG msg;
  if (command_line && command_line[0]) {
    // The windows first take what they posted themselves (the palettes open, the frame is
    // activated), so that a message about the file comes on top and has the keyboard.
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        DeleteObject(WorkBitmap);
        WorkBitmap = 0;
        return static_cast<int>(msg.wParam);
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    // A file named on the command line (the desktop's "Open with") opens as File > Open would.
    OpenCommandLineIcon(command_line);
  }
  while (GetMessage(&msg, 0, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  DeleteObject(WorkBitmap);
  WorkBitmap = 0;
  return static_cast<int>(msg.wParam);
}
