/*
 * Paints the current image and fits the window to it. Painting moves the logical origin by the
 * scroll position, so the drawing routines work in image coordinates, and takes the first source
 * it has: device bitmap, DIB in memory, or the file read in bands. The selection is inverted on
 * top afterwards. SetTitleAndSize stores the image's width and height in ViewerState, and
 * SetScrollRanges works from them, so the title must be set first after a new image arrives.
 */
#include "viewer/shell/display.h"

#include <cstring>

#include "platform/dib.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "viewer/dib/dib_file.h"
#include "viewer/dib/dib_gdi.h"
#include "viewer/dib/packed_dib.h"
#include "viewer/dib/show_warning.h"
#include "viewer/shell/clipboard.h"
#include "viewer/shell/viewer_state.h"

namespace {

constexpr UINT FrameShownTimer = AnimationTimer + 1;
void (*FrameShownWork)(HWND) = nullptr;

// The timer is killed before the retry; WhenFrameShown sets it again if messages are still
// waiting.
void FrameShownTick(HWND window, UINT, UINT id, DWORD) {
  KillTimer(window, id);
  if (auto* work = FrameShownWork) WhenFrameShown(window, work);
}

}  // namespace

void WhenFrameShown(HWND window, void (*work)(HWND)) {
  MSG waiting;
  // PM_NOREMOVE leaves the message in the queue for the normal message loop to handle.
  if (PeekMessage(&waiting, 0, 0, 0, PM_NOREMOVE)) {
    FrameShownWork = work;
    SetTimer(window, FrameShownTimer, 1, &FrameShownTick);
    return;
  }
  // The waiting state is cleared before the call, so that `work` may itself ask for another
  // WhenFrameShown without losing that request.
  FrameShownWork = nullptr;
  KillTimer(window, FrameShownTimer);
  work(window);
}

void PaintImage(HWND window, HDC dc, int h, int v) {
  // With h = 30 and v = 10, image pixel (30, 10) lands on the window's top-left corner.
  SetWindowOrg(dc, h, v);
  SetBkMode(dc, ViewerState.BackgroundMode);
  if (ViewerState.ImageLoaded) {
    HPALETTE old = SelectPalette(dc, ViewerState.Palette, FALSE);
    RealizePalette(dc);
    if (ViewerState.DeviceBitmap && !ViewerState.DibToScreen) {
      BlitBitmap(dc, ViewerState.DeviceBitmap, SRCCOPY);
    } else if (ViewerState.MemoryDib) {
      // A pasted image may have a 12-byte header.
      LONG width = 0, height = 0;
      GetDibExtent(ViewerState.MemoryDib, &width, &height);
      if (ViewerState.StretchToWindow) {
        RECT client;
        GetClientRect(window, &client);
        StretchBlitDib(dc, 0, 0, client.right - client.left + 1, client.bottom - client.top + 1,
                       ViewerState.MemoryDib, 0, 0, width, height, SRCCOPY);
      } else {
        BlitDib(dc, 0, 0, width, height, ViewerState.MemoryDib, SRCCOPY);
      }
    } else if (ViewerState.FileName[0]) {
      DrawDibFromFile(window, dc);
    }
    SelectPalette(dc, old, FALSE);
  }
  DrawSelection(dc);
}

void DrawSelection(HDC dc) {
  const RECT s = ViewerState.Selection;
  if (IsRectEmpty(&s)) return;
  // The right and bottom edges of a RECT lie outside it, hence the - 1 below: a selection from 10
  // to 30 inverts columns 10 and 29.
  PatBlt(dc, s.left, s.top, s.right - s.left, 1, DSTINVERT);
  PatBlt(dc, s.left, s.top, 1, s.bottom - s.top, DSTINVERT);
  PatBlt(dc, s.right - 1, s.top, 1, s.bottom - s.top, DSTINVERT);
  PatBlt(dc, s.left, s.bottom - 1, s.right - s.left, 1, DSTINVERT);

  char label[32];
  int length = wsprintfN(label, sizeof label, "%dx%d", s.right - s.left, s.bottom - s.top);
  DWORD extent = GetTextExtent(dc, label, length);
  const int cx = LOWORD(extent);
  const int cy = HIWORD(extent);
  // Centres the label on the selection: from 100 to 200 with a text 40 wide, x = (300 - 40) / 2 =
  // 130. A label wider than the selection sticks out evenly on both sides.
  const int x = (s.left + s.right - cx) / 2;
  const int y = (s.top + s.bottom - cy) / 2;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  // White text on black makes a mask for SRCINVERT: with the target's default colours, the letters
  // invert the screen and the black ground leaves it unchanged.
  SetTextColor(memory, RGB(255, 255, 255));
  SetBkColor(memory, RGB(0, 0, 0));
  if (HBITMAP bitmap = CreateBitmap(cx, cy, 1, 1, nullptr)) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ExtTextOut(memory, 0, 0, 0, nullptr, label, static_cast<UINT>(length), nullptr);
    BitBlt(dc, x, y, cx, cy, memory, 0, 0, SRCINVERT);
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
}

