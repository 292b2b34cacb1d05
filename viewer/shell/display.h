// Drawing the current image (from its device bitmap, its DIB in memory, or its file band
// by band), the selection outline with its size label, the title, the window's fit to the
// image and the scroll ranges.
#pragma once

#include "platform/types.h"

void PaintImage(HWND window, HDC dc, int h, int v);
// Inverts the selection's outline and label: a second call puts the screen back.
void DrawSelection(HDC dc);
// Draws the current DIB from its file with the image's top-left corner at the logical origin.
void DrawDibFromFile(HWND window, HDC dc);
void SetTitleAndSize(HWND window);
// The client rectangle as it would be without the scroll bars shown now.
void GetClientRectNoBars(HWND window, RECT* rect);
void SetScrollRanges(HWND window);
// Runs `work` once what has been painted is on the screen: at once when no message is
// waiting (the platform then has shown the frame), else from a timer that tries again. For
// work a new window's first frame need not wait for; a later call takes the place of one
// still waiting.
void WhenFrameShown(HWND window, void (*work)(HWND));

// The band sizes DrawDibFromFile tries for an image of `height` rows: the whole image
// first, 20 rows fewer after each failure, never below 50 rows (except the first band).
// Returns the next size to try after `rows` failed, or 0 when none is left.
int NextBandRows(int rows, int height);
