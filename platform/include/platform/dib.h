// Transfers between device-independent bitmaps (a header, a colour table and rows of
// pixels, possibly run-length encoded) and the platform's bitmaps and devices.
//
// DIB rows run from the bottom of the picture up; a call that takes "start" and "lines"
// reads or writes the rows start .. start + lines - 1 of that numbering, and its bits
// buffer begins with row `start`. Headers of 40 bytes (and their longer successors, as
// long as they use no bit fields) and 12-byte core headers are accepted, at 1, 4, 8 or 24
// bits per pixel, uncompressed or BI_RLE8 / BI_RLE4.
#pragma once

#include "platform/gdi.h"

// How the colour table of a DIB is read.
constexpr UINT DIB_RGB_COLORS = 0;  // RGBQUAD (or RGBTRIPLE after a core header) entries
constexpr UINT DIB_PAL_COLORS = 1;  // 16-bit indices into the palette selected in the DC

// CreateDIBitmap: initialise the new bitmap from the given bits.
constexpr DWORD CBM_INIT = 0x04;

// Reads rows of `bitmap` into `bits` in the format `info` describes. With `bits` null,
// only completes the header (biSizeImage: for run-length formats the size of the stream
// that would be written) and the colour table; with biBitCount 0, fills in the bitmap's
// own size and depth. Returns the number of rows, or 0 on failure (for run-length formats
// also when a non-zero biSizeImage is smaller than the stream; biSizeImage then tells the
// size needed).
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);

// Writes DIB rows into `bitmap`, the DIB's top row at the bitmap's top. Returns the number
// of rows set, or 0 on failure.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage);

// Copies a width by height block of the DIB, whose lower-left corner is (x_src, y_src) in
// DIB coordinates (y up from the bottom row), to (x, y) of the device, unscaled. Returns the
// number of rows supplied, or 0 on failure.
int SetDIBitsToDevice(HDC dc, int x, int y, int width, int height, int x_src, int y_src, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);

// Stretches the source rectangle (DIB coordinates, y up from the bottom row) onto the
// destination rectangle with a raster operation; negative extents mirror. Returns the
// number of source rows, or 0 on failure.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int x_src, int y_src, int src_width,
                  int src_height, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// Makes a bitmap of the size `header` gives, in the screen's format, and with CBM_INIT
// fills it from `bits` as `info` describes them. Pixels a run-length stream does not reach
// get the colour of index 0. Returns 0 on failure.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
