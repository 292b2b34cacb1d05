/*
 * Converts between the two orders of the same 16 colours. PaletteSlots holds each index once, so
 * each conversion undoes the other.
 */
#include "editor/canvas/colors.h"

const COLORREF StandardColors[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

const WORD PaletteSlots[16] = {0, 15, 9, 13, 10, 11, 12, 14, 1, 5, 2, 3, 4, 6, 8, 7};

COLORREF SlotColor(WORD slot) { return StandardColors[PaletteSlots[slot & 15]]; }

// Index 9 gives slot 2; an index above 15 gives slot 0.
WORD SlotOfStandardColor(WORD index) {
  for (WORD slot = 0; slot < 16; ++slot)
    if (PaletteSlots[slot] == index) return slot;
  return 0;
}
