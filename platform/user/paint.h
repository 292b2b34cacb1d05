// Painting: the update areas of windows, WM_PAINT and WM_NCPAINT when they are due, the
// pictures of minimised windows, and showing changed surfaces through the host.
#pragma once

#include "platform/user/window.h"

namespace platform::user {

// Adds to the update area (client coordinates; nullptr: the whole client area). Children
// under the area are invalidated too, so that they paint over their parent.
void InvalidateClient(Window& w, const PixelRect* area, bool erase);
// Invalidates the parts of `w`'s visible children under `area` (client coordinates of `w`),
// and their frames: what `w` paints there covers them.
void InvalidateChildrenUnder(Window& w, const PixelRect& area, bool erase);
void InvalidateFrame(Window& w);
void InvalidateWholeWindow(Window& w, bool erase);
// Finds a window that needs WM_PAINT (within `filter` and its children, 0: any) and
// draws pending frames and icons on the way. 0 when nothing needs painting.
HWND NextWindowToPaint(HWND filter);
void PaintNonClient(HWND hwnd);  // sends WM_NCPAINT
// Shows every changed surface through the host.
void PresentAll();
void PaintIconic(Window& w);
void RedrawIconsOfClass(const WindowClass& c);
// Gives the desktop the class icon of a top-level window (its taskbar picture).
void SendIconToHost(Window& w);
// The surface of the screen for GetDC(0): composed or read through the host.
Surface& ScreenSurface();

}  // namespace platform::user