int NextBandRows(int rows, int height) {
  // From 100 rows the sizes are 80, then 60, then none, as 40 is under the limit. An image of 60
  // rows gets a single attempt.
  int next = rows - 20;
  if (next < 50 || next <= 0) return 0;
  (void)height;
  return next;
}

// Settles on the tallest band it can get memory for, then reads the file from front to back, which
// fills the picture from the bottom up. InfoDib stays locked throughout and must begin with a
// 40-byte header, because its fields are read directly. The rows are taken as uncompressed, each
// of the same length.
void DrawDibFromFile(HWND window, HDC dc) {
  OFSTRUCT record;
  HFILE file = OpenFile(ShownImageFile(), &record, OF_READ);
  if (file == HFILE_ERROR) return;
  auto* info = static_cast<BITMAPINFOHEADER*>(GlobalLock(ViewerState.InfoDib));
  if (!info) {
    _lclose(file);
    return;
  }
  // DIB rows are padded to whole 32-bit units: 10 pixels of 24 bits are 240 bits, rounded up to
  // 256, so 32 bytes.
  const DWORD row = ((static_cast<DWORD>(info->biWidth) * info->biBitCount + 31) & ~31u) / 8;
  const int height = static_cast<short>(LOWORD(static_cast<DWORD>(info->biHeight)));
  const int width = info->biWidth;
  const UINT usage = ViewerState.PaletteIndexTable ? DIB_PAL_COLORS : DIB_RGB_COLORS;
  if (height <= 0 || row == 0) {
    GlobalUnlock(ViewerState.InfoDib);
    _lclose(file);
    return;
  }

  HGLOBAL band = 0;
  HBITMAP band_bitmap = 0;
  HDC memory = 0;
  int n = height;
  while (n > 0) {
    // Each attempt needs the block and, unless DibToScreen is set, a bitmap and a memory DC as
    // well. Whatever an incomplete attempt did get is released before the next size, so after the
    // loop a nonzero `band` means that everything needed is there.
    band = GlobalAlloc(GHND, static_cast<DWORD>(n) * row);
    if (band) {
      if (ViewerState.DibToScreen) break;
      band_bitmap = CreateCompatibleBitmap(dc, width, n);
      if (band_bitmap) {
        memory = CreateCompatibleDC(dc);
        if (memory) break;
        DeleteObject(band_bitmap);
        band_bitmap = 0;
      }
      GlobalFree(band);
      band = 0;
    }
    n = NextBandRows(n, height);
  }
  if (!band) {
    // The message box can uncover the window and so cause new paint requests; validating drops
    // them, or the warning could come up again and again.
    if (GetFocus() == window) {
      ShowWarning("No memory available!");
      ValidateRect(window, nullptr);
    } else {
      MessageBeep(0);
    }
    GlobalUnlock(ViewerState.InfoDib);
    _lclose(file);
    return;
  }

  BYTE* bits = static_cast<BYTE*>(GlobalLock(band));
  HPALETTE old_memory_palette = 0;
  if (!ViewerState.DibToScreen)
    old_memory_palette = SelectPalette(memory, ViewerState.Palette, FALSE);
  _llseek(file, ViewerState.BitsOffset, 0);
  HPALETTE old_palette = SelectPalette(dc, ViewerState.Palette, FALSE);
  RealizePalette(dc);

  const auto* as_info = reinterpret_cast<const BITMAPINFO*>(info);
  // `left` counts the rows still to do and `bottom` is the lower edge of the next band. With 160
  // rows in bands of 60, the screen rows are 100 to 160, 40 to 100, and 0 to 40. Once reduced by
  // m, `bottom` is the top of the current band, which is how BitBlt uses it.
  int left = height;
  int bottom = height;
  while (left > 0) {
    const int m = n < left ? n : left;
    RECT rect{0, bottom - m, width, bottom};
    bottom -= m;
    const DWORD bytes = static_cast<DWORD>(m) * row;
    // A hidden band is not read, but the file position must still move past it, or the next band
    // would get its rows.
    if (!RectVisible(dc, &rect)) {
      _llseek(file, static_cast<LONG>(bytes), 1);
      left -= m;
      continue;
    }
    ReadHuge(file, bits, bytes);
    if (ViewerState.DibToScreen) {
      // Here the header keeps the full height, and height - left names the first scan line held in
      // the buffer, counted from the bottom of the image.
      int done = SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, static_cast<UINT>(height - left),
                                   static_cast<UINT>(m), bits, as_info, usage);
      if (done != m) break;
    } else {
      // The buffer holds just this band, so the header claims m rows for the call. The full height
      // goes back on both the failing and the normal path, since InfoDib outlives this drawing.
      info->biHeight = m;
      int done = SetDIBits(memory, band_bitmap, 0, static_cast<UINT>(m), bits, as_info, usage);
      if (done != m) {
        info->biHeight = height;
        ShowWarning("Could not draw DIB scans!");
        break;
      }
      // SetDIBits needs the bitmap to be in no DC, so it is selected for the copy alone and taken
      // out again before the next band.
      HGDIOBJ old_bitmap = SelectObject(memory, band_bitmap);
      BOOL ok = BitBlt(dc, 0, bottom, width, m, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old_bitmap);
      info->biHeight = height;
      if (!ok) {
        ShowWarning("Could not draw map to screen!");
        break;
      }
    }
    left -= m;
  }
  info->biHeight = height;
  GlobalUnlock(band);
  GlobalFree(band);
  SelectPalette(dc, old_palette, FALSE);
  if (!ViewerState.DibToScreen) {
    SelectPalette(memory, old_memory_palette, FALSE);
    DeleteDC(memory);
    DeleteObject(band_bitmap);
  }
  GlobalUnlock(ViewerState.InfoDib);
  _lclose(file);
}

