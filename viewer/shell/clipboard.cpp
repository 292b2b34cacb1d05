#include "viewer/shell/clipboard.h"

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "viewer/dib/dib_file.h"
#include "viewer/dib/dib_form.h"
#include "viewer/dib/dib_gdi.h"
#include "viewer/dib/packed_dib.h"
#include "viewer/shell/block_copy.h"
#include "viewer/shell/viewer_state.h"

HPALETTE DuplicatePalette(HPALETTE palette) {
  if (!palette) return 0;
  WORD count = 0;
  if (GetObject(palette, sizeof count, &count) == 0 || count == 0) return 0;
  HLOCAL block = LocalAlloc(LPTR, 4 * (count + 2));
  if (!block) return 0;
  auto* log = static_cast<LOGPALETTE*>(LocalLock(block));
  log->palVersion = 0x300;
  log->palNumEntries = count;
  GetPaletteEntries(palette, 0, count, log->palPalEntry);
  HPALETTE copy = CreatePalette(log);
  LocalUnlock(block);
  LocalFree(block);
  return copy;
}

HBITMAP DuplicateBitmap(HBITMAP bitmap) {
  if (!bitmap) return 0;
  BITMAP info{};
  if (!GetObject(bitmap, sizeof info, &info)) return 0;
  RECT whole{0, 0, info.bmWidth, info.bmHeight};
  return CopyBitmapRect(bitmap, &whole);
}

HBITMAP CopyBitmapRect(HBITMAP bitmap, const RECT* rect) {
  if (!bitmap) return 0;
  BITMAP info{};
  if (!GetObject(bitmap, sizeof info, &info)) return 0;
  const int width = rect->right - rect->left;
  const int height = rect->bottom - rect->top;
  if (width <= 0 || height <= 0) return 0;
  HDC screen = GetDC(0);
  HDC from = CreateCompatibleDC(screen);
  HDC to = CreateCompatibleDC(screen);
  HBITMAP copy = CreateBitmap(width, height, info.bmPlanes, info.bmBitsPixel, nullptr);
  if (copy && from && to) {
    HGDIOBJ old_from = SelectObject(from, bitmap);
    HGDIOBJ old_to = SelectObject(to, copy);
    // What lies outside the source reads as 0.
    PatBlt(to, 0, 0, width, height, BLACKNESS);
    BitBlt(to, 0, 0, width, height, from, rect->left, rect->top, SRCCOPY);
    SelectObject(from, old_from);
    SelectObject(to, old_to);
  }
  ReleaseDC(0, screen);
  if (from) DeleteDC(from);
  if (to) DeleteDC(to);
  return copy;
}

LPCSTR ShownImageFile() {
  // After a Save, FileName names the new file while the picture is still the one that was
  // loaded; its pixels are read from where they came from.
  return ViewerState.ShownName[0] ? ViewerState.ShownName : ViewerState.FileName;
}

namespace {
// Whether the shown image came from a file it can be read from again (not the clipboard).
bool HasFile() { return ShownImageFile()[0] != 0 && lstrcmp(ShownImageFile(), ClipboardName) != 0; }
}  // namespace

HGLOBAL ShownImageDib(bool* temporary) {
  *temporary = false;
  if (ViewerState.MemoryDib) return ViewerState.MemoryDib;
  *temporary = true;
  if (HasFile()) {
    if (HGLOBAL dib = LoadDibFile(ShownImageFile())) return dib;
  }
  if (ViewerState.DeviceBitmap)
    return BitmapToDib(ViewerState.DeviceBitmap, BI_RGB, 0, ViewerState.Palette);
  return 0;
}

namespace {

// The selected part of the image at the image's own depth, uncompressed, with its own
// colour table: cut from the image's pixels rather than from a device bitmap, so that it
// keeps every colour whatever the screen can show.
HGLOBAL SelectedPart() {
  bool temporary = false;
  HGLOBAL whole = ShownImageDib(&temporary);
  WORD bits = 0;
  DWORD compression = 0;
  HGLOBAL plain = whole && GetDibForm(whole, &bits, &compression)
                      ? DibInForm(whole, BI_RGB, bits, ViewerState.Palette, nullptr)
                      : 0;
  HGLOBAL part = plain ? DibPart(plain, ViewerState.Selection) : 0;
  if (plain && plain != whole) GlobalFree(plain);
  if (temporary && whole) GlobalFree(whole);
  return part;
}

}  // namespace

HANDLE RenderClipboardFormat(UINT format) {
  if (!ViewerState.ImageLoaded) return 0;
  const bool selection = !IsRectEmpty(&ViewerState.Selection);
  switch (format) {
    case CF_BITMAP: {
      if (ViewerState.DeviceBitmap && selection)
        return CopyBitmapRect(ViewerState.DeviceBitmap, &ViewerState.Selection);
      HBITMAP whole = 0;
      if (ViewerState.DeviceBitmap) {
        whole = DuplicateBitmap(ViewerState.DeviceBitmap);
      } else if (ViewerState.MemoryDib) {
        whole = DibToBitmap(ViewerState.MemoryDib, ViewerState.Palette);
      } else if (HasFile()) {
        ViewerState.MemoryDib = LoadDibFile(ShownImageFile());
        if (ViewerState.MemoryDib) whole = DibToBitmap(ViewerState.MemoryDib, ViewerState.Palette);
      }
      if (!whole) return 0;
      if (!selection) return whole;
      HBITMAP part = CopyBitmapRect(whole, &ViewerState.Selection);
      DeleteObject(whole);
      return part;
    }
    case CF_DIB: {
      if (selection) return SelectedPart();
      // The whole image as it is held, compression and header form included; the block in
      // memory stays the image's, so the clipboard gets a copy of it.
      bool temporary = false;
      HGLOBAL whole = ShownImageDib(&temporary);
      return whole && !temporary ? DuplicateGlobalBlock(whole) : whole;
    }
    case CF_PALETTE:
      return ViewerState.Palette ? DuplicatePalette(ViewerState.Palette) : 0;
    default:
      return 0;
  }
}
