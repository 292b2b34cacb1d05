// The Save command: the shown image written as a DIB file at the depth and compression the
// dialog chose, or as a GIF file, converted from the image's own pixels.
#pragma once

#include "platform/types.h"

// 1, or 0 when the image for a DIB file cannot be prepared (after saying so).
int SaveImage(HWND window);
