// Copies of palettes and bitmaps, and the rendering of the three clipboard formats
// the viewer offers.
#pragma once

#include "platform/types.h"

// A new palette with the same entries and flags; 0 for none, an empty palette or no memory.
HPALETTE DuplicatePalette(HPALETTE palette);
// A new bitmap with the same pixels, or 0.
HBITMAP DuplicateBitmap(HBITMAP bitmap);
// A new bitmap of the rectangle of the source (parts outside the source stay 0), or 0.
HBITMAP CopyBitmapRect(HBITMAP bitmap, const RECT* rect);
// The data of CF_BITMAP, CF_DIB or CF_PALETTE from the current image and selection, or 0.
HANDLE RenderClipboardFormat(UINT format);
// The file the shown image came from: reading the image again takes it from there.
LPCSTR ShownImageFile();
// The shown image's own pixels as a PackedDib: the block in memory, else read again from the
// file the image came from, else made from its device bitmap. `temporary` tells the caller
// that the block is its own to free; 0 when there is no image.
HGLOBAL ShownImageDib(bool* temporary);
