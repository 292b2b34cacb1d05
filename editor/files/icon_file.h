// Single-image icon files of 32 by 32 pixels in 16 colours: the writer, the reader and the
// decoder of a 4-bit image with its AND mask that the icon browser shares.
#pragma once

#include "platform/user.h"

// The colour table of every icon file, as (red, green, blue).
extern const COLORREF IconColorTable[16];

// Bytes of a written icon file.
constexpr UINT ICON_FILE_SIZE = 766;

int SaveIconFile(HWND owner);
int LoadIconFile(HWND owner);
// A new 32 by 32 bitmap, or 0 after the failure has been reported.
HBITMAP ReadIconImage(HFILE file, int image_number);
// colors: 512 bytes, 16 a row, bottom row first, left pixel in the high nibble;
// mask: 128 bytes, 4 a row, bottom row first. Returns a new bitmap in WorkBitmap's format.
HBITMAP DecodeIconImage(const BYTE* colors, const BYTE* mask);
// The IconColorTable index nearest to a colour (exact for the 16 table colours).
BYTE IconColorIndex(COLORREF color);
