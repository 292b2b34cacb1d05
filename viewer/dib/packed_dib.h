// The viewer's in-memory image, the PackedDib: one movable global block holding a
// 40-byte information header (or, for a block that came from the clipboard, a 12-byte
// core header), its colour table and the pixel bits, rows bottom-up, each padded to a
// multiple of 4 bytes. These routines look into one.
#pragma once

#include <cstring>

#include "platform/gdi.h"
#include "platform/kernel.h"

// Bytes of one uncompressed row of `width` pixels at `bits` bits each, in unsigned 32-bit
// arithmetic as the image sizes are kept.
inline DWORD DibRowStride(DWORD width, DWORD bits) { return (width * bits + 31) / 32 * 4; }

// True when the header pointed at is a 12-byte core header.
inline bool IsCoreHeader(const void* header) {
  DWORD size;
  std::memcpy(&size, header, sizeof size);
  return size == sizeof(BITMAPCOREHEADER);
}

// Number of colour-table entries: biClrUsed when set, else 2, 16 or 256 for 1, 4 or 8
// bits, and 0 for any other depth (24 bits among them).
WORD DibColorCount(const void* header);
// Size of the colour table in bytes: 3 bytes an entry after a core header, 4 otherwise.
// (A count above 16383 does not fit 16 bits, so the size is returned whole.)
UINT DibColorTableSize(const void* header);
// Byte offset of the bits from the start of the block: header size plus colour table.
UINT DibBitsOffset(const void* header);
// Copies the first 40 bytes of the block into `header` and, for a 40-byte header,
// completes biSizeImage and biClrUsed when they are 0. The block is not changed. (After a
// 12-byte header the record holds that header and the start of the table, not a 40-byte
// header's fields: GetDibForm and GetDibExtent read either form.)
BOOL GetDibHeader(HGLOBAL dib, BITMAPINFOHEADER* header);

// The bit count and compression the block's own header gives (a 12-byte header: BI_RGB),
// and its width and height. FALSE for no block, one that cannot be locked, or one too
// short for its header; the outputs are then left as they were.
BOOL GetDibForm(HGLOBAL dib, WORD* bit_count, DWORD* compression);
BOOL GetDibExtent(HGLOBAL dib, LONG* width, LONG* height);