void SetTitleAndSize(HWND window) {
  // The header of the image as loaded or pasted, 40 or 12 bytes.
  BITMAPINFOHEADER header{};
  GetDibForm(ViewerState.InfoDib, &header.biBitCount, &header.biCompression);
  GetDibExtent(ViewerState.InfoDib, &header.biWidth, &header.biHeight);
  // The base name follows the last separator of the platform's names ("\" and "/" both
  // separate) or the drive's ":".
  const char* name = ViewerState.FileName;
  for (const char* p = ViewerState.FileName; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  const char* compression = header.biCompression == BI_RGB ? " RGB"
                            : header.biCompression == 1    ? " RLE8"
                                                           : " RLE4";
  char title[60];
  wsprintfN(title, sizeof title, "%ls (%ls %dx%dx%d%ls)", ViewerState.ClassName, name,
            static_cast<int>(static_cast<short>(header.biWidth)),
            static_cast<int>(static_cast<short>(header.biHeight)),
            static_cast<int>(static_cast<short>(header.biBitCount)), compression);
  SetWindowText(window, title);
  // Set before the branches below, which both size things by these fields.
  ViewerState.ImageWidth = static_cast<short>(LOWORD(static_cast<DWORD>(header.biWidth)));
  ViewerState.ImageHeight = static_cast<short>(LOWORD(static_cast<DWORD>(header.biHeight)));
  if (IsZoomed(window)) {
    SetScrollRanges(window);
  } else {
    RECT r{0, 0, ViewerState.ImageWidth, ViewerState.ImageHeight};
    AdjustWindowRect(&r, ViewerState.WindowStyle, TRUE);
    SetWindowPos(window, 0, 0, 0, r.right - r.left + 1, r.bottom - r.top + 1,
                 SWP_NOMOVE | SWP_NOZORDER);
    // A window narrower than its menu bar wraps the menu into more rows, which take the
    // height meant for the image (a small GIF would not show at all): the window grows by
    // what the extra rows took.
    // (The client height of a window whose menu takes more than its whole height reads as
    // 0, so the window grows in steps until the image fits.)
    for (int step = 0; step < 8; ++step) {
      RECT client;
      GetClientRectNoBars(window, &client);
      // The extra 1 matches the spare pixel in the size set above: an image 100 high in a client
      // area of 81 is 20 short. The limit of 8 steps ends the loop when the window cannot grow
      // enough.
      const int short_by = ViewerState.ImageHeight + 1 - client.bottom;
      if (short_by <= 0) break;
      RECT frame;
      GetWindowRect(window, &frame);
      SetWindowPos(window, 0, 0, 0, frame.right - frame.left, frame.bottom - frame.top + short_by,
                   SWP_NOMOVE | SWP_NOZORDER);
    }
  }
  InvalidateRect(window, nullptr, TRUE);
}

void GetClientRectNoBars(HWND window, RECT* rect) {
  GetClientRect(window, rect);
  const DWORD style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
  // A horizontal bar takes height and a vertical one takes width.
  if (style & WS_HSCROLL) rect->bottom += GetSystemMetrics(SM_CYHSCROLL);
  if (style & WS_VSCROLL) rect->right += GetSystemMetrics(SM_CXVSCROLL);
}

void SetScrollRanges(HWND window) {
  // Changing a range can show or hide a bar, which resizes the client area and may lead back here
  // while the ranges are half set.
  if (ViewerState.ScrollRangeBusy) return;
  ++ViewerState.ScrollRangeBusy;
  RECT c;
  GetClientRectNoBars(window, &c);
  // The first pass measures without bars, the second with those the first brought up. For an image
  // of 300x200 in a client area of 310x190 with bars 16 wide, the first gives vmax 10 and hmax 0;
  // the vertical bar then leaves a width of 294, and the second gives hmax 6.
  for (int pass = 0; pass < 2; ++pass) {
    int vmax = ViewerState.ImageHeight - c.bottom;
    int hmax = ViewerState.ImageWidth - c.right;
    if (vmax < 0) vmax = 0;
    if (hmax < 0) hmax = 0;
    if (GetScrollPos(window, SB_VERT) > vmax || GetScrollPos(window, SB_HORZ) > hmax)
      InvalidateRect(window, nullptr, TRUE);
    SetScrollRange(window, SB_VERT, 0, vmax, TRUE);
    SetScrollRange(window, SB_HORZ, 0, hmax, TRUE);
    GetClientRect(window, &c);
  }
  --ViewerState.ScrollRangeBusy;
}
