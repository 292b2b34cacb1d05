// PackedDibs and the drawing interface: logical palettes made from a DIB's colours, the
// conversions between PackedDibs and device bitmaps, and the three drawing routines.
#pragma once

#include "platform/dib.h"
#include "platform/gdi.h"
#include "viewer/dib/packed_dib.h"

// A logical palette of the header's colour table (which follows it), or for a 24-bit
// header without a table a fixed spread of 256 colours (8 reds, 8 greens, 4 blues).
// 0 for a null pointer, a core header, or a depth with neither.
HPALETTE PaletteFromHeader(const BITMAPINFOHEADER* header);
// The same palette of a PackedDib's colours, after a 40-byte or a 12-byte header. 0 for no
// block, one that cannot be locked or is too short for its table, or a depth with neither.
HPALETTE PaletteFromDib(HGLOBAL dib);
// A new PackedDib of the bitmap in the asked format (bit count 0: the bitmap's own), its
// colours taken from `palette` (0: the default palette). The block may be larger than
// header, table and bits together. 0 on failure.
HGLOBAL BitmapToDib(HBITMAP bitmap, DWORD compression, WORD bit_count, HPALETTE palette);
// A new device bitmap of the DIB, drawn through `palette` when one is given; 0 on failure.
HBITMAP DibToBitmap(HGLOBAL dib, HPALETTE palette);

// The whole bitmap to the origin of the context; 0 for a null context or bitmap.
BOOL BlitBitmap(HDC dc, HBITMAP bitmap, DWORD rop);
// The DIB unscaled at (x, y); TRUE after drawing, 0 when the block cannot be locked.
BOOL BlitDib(HDC dc, int x, int y, int width, int height, HGLOBAL dib, DWORD rop);
// A rectangle of the DIB (DIB coordinates, y up from the bottom row) stretched onto the
// destination rectangle; the platform's result, 0 when the block cannot be locked.
int StretchBlitDib(HDC dc, int x, int y, int width, int height, HGLOBAL dib, int x_src, int y_src,
                   int src_width, int src_height, DWORD rop);
