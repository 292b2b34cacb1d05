// Every menu command of the main window, and the three that only other programs send
// (20: a 20-tick animation, 987: rotate and flip, 989: stretch to the window).
#pragma once

#include "platform/drop_files.h"
#include "platform/types.h"

// 1, or 0 for Copy without an image and for a Save whose image cannot be prepared.
int ViewerCommand(HWND window, WORD command);

// Opens the first file of a drop as the Open command does, and releases the drop.
void OpenDroppedImage(HWND window, HDROP drop);
