#include "viewer/shell/commands.h"

#include "platform/drop_files.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "viewer/dib/dib_depth.h"
#include "viewer/dib/dib_form.h"
#include "viewer/dib/dib_gdi.h"
#include "viewer/dib/packed_dib.h"
#include "viewer/dib/show_warning.h"
#include "viewer/shell/block_copy.h"
#include "viewer/shell/clipboard.h"
#include "viewer/shell/dialogs.h"
#include "viewer/shell/display.h"
#include "viewer/shell/file_dialog.h"
#include "viewer/shell/image_loading.h"
#include "viewer/shell/palette_handling.h"
#include "viewer/shell/printing.h"
#include "viewer/shell/saving.h"
#include "viewer/shell/viewer_state.h"
#include "viewer/transform/transform.h"

namespace {

// The busy cursor around long work: on keeps the cursor it replaces in SavedCursor, off
// puts that one back.
void HourglassOn() { ViewerState.SavedCursor = SetCursor(LoadCursor(0, IDC_WAIT)); }
void HourglassOff() { SetCursor(ViewerState.SavedCursor); }

// Paints the image into the window at once, at the current scroll positions.
void RepaintNow(HWND window) {
  HDC dc = GetDC(window);
  PaintImage(window, dc, GetScrollPos(window, SB_HORZ), GetScrollPos(window, SB_VERT));
  ReleaseDC(window, dc);
}

void Open(HWND window) {
  DWORD style = MAKELONG(OF_EXIST, FdMustExist | FdNoFormat);
  if (RunFileDialog(window, "Select an image to display", style, ViewerState.DefaultSpec,
                    ViewerState.FileName, nullptr) <= 0)
    return;
  HourglassOn();
  if (LoadImageFile(window)) InvalidateRect(window, nullptr, FALSE);
  HourglassOff();
}

int Save(HWND window) {
  SaveForm form;
  if (!ChooseSaveForm(window, &form)) return 1;
  HourglassOn();
  // The window is painted where the dialog was before the longer work of a GIF.
  if (form.gif) RepaintNow(window);
  const int result = WriteShownImage(form);
  HourglassOff();
  return result;
}

void Print(HWND window) {
  char job[40];
  GetWindowText(window, job, sizeof job);
  // The image's size from either header form (a pasted image may have a 12-byte one).
  LONG w = 0, h = 0;
  GetDibExtent(ViewerState.InfoDib, &w, &h);
  if (!IsRectEmpty(&ViewerState.Selection)) {
    w = ViewerState.Selection.right - ViewerState.Selection.left;
    h = ViewerState.Selection.bottom - ViewerState.Selection.top;
  }
  if (w <= 0) return;
  HDC printer = CreatePrinterDC();
  if (!printer) return;
  const int page = GetDeviceCaps(printer, HORZRES);
  const int across = GetDeviceCaps(printer, LOGPIXELSX);
  const int down = GetDeviceCaps(printer, LOGPIXELSY);
  const LONG x_size = page - across;
  const LONG y_size = x_size * h / w;
  const int left = across / 2;
  const int top = down;
  constexpr int SET_BOUNDS = 4109;
  RECT bounds{left, top, static_cast<int>(left + x_size), static_cast<int>(top + y_size)};
  short packed[4] = {static_cast<short>(bounds.left), static_cast<short>(bounds.top),
                     static_cast<short>(bounds.right), static_cast<short>(bounds.bottom)};
  Escape(printer, SET_BOUNDS, sizeof packed, reinterpret_cast<LPCSTR>(packed), nullptr);
  if (BeginPrintJob(printer, window, ViewerState.Instance, job)) {
    PrintCurrentImage(window, printer, left, top, static_cast<int>(x_size),
                      static_cast<int>(y_size));
    Escape(printer, NEWFRAME, 0, nullptr, nullptr);
    EndPrintJob(printer);
  }
  DeleteDC(printer);
}

int Copy(HWND window) {
  if (!ViewerState.ImageLoaded) return 0;
  if (!OpenClipboard(window)) return 1;
  EmptyClipboard();
  SetClipboardData(CF_DIB, 0);
  SetClipboardData(CF_BITMAP, 0);
  SetClipboardData(CF_PALETTE, 0);
  CloseClipboard();
  return 1;
}

void PastedImageShown(HWND window) {
  ViewerState.ImageLoaded = 1;
  lstrcpy(ViewerState.FileName, ClipboardName);
  lstrcpy(ViewerState.ShownName, ClipboardName);
  ViewerState.InfoDib = ViewerState.MemoryDib;
  SetTitleAndSize(window);
}

void PasteDib(HWND window) {
  if (!OpenClipboard(window)) return;
  HGLOBAL dib = GetClipboardData(CF_DIB);
  if (!dib) {
    CloseClipboard();
    return;
  }
  HPALETTE palette = GetClipboardData(CF_PALETTE);
  FreeCurrentImage();
  ViewerState.MemoryDib = DuplicateGlobalBlock(dib);
  if (!ViewerState.MemoryDib) {
    ViewerState.ImageLoaded = 0;
    ShowWarning("No Memory Available!");
    CloseClipboard();
    return;
  }
  ViewerState.Palette = palette ? DuplicatePalette(palette) : PaletteFromDib(ViewerState.MemoryDib);
  PastedImageShown(window);
  CloseClipboard();
}

void PasteDdb(HWND window) {
  if (!OpenClipboard(window)) return;
  HBITMAP bitmap = GetClipboardData(CF_BITMAP);
  if (!bitmap) {
    CloseClipboard();
    return;
  }
  HPALETTE palette = GetClipboardData(CF_PALETTE);
  FreeCurrentImage();
  ViewerState.Palette =
      palette ? DuplicatePalette(palette) : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  ViewerState.MemoryDib = BitmapToDib(bitmap, BI_RGB, 0, ViewerState.Palette);
  if (!ViewerState.MemoryDib) {
    ViewerState.ImageLoaded = 0;
    ShowWarning("No Memory Available!");
  } else {
    if (ViewerState.MemoryDibs)
      ViewerState.DeviceBitmap = DibToBitmap(ViewerState.MemoryDib, ViewerState.Palette);
    PastedImageShown(window);
  }
  CloseClipboard();
}

void PastePalette(HWND window) {
  if (!OpenClipboard(window)) return;
  if (HPALETTE palette = GetClipboardData(CF_PALETTE)) {
    if (ViewerState.Palette) DeleteObject(ViewerState.Palette);
    ViewerState.Palette = DuplicatePalette(palette);
    if (ViewerState.DeviceBitmap) {
      DeleteObject(ViewerState.DeviceBitmap);
      ViewerState.DeviceBitmap = 0;
      if (ViewerState.MemoryDib)
        ViewerState.DeviceBitmap = DibToBitmap(ViewerState.MemoryDib, ViewerState.Palette);
    }
  }
  CloseClipboard();
}

// MemoryDib uncompressed at `bits` bits after a 40-byte header, the form the turn works on.
// An image in another form is converted from its own pixels, so that it keeps every colour
// whatever the screen can show, and the new block takes MemoryDib's place. While the image
// is not held as a device bitmap, a selection cuts that new block down to the selected
// part, which then becomes the image's data. 0 when it cannot be had; the image stays.
HGLOBAL ImageToTurn(WORD bits) {
  HGLOBAL whole = DibInForm(ViewerState.MemoryDib, BI_RGB, bits, ViewerState.Palette, nullptr);
  if (!whole || whole == ViewerState.MemoryDib) return whole;
  HGLOBAL made = whole;
  if (!IsRectEmpty(&ViewerState.Selection) && !ViewerState.DeviceBitmap) {
    made = DibPart(whole, ViewerState.Selection);
    GlobalFree(whole);
    if (!made) return 0;
  }
  // A pasted image shares its block with InfoDib, which must stay.
  if (ViewerState.MemoryDib != ViewerState.InfoDib) GlobalFree(ViewerState.MemoryDib);
  ViewerState.MemoryDib = made;
  return made;
}

void RotateAndFlip(HWND window) {
  if (!RunFlipDialog(window)) return;
  if (!ViewerState.ImageLoaded || !ViewerState.MemoryDib) return;
  HourglassOn();
  RepaintNow(window);
  // The depth the image was loaded with (a pasted one may have a 12-byte header).
  WORD bits = 0;
  DWORD compression = 0;
  HGLOBAL dib = GetDibForm(ViewerState.InfoDib, &bits, &compression) ? ImageToTurn(bits) : 0;
  if (dib && TurnPackedDib(dib, ViewerState.FlipChoice)) {
    // A device bitmap would still show the image as it was.
    if (ViewerState.DeviceBitmap) {
      DeleteObject(ViewerState.DeviceBitmap);
      ViewerState.DeviceBitmap = DibToBitmap(ViewerState.MemoryDib, ViewerState.Palette);
    }
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
  }
  HourglassOff();
}

void SetPaletteUse(HWND window, UINT use) {
  HDC dc = GetDC(window);
  SetSystemPaletteUse(dc, use);
  ReleaseDC(window, dc);
}

}  // namespace

