/*
 * Takes the program from a cleared ViewerState to a visible main window, then dispatches messages
 * until the quit message. StartViewer has to succeed before RunViewerMessageLoop is entered, and
 * it fills ViewerState before creating the window because the window procedure already reads it
 * during creation.
 */
#include "viewer/shell/startup.h"

#include "platform/drop_files.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "viewer/shell/image_cache.h"
#include "viewer/shell/viewer_state.h"
#include "viewer/shell/window_proc.h"

ATOM RegisterViewerClass(HINSTANCE instance) {
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = VIEWERWNDPROC;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = instance;
  wc.hIcon = LoadIcon(instance, "SHOWICON");
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = GetStockObject(BLACK_BRUSH);
  wc.lpszMenuName = "Ombrel";
  wc.lpszClassName = ViewerClassName;
  return RegisterClass(&wc);
}

void EnsureFileAssociations() {
  static const char* const entries[][2] = {{"bmp", "ombrel.exe ^.bmp"},
                                           {"dib", "ombrel.exe ^.dib"}};
  for (const auto& entry : entries) {
    char value[40];
    // The result is the number of characters copied, so an existing association with another
    // program is left alone.
    if (GetProfileString("extensions", entry[0], "", value, sizeof value) == 0)
      WriteProfileString("extensions", entry[0], entry[1]);
  }
}

int StartViewer(HINSTANCE instance, HINSTANCE previous, LPCSTR command_line, int show) {
  // This zeroes the whole record, so it has to precede every assignment below.
  ResetViewerState();
  ViewerState.Instance = instance;
  InitImageCache();
  ViewerState.MemoryDibs = (__WINFLAGS & WF_PMODE) ? 1 : 0;
  SetRectEmpty(&ViewerState.Selection);
  if (!previous && !RegisterViewerClass(instance)) return 0;
  EnsureFileAssociations();
  int i = 0;
  // At most 127 characters are copied, which leaves the last of FileName's 128 bytes for the
  // terminator. The name must be in place before CreateWindow, whose WM_CREATE loads that file.
  for (; command_line && command_line[i] && i < 127; ++i) ViewerState.FileName[i] = command_line[i];
  ViewerState.FileName[i] = 0;
  HWND window = CreateWindow(ViewerClassName, ViewerClassName, ViewerState.WindowStyle,
                             CW_USEDEFAULT, 0, GetSystemMetrics(SM_CXSCREEN) / 2,
                             GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, instance, nullptr);
  // Without its window the program has nothing to wait for: it ends instead of looping forever.
  if (!window) return 0;
  ViewerState.MainWindow = window;
  DragAcceptFiles(window, TRUE);  // a picture dropped from the file manager opens here
  ShowWindow(window, show);
  HDC dc = GetDC(window);
  // The call returns the previous setting, which WM_DESTROY puts back.
  ViewerState.StartupPaletteUse = static_cast<WORD>(SetSystemPaletteUse(dc, SYSPAL_STATIC));
  ReleaseDC(window, dc);
  return 1;
}

int RunViewerMessageLoop() {
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // wParam carries the value given to PostQuitMessage; its low 16 bits are read as signed, so
  // 0xFFFF becomes -1.
  return static_cast<int>(static_cast<short>(msg.wParam));
}
