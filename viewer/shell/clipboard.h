// Copies of blocks, palettes and bitmaps, the rendering of the three clipboard formats the
// viewer offers, and the current image as a PackedDib of a requested format.
#pragma once

#include "platform/types.h"

// A movable, zero-initialised block of the same size and bytes, or 0.
HGLOBAL DuplicateGlobalBlock(HGLOBAL block);
// A new palette with the same entries and flags; 0 for none, an empty palette or no memory.
HPALETTE DuplicatePalette(HPALETTE palette);
// A new bitmap with the same pixels, or 0.
HBITMAP DuplicateBitmap(HBITMAP bitmap);
// A new bitmap of the rectangle of the source (parts outside the source stay 0), or 0.
HBITMAP CopyBitmapRect(HBITMAP bitmap, const RECT* rect);
// The data of CF_BITMAP, CF_DIB or CF_PALETTE from the current image and selection, or 0.
HANDLE RenderClipboardFormat(UINT format);
// MemoryDib after making sure it has this compression and bit count, or 0.
HGLOBAL CurrentDibAs(DWORD compression, WORD bit_count);
// The file the shown image came from: reading the image again takes it from there.
LPCSTR ShownImageFile();