int ViewerCommand(HWND window, WORD command) {
  switch (command) {
    case 1002:
      Open(window);
      return 1;
    case 1015:
      return Save(window);
    case 1010:
      Print(window);
      return 1;
    case 1003:
      PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 1;
    case 1004:
      RunModalDialog(100, window, APPABOUT);
      return 1;
    case 988:
      ViewerState.FullPalette = !ViewerState.FullPalette;
      SetPaletteUse(window, ViewerState.FullPalette ? SYSPAL_NOSTATIC : SYSPAL_STATIC);
      return 1;
    case 1000:
      ViewerState.UseUpdateColors = !ViewerState.UseUpdateColors;
      if (ViewerState.UseUpdateColors) ViewerState.HideChanges = 0;
      return 1;
    case 1006:
      ViewerState.HideChanges = !ViewerState.HideChanges;
      if (ViewerState.HideChanges) ViewerState.UseUpdateColors = 0;
      return 1;
    case 1005:
      ViewerState.DibToScreen = !ViewerState.DibToScreen;
      InvalidateRect(window, nullptr, TRUE);
      return 1;
    case 1014:
      ViewerState.MemoryDibs = !ViewerState.MemoryDibs;
      return 1;
    case 1016:
      ViewerState.BackgroundMode = ViewerState.BackgroundMode == TRANSPARENT ? OPAQUE : TRANSPARENT;
      return 1;
    case 989:
      ViewerState.StretchToWindow = !ViewerState.StretchToWindow;
      return 1;
    case 1012:
      return Copy(window);
    case 1020:
      PasteDib(window);
      return 1;
    case 1021:
      PasteDdb(window);
      return 1;
    case 1022:
      PastePalette(window);
      return 1;
    case 1009:
      StartPaletteAnimation(window, 0);
      return 1;
    case 5:
    case 20:
    case 50:
    case 100:
    case 200:
    case 32000:
      StartPaletteAnimation(window, command);
      return 1;
    case 1001:
      StopPaletteAnimation(window);
      return 1;
    case 987:
      RotateAndFlip(window);
      return 1;
    default:
      return 1;
  }
}

void OpenDroppedImage(HWND window, HDROP drop) {
  // The first file dropped opens as through the Open command, with its messages.
  char name[sizeof ViewerState.FileName];
  const UINT length = DragQueryFile(drop, 0, nullptr, 0);
  const bool fits = length > 0 && length < sizeof name;
  DragQueryFile(drop, 0, name, sizeof name);
  DragFinish(drop);
  if (length == 0) return;
  if (!fits) {
    ShowWarning("Can't open file '%ls'", name);  // a name longer than the viewer can keep
    return;
  }
  lstrcpy(ViewerState.FileName, name);
  HourglassOn();
  if (LoadImageFile(window)) InvalidateRect(window, nullptr, FALSE);
  HourglassOff();
}
