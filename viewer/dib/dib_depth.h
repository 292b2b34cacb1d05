// A PackedDib converted to another depth and compression from its own pixels, without a
// device bitmap between: whatever the screen can show, every colour the image holds is
// still there when the conversion starts.
#pragma once

#include "viewer/dib/packed_dib.h"

// A new PackedDib (40-byte header) of the image in `source` at `bit_count` bits (1, 4, 8 or
// 24) with `compression`: BI_RGB, BI_RLE8 at 8 bits or BI_RLE4 at 4 bits. The source may be
// any form the viewer holds: 1, 4, 8 or 24 bits, uncompressed or run-length encoded, after
// a 40-byte or a 12-byte header; pixels a run-length stream does not reach are index 0.
//
// Colours:
// - 24 bits out: every pixel gets its own colour.
// - An indexed image whose pixel indices all fit the new depth keeps its indices and its
//   colour table (the entries the new depth can address), written with every entry the
//   depth has: those the source table lacks are black.
// - Otherwise, at 1 or 4 bits, a picture of no more colours than the depth holds keeps
//   them all: the table is its colours in the order they are first met (an indexed
//   source's in the order of its table), the last repeated to every entry of the depth.
// - Otherwise the new table is `table` (`table_count` entries, at most 2^bit_count) and
//   each pixel takes the index of the entry nearest to its own colour (least sum of
//   squared differences, the first of equally near entries).
//
// Every buffer of the picture's size is a block of the platform's memory, within its
// budget. `exact`, when given, tells whether every pixel kept its colour. The result is 0
// for a form it cannot make, a source it cannot read, a reduction without a table, or a
// block the memory refuses.
HGLOBAL ConvertDibDepth(HGLOBAL source, DWORD compression, WORD bit_count, const RGBQUAD* table,
                        UINT table_count, BOOL* exact);
