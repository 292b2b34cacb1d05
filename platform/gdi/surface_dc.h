// What the window manager needs from GDI: device contexts over surfaces it owns (window,
// client and screen contexts), bitmaps around surfaces (icons, cursors, the clipboard),
// and the system palette it presents windows through.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/surface.h"
#include "platform/gdi.h"
#include "platform/host/host.h"

namespace platform::gdi {

// A DC drawing into `surface`; logical (0,0) maps to `origin` (surface pixels); output is
// clipped to `clip` (surface pixels). The surface must outlive the context (or be
// detached with ForgetSurface). Returns 0 on failure.
HDC OpenSurfaceDC(Surface& surface, POINT origin, const PixelRect& clip);
// For window moves and updates: a new clip.
void SetSurfaceDCClip(HDC dc, const PixelRect& clip);
// Rectangles (surface pixels) inside the clip that the context must not draw on: the
// window manager's clipping of children and siblings. Replaces any earlier list.
void SetSurfaceDCExclusions(HDC dc, std::vector<PixelRect> excluded);
// Called once, when the context first draws or reads its pixels, to bring the surface up
// to date: a screen context copies the screen only if its pixels are used.
void SetSurfaceDCFill(HDC dc, std::function<void()> fill);
// Frees a context made by OpenSurfaceDC (ReleaseDC and EndPaint call this). Objects
// selected into it are deselected, not deleted.
void CloseSurfaceDC(HDC dc);
// Every context still drawing into `surface` draws nothing from now on (the window that
// owned the surface is gone).
void ForgetSurface(const Surface& surface);

// The surface of a bitmap (for icons, cursors, the clipboard, DIB code), or nullptr.
Surface* SurfaceOfBitmap(HBITMAP bitmap);
// A bitmap owning `surface` (Mono or the screen's format). Returns 0 on failure, or when
// the memory budget has no room for its pixels.
HBITMAP CreateBitmapFromSurface(Surface&& surface);
// A new zeroed bitmap of that size and format, its pixels reserved in the memory budget
// before they are made. 0 for a size no bitmap can have, or memory refused.
HBITMAP CreateEmptyBitmap(int width, int height, PixelFormat format);

// The system palette as it is now (Indexed8 pixels are indices into it).
const host::SystemPalette& CurrentSystemPalette();

// Called after a realization changed the system palette, with the palette realized, so
// the window manager can send WM_PALETTECHANGED to the other windows.
void SetPaletteChangedHook(std::function<void(HPALETTE)> hook);
// Called when a realization through `dc` is about to change the colours on screen, before
// they change (the windows may hide what would show in wrong colours).
void SetPaletteChangingHook(std::function<void(HDC)> hook);

// Whether a context belongs to the active window, so that SelectPalette(..., FALSE) on it
// realizes in the foreground; contexts of inactive windows realize in the background, so
// two programs reacting to each other's palette changes do not take turns forever.
// The query is asked for every context that realizes (window, screen and memory contexts
// alike); without a query every context counts as foreground.
void SetForegroundQuery(std::function<bool(HDC)> query);

}  // namespace platform::gdi
