/*
 * Converts between a device bitmap and a DIB held in one global memory block: header, colour
 * table, then bits. Both directions borrow the screen's device context, select a palette into it
 * for the transfer, and put it back before returning. Neither takes ownership of its input, and
 * both return 0 on failure.
 */
#include <cstring>

#include "platform/user.h"
#include "viewer/dib/dib_gdi.h"

// Works in two passes: GetDIBits first completes the header without bits, then fills the block
// once it has grown to its full size. The caller owns the returned block, which is unlocked.
HGLOBAL BitmapToDib(HBITMAP bitmap, DWORD compression, WORD bit_count, HPALETTE palette) {
  if (bitmap == 0) return 0;
  if (palette == 0) palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  BITMAP bm{};
  if (GetObject(bitmap, sizeof bm, &bm) == 0) return 0;
  // A bit count of 0 means the bitmap's own depth: 1 plane of 24 bits gives 24.
  if (bit_count == 0) bit_count = static_cast<WORD>(bm.bmPlanes * bm.bmBitsPixel);

  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = bm.bmWidth;
  header.biHeight = bm.bmHeight;
  header.biPlanes = 1;
  header.biBitCount = bit_count;
  header.biCompression = compression;

  const HDC dc = GetDC(0);
  const HPALETTE previous = SelectPalette(dc, palette, FALSE);
  RealizePalette(dc);
  // Each exit from here on goes through this; it does not free the block, so failure paths do that
  // first.
  auto done = [&](HGLOBAL result) {
    SelectPalette(dc, previous, FALSE);
    ReleaseDC(0, dc);
    return result;
  };

  HGLOBAL dib = GlobalAlloc(GHND, sizeof header + DibColorTableSize(&header));
  if (dib == 0) return done(0);
  BYTE* p = static_cast<BYTE*>(GlobalLock(dib));
  if (p == nullptr) {
    GlobalFree(dib);
    return done(0);
  }
  std::memcpy(p, &header, sizeof header);
  const UINT lines = static_cast<UINT>(header.biHeight);
  GetDIBits(dc, bitmap, 0, lines, nullptr, reinterpret_cast<BITMAPINFO*>(p), DIB_RGB_COLORS);
  std::memcpy(&header, p, sizeof header);
  GlobalUnlock(dib);

  // A size left at 0 is worked out here: 100 x 50 at 8 bits is 5000 bytes, or 7500 when run-length
  // encoded.
  if (header.biSizeImage == 0) {
    header.biSizeImage =
        DibRowStride(static_cast<DWORD>(bm.bmWidth), bit_count) * static_cast<DWORD>(bm.bmHeight);
    // Run-length data can grow beyond the plain size: leave half as much again.
    if (compression != BI_RGB) header.biSizeImage = header.biSizeImage * 3 / 2;
  }
  // Added in 64 bits so that a sum too large for a DWORD fails instead of wrapping.
  const unsigned long long total = static_cast<unsigned long long>(header.biSize) +
                                   DibColorTableSize(&header) + header.biSizeImage;
  HGLOBAL grown = total > 0xFFFFFFFFull ? 0 : GlobalReAlloc(dib, static_cast<DWORD>(total), 0);
  if (grown == 0) {
    GlobalFree(dib);
    return done(0);
  }
  dib = grown;
  p = static_cast<BYTE*>(GlobalLock(dib));
  if (p == nullptr) {
    GlobalFree(dib);
    return done(0);
  }
  // The block's header already holds the completed size: the platform checks the bits
  // buffer against it.
  std::memcpy(reinterpret_cast<BITMAPINFOHEADER*>(p), &header, sizeof header);
  // DibBitsOffset reads the header in the block, so the header must be copied in first.
  const int got = GetDIBits(dc, bitmap, 0, lines, p + DibBitsOffset(p),
                            reinterpret_cast<BITMAPINFO*>(p), DIB_RGB_COLORS);
  GlobalUnlock(dib);
  if (got == 0) {
    GlobalFree(dib);
    return done(0);
  }
  return done(dib);
}

// A null or unlockable block gives 0, with the cursor still restored; a palette of 0 leaves the
// context's palette alone.
HBITMAP DibToBitmap(HGLOBAL dib, HPALETTE palette) {
  const HCURSOR previous_cursor = SetCursor(LoadCursor(0, IDC_WAIT));
  HBITMAP bitmap = 0;
  const BYTE* p = dib != 0 ? static_cast<const BYTE*>(GlobalLock(dib)) : nullptr;
  if (p != nullptr) {
    const HDC dc = GetDC(0);
    HPALETTE previous = 0;
    if (palette != 0) {
      previous = SelectPalette(dc, palette, FALSE);
      RealizePalette(dc);
    }
    const auto* info = reinterpret_cast<const BITMAPINFO*>(p);
    bitmap =
        CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, p + DibBitsOffset(p), info, DIB_RGB_COLORS);
    if (palette != 0) SelectPalette(dc, previous, FALSE);
    ReleaseDC(0, dc);
    GlobalUnlock(dib);
  }
  SetCursor(previous_cursor);
  return bitmap;
}
