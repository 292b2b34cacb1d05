// Keeping the image's palette realized while other programs change the system palette,
// and the palette animation driven by timer 1.
#pragma once

#include "platform/types.h"

// WM_QUERYNEWPALETTE: 1 when realizing changed the system palette (the window is then
// repainted), else 0.
LRESULT RealizeOnActivation(HWND window);
// WM_PALETTECHANGED from another window.
void FollowPaletteChange(HWND window, HWND changer);
// WM_PALETTEISCHANGING: with "Hide Changes" the window goes black while another takes colours.
void HidePaletteChange(HWND window, HWND changer);

// Marks every entry of the palette reserved and, with ticks, starts turning it every 250 ms.
void StartPaletteAnimation(HWND window, int ticks);
// Puts the palette from before the animation back.
void StopPaletteAnimation(HWND window);
// One turn of the animation (WM_TIMER).
void AnimationStep(HWND window);
