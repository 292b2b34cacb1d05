// Turning the file named in FileName into the current image, and freeing it.
#pragma once

#include "platform/types.h"

// 1 when the file became the current image; 0 after a message saying why not.
int LoadImageFile(HWND window);
// Releases the current image's blocks and objects and empties the selection; a palette
// animation of that image ends with it.
void FreeCurrentImage();
