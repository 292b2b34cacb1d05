// The editor's 16 colours in their two numberings: StandardColors (used by the clear and
// inverse colours and their menus) and PaletteSlots (the Colors menu, the Color Palette
// cells, the swatch bitmaps and the left and right colours).
#pragma once

#include "platform/types.h"

extern const COLORREF StandardColors[16];
// PaletteSlots[slot] is the StandardColors index of that slot.
extern const WORD PaletteSlots[16];

// The colour of a palette slot.
COLORREF SlotColor(WORD slot);
// The palette slot that shows a StandardColors index.
WORD SlotOfStandardColor(WORD index);
