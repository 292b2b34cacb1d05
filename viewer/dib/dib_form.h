// A PackedDib in the form a file, the GIF writer or the half turn takes, made from the
// image's own pixels rather than through a device bitmap: the colour table a reduction
// takes from the image's palette, the image at a given depth and compression, and a
// rectangle of an uncompressed image.
#pragma once

#include "platform/gdi.h"
#include "viewer/dib/packed_dib.h"

// The colour table a reduction to `bits` bits (1, 4 or 8) takes: the one the platform gives
// a device bitmap turned into a DIB of that depth through `palette` (its first entries, or
// the classic tables for the default palette, which 0 stands for). Fills `table` (room for
// 256 entries) and returns the number of entries, 0 on failure.
UINT ReductionTable(HPALETTE palette, WORD bits, RGBQUAD* table);

// The image in `source` at the given form with a 40-byte header: the source itself when it
// is in that form already, else a new block converted from its own pixels (ConvertDibDepth),
// a reduction taking the table ReductionTable gives for `palette`. `exact`, when given, tells
// whether every pixel kept its colour. 0 when the form cannot be made.
HGLOBAL DibInForm(HGLOBAL source, DWORD compression, WORD bit_count, HPALETTE palette, BOOL* exact);

// A new uncompressed PackedDib of the rectangle `part` of the uncompressed `source` (40-byte
// header; image pixels counted from the top row, right and bottom exclusive): the same depth,
// header fields and colour table, pixels outside the source index 0 (black at 24 bits). 0 for
// an empty rectangle, a source in another form, or no memory.
HGLOBAL DibPart(HGLOBAL source, const RECT& part);
