// DIB files (.BMP, .DIB, .RLE) to and from PackedDibs. Run-length encoded bits are moved
// as opaque bytes; the platform's DIB operations interpret them.
#pragma once

#include "viewer/dib/packed_dib.h"

// Reads the header and colour table of a DIB file (with or without the 14-byte file
// header, with a 40-byte or a 12-byte information header) from an open file positioned
// at its start. Returns a new header-only PackedDib (always with a 40-byte header and
// 4-byte colour entries) and leaves the file at the first byte of the bits, or returns 0.
// Only the forms the viewer can draw are taken: 1, 4, 8 or 24 bits, one plane, RGB or the
// run-length form of the depth, rows bottom-up, at most 32767 pixels each way.
HGLOBAL ReadDibHeader(HFILE file);
// Opens, reads and closes a DIB file; a complete PackedDib, or 0. A short file leaves the
// missing bits zero.
HGLOBAL LoadDibFile(LPCSTR file_name);
// Writes the whole block behind a file header. FALSE when the file cannot be created or
// any write fails; the previous file is then left as it was.
BOOL SaveDibFile(LPCSTR file_name, HGLOBAL dib);
// Move `count` bytes between a file and one block, 32768 bytes a call. Each returns
// `count`, or 0 when a transfer came up short.
DWORD ReadHuge(HFILE file, void* buffer, DWORD count);
DWORD WriteHuge(HFILE file, const void* buffer, DWORD count);
