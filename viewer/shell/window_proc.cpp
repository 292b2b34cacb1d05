#include "viewer/shell/window_proc.h"

#include "platform/drop_files.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "viewer/shell/clipboard.h"
#include "viewer/shell/commands.h"
#include "viewer/shell/display.h"
#include "viewer/shell/image_cache.h"
#include "viewer/shell/image_loading.h"
#include "viewer/shell/palette_handling.h"
#include "viewer/shell/printing.h"
#include "viewer/shell/scrolling.h"
#include "viewer/shell/selection.h"
#include "viewer/shell/viewer_state.h"

namespace {

void Check(HMENU menu, UINT item, int on) {
  CheckMenuItem(menu, item, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}
void Gray(HMENU menu, UINT item, bool gray) {
  EnableMenuItem(menu, item, MF_BYCOMMAND | (gray ? MF_GRAYED : MF_ENABLED));
}

// Asking the desktop for its printer runs the spooler's commands, which takes a while: a new
// window asks once its first frame is on the screen, or when its menu opens before that.
bool PrinterCheckPending = false;

// "&Print" is usable only on a printer that takes DIBs.
void CheckPrinter(HWND window) {
  PrinterCheckPending = false;
  HDC printer = CreatePrinterDC();
  if (!printer) return;
  const bool able = (GetDeviceCaps(printer, RASTERCAPS) & RC_DIBTODEV) != 0;
  Gray(GetMenu(window), 1010, !able);
  DeleteDC(printer);
}

// What a new image's first frame is not held back for.
void AfterFrameShown(HWND window) {
  if (PrinterCheckPending) CheckPrinter(window);
  CompleteImageCache();
}

void Paint(HWND window) {
  if (ViewerState.StretchToWindow) InvalidateRect(window, nullptr, TRUE);
  PAINTSTRUCT ps;
  if (ViewerState.UpdateColorsCount <= 1) {
    HDC dc = BeginPaint(window, &ps);
    PaintImage(window, dc, GetScrollPos(window, SB_HORZ), GetScrollPos(window, SB_VERT));
    EndPaint(window, &ps);
  } else {
    BeginPaint(window, &ps);
    EndPaint(window, &ps);
    ViewerState.UpdateColorsCount = 0;
    InvalidateRect(window, nullptr, TRUE);
  }
  if (PrinterCheckPending || ImageCacheOwesCopy()) WhenFrameShown(window, &AfterFrameShown);
}

}  // namespace

void SetMenuStates(HMENU menu) {
  Check(menu, 988, ViewerState.FullPalette);
  Check(menu, 989, ViewerState.StretchToWindow);
  Check(menu, 1000, ViewerState.UseUpdateColors);
  Check(menu, 1016, ViewerState.BackgroundMode == TRANSPARENT);
  Check(menu, 1006, ViewerState.HideChanges);
  Check(menu, 1014, ViewerState.MemoryDibs);
  // The last option carries its mark like the others, so the menu shows whether it is on.
  Check(menu, 1005, ViewerState.DibToScreen);
  Gray(menu, 1020, !IsClipboardFormatAvailable(CF_DIB));
  Gray(menu, 1021, !IsClipboardFormatAvailable(CF_BITMAP));
  Gray(menu, 1022, !IsClipboardFormatAvailable(CF_PALETTE));
  static const UINT image_items[] = {1010, 1015, 1012, 1001, 5, 50, 100, 200, 32000, 1009};
  for (UINT item : image_items) Gray(menu, item, !ViewerState.ImageLoaded);
}

LRESULT VIEWERWNDPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      if (!ViewerState.AnimationEntries)
        ViewerState.AnimationEntries = LocalAlloc(LMEM_FIXED, 1032);
      ViewerState.MainWindow = window;
      PrinterCheckPending = true;
      if (ViewerState.FileName[0] && !LoadImageFile(window)) PostQuitMessage(3);
      return 0;
    case WM_DESTROY: {
      HDC dc = GetDC(window);
      SetSystemPaletteUse(dc, ViewerState.StartupPaletteUse);
      ReleaseDC(window, dc);
      FreeCurrentImage();
      FreeImageCache();
      PostQuitMessage(0);
      return 0;
    }
    case WM_WININICHANGE:
      CheckPrinter(window);
      return 0;
    case WM_SIZE:
      SetScrollRanges(window);
      return 0;
    case WM_ACTIVATE:
      if (wparam == 0) return 0;
      // The active viewer takes the keyboard, as the default handling it replaces would:
      // without it the arrow and page keys never reach the window to scroll the image.
      if (HIWORD(lparam) == 0) SetFocus(window);
      return RealizeOnActivation(window);
    case WM_QUERYNEWPALETTE:
      return RealizeOnActivation(window);
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      WPARAM code = 0;
      if (UINT scroll = KeyScrollMessage(wparam, message == WM_KEYDOWN, &code))
        PostMessage(window, scroll, code, 0);
      return 0;
    }
    case WM_COMMAND:
      CompleteImageCache();  // a command may change the image the cache still copies
      return static_cast<LRESULT>(static_cast<short>(ViewerCommand(window, wparam)));
    case WM_TIMER:
      AnimationStep(window);
      return 0;
    case WM_HSCROLL:
      ScrollImage(window, SB_HORZ, wparam, lparam);
      return 0;
    case WM_VSCROLL:
      ScrollImage(window, SB_VERT, wparam, lparam);
      return 0;
    case WM_INITMENU:
      if (PrinterCheckPending) CheckPrinter(window);
      SetMenuStates(static_cast<HMENU>(wparam));
      return 0;
    case WM_LBUTTONDOWN: {
      POINT p = MAKEPOINT(lparam);
      TrackSelection(window, p.x, p.y);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      return 0;
    case WM_DROPFILES:
      OpenDroppedImage(window, static_cast<HDROP>(wparam));
      return 0;
    case WM_RENDERFORMAT:
      if (HANDLE data = RenderClipboardFormat(wparam)) SetClipboardData(wparam, data);
      return 0;
    case WM_RENDERALLFORMATS:
      SendMessage(window, WM_RENDERFORMAT, CF_DIB, 0);
      SendMessage(window, WM_RENDERFORMAT, CF_BITMAP, 0);
      SendMessage(window, WM_RENDERFORMAT, CF_PALETTE, 0);
      return 0;
    case WM_PALETTEISCHANGING:
      HidePaletteChange(window, static_cast<HWND>(wparam));
      return 0;
    case WM_PALETTECHANGED:
      FollowPaletteChange(window, static_cast<HWND>(wparam));
      return 0;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}
