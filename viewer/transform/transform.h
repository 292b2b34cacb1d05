// The image transform of the rotate and flip command: a half turn of the pixels, in place.
#pragma once

#include "platform/gdi.h"
#include "platform/kernel.h"

// Turns the uncompressed bits (layout of the 40-byte header) by half a turn: pixel (x, y)
// moves to (w - 1 - x, h - 1 - y). 1, 4 and 8-bit rows are worked byte by byte, 24-bit
// rows three bytes a pixel; the pad bits and bytes of each row stay behind its last pixel.
// `choice` (984, 985 or 986) is shown to the user first and changes nothing else.
// Returns 0; it allocates nothing.
int TransformDib(const BITMAPINFOHEADER* header, BYTE* bits, int choice);

// Turns the PackedDib in `dib` in place with TransformDib, its own header giving the size
// (which may differ from the loaded image's: a selected part made the image's data).
// TRUE after turning; FALSE, with nothing shown or changed, for a block that cannot be
// locked or is not uncompressed after a 40-byte header at 1, 4, 8 or 24 bits.
BOOL TurnPackedDib(HGLOBAL dib, int choice);
