/*
 * Puts device bitmaps and PackedDibs on a device context. A bitmap is copied through a temporary
 * memory context, while a DIB block stays locked for the length of the call and its own header and
 * bits go straight to the platform. A null handle or a block that cannot be locked gives 0 with
 * nothing drawn.
 */
#include "viewer/dib/dib_gdi.h"

BOOL BlitBitmap(HDC dc, HBITMAP bitmap, DWORD rop) {
  if (dc == 0 || bitmap == 0) return 0;
  const HDC memory = CreateCompatibleDC(dc);
  if (memory == 0) return 0;
  BITMAP bm{};
  GetObject(bitmap, sizeof bm, &bm);
  const HGDIOBJ previous = SelectObject(memory, bitmap);
  const BOOL result = BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, memory, 0, 0, rop);
  // The bitmap must leave the memory context before that is deleted, since a bitmap still selected
  // cannot be deleted by its owner.
  SelectObject(memory, previous);
  DeleteDC(memory);
  return result;
}

BOOL BlitDib(HDC dc, int x, int y, int width, int height, HGLOBAL dib, DWORD /*rop*/) {
  const BYTE* p = dib != 0 ? static_cast<const BYTE*>(GlobalLock(dib)) : nullptr;
  if (p == nullptr) return 0;
  SetDIBitsToDevice(dc, x, y, width, height, 0, 0, 0, static_cast<UINT>(height),
                    p + DibBitsOffset(p), reinterpret_cast<const BITMAPINFO*>(p), DIB_RGB_COLORS);
  GlobalUnlock(dib);
  return TRUE;
}

int StretchBlitDib(HDC dc, int x, int y, int width, int height, HGLOBAL dib, int x_src, int y_src,
                   int src_width, int src_height, DWORD rop) {
  const BYTE* p = dib != 0 ? static_cast<const BYTE*>(GlobalLock(dib)) : nullptr;
  if (p == nullptr) return 0;
  const int result = StretchDIBits(dc, x, y, width, height, x_src, y_src, src_width, src_height,
                                   p + DibBitsOffset(p), reinterpret_cast<const BITMAPINFO*>(p),
                                   DIB_RGB_COLORS, rop);
  GlobalUnlock(dib);
  return result;
}
