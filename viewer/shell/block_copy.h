// Copies of whole global blocks, as the image cache keeps them and the clipboard and the
// commands hand them out.
#pragma once

#include "platform/types.h"

// A new block of the same size and bytes, allocated with `flags`; 0 when it cannot be had.
HGLOBAL CopyBlockAs(HGLOBAL block, UINT flags);
// A movable, zero-initialised block of the same size and bytes, or 0.
HGLOBAL DuplicateGlobalBlock(HGLOBAL block);
