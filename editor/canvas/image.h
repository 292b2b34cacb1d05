// The icon being edited: WorkBitmap (32 by 32), its six-fold view in the canvas, and the
// per-pixel kinds and AND mask that BuildAndMask derives from the clear and inverse colours
// just before a save.
#pragma once

#include "platform/types.h"

extern HBITMAP WorkBitmap;
// One entry a pixel, bottom row first: 0 clear, 1 colour, 2 inverse.
extern WORD PixelKinds[1024];
// The icon file's AND mask: bottom row first, 4 bytes a row, leftmost pixel in the top bit.
extern BYTE AndMask[128];

constexpr WORD KIND_CLEAR = 0;
constexpr WORD KIND_COLOR = 1;
constexpr WORD KIND_INVERSE = 2;

BOOL IsClearColor(COLORREF color);
BOOL IsInverseColor(COLORREF color);
int BuildAndMask();
int SyncWorkBitmap();
