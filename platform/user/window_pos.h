// Where windows are and how big, and their show state: moving and sizing, minimising and
// maximising, the z-order, and the frames and surfaces the host has for top-level windows.
#pragma once

#include "platform/user/window.h"

namespace platform::user {

// Recomputes the client rectangle with WM_NCCALCSIZE after the window rectangle changed.
void RecalcClient(HWND hwnd);
// Moves and sizes a window (parent coordinates), sending WM_MOVE and WM_SIZE as needed.
void PlaceWindow(HWND hwnd, const RECT& rect, bool repaint);
// The desktop maximised a window or took it out of that state.
void HostChangedMaximized(HWND hwnd, bool maximized);
// Gives a top-level window a surface that fits its frame (or its icon), and tells the host.
void SyncHostFrame(Window& w);
void SendSizeAndMove(HWND hwnd);
RECT MinimizedRect(const Window& w);
void MinMaxInfoFor(HWND hwnd, MINMAXINFO& info);
void BringToTopInternal(HWND hwnd);  // z-order only, no activation

}  // namespace platform::user
