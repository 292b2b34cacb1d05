// What the parts of the window manager ask of one another. Nothing outside platform/user
// includes this; tests and the dialog manager use the narrower headers (modal_loop.h,
// test_session.h, clipboard_store.h).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/user/window.h"

namespace platform::user {

// --- Classes ---
std::shared_ptr<WindowClass> FindClass(LPCSTR name);
bool SameName(const std::string& a, const char* b);

// --- Geometry and state (window_pos.cpp) ---
// Recomputes the client rectangle with WM_NCCALCSIZE after the window rectangle changed.
void RecalcClient(HWND hwnd);
// Moves and sizes a window (parent coordinates), sending WM_MOVE and WM_SIZE as needed.
void PlaceWindow(HWND hwnd, const RECT& rect, bool repaint);
// The desktop maximised a window or took it out of that state.
void HostChangedMaximized(HWND hwnd, bool maximized);
// Tells the host whether the window's top-level window takes dropped files now.
void SyncDropTarget(HWND hwnd);
// Files dropped on a top-level window from another program (host paths, screen point).
void DeliverDroppedFiles(HWND top_level, const std::vector<std::string>& files, int x, int y);
// Gives a top-level window a surface that fits its frame (or its icon), and tells the host.
void SyncHostFrame(Window& w);
void SendSizeAndMove(HWND hwnd);
RECT MinimizedRect(const Window& w);
void MinMaxInfoFor(HWND hwnd, MINMAXINFO& info);
void BringToTopInternal(HWND hwnd);  // z-order only, no activation
// The deepest visible window of `top` under a screen point; windows in `skip` (those that
// answered HTTRANSPARENT) are passed over for the ones beneath them.
HWND DeepestChildAt(HWND top, POINT screen, const std::vector<HWND>* skip = nullptr);

// --- Painting (paint.cpp) ---
// Adds to the update area (client coordinates; nullptr: the whole client area). Children
// under the area are invalidated too, so that they paint over their parent.
void InvalidateClient(Window& w, const PixelRect* area, bool erase);
void InvalidateFrame(Window& w);
void InvalidateWholeWindow(Window& w, bool erase);
// Finds a window that needs WM_PAINT (within `filter` and its children, 0: any) and
// draws pending frames and icons on the way. 0 when nothing needs painting.
HWND NextWindowToPaint(HWND filter);
// Shows every changed surface through the host.
void PresentAll();
void PaintIconic(Window& w);
void RedrawIconsOfClass(const WindowClass& c);
// Gives the desktop the class icon of a top-level window (its taskbar picture).
void SendIconToHost(Window& w);

// --- Non-client area (nonclient.cpp) ---
struct NcLayout {
  int frame = 0;  // thickness of the frame on every side
  bool thick = false;
  bool dialog = false;
  RECT caption{};  // the caption band (without its bottom line); empty when none
  RECT system_box{}, minimize_box{}, maximize_box{};
  RECT menu_bar{};  // the menu bar (without its bottom line)
  RECT vscroll{}, hscroll{}, size_box{};
  RECT client{};
};
// The layout of a window of the given style and size (window coordinates).
NcLayout ComputeNcLayout(Window& w, int width, int height);
int FrameThickness(DWORD style);
LRESULT DefaultHitTest(HWND hwnd, POINT screen);
void PaintNonClient(HWND hwnd);                 // sends WM_NCPAINT
void DrawNonClientArea(HWND hwnd);              // what DefWindowProc does for it
void DrawNonClientPressed(HWND hwnd, int hit);  // with a caption box shown pressed
// Runs the move or size drag loop (hit is HTCAPTION for a move, a border code for sizing).
void DragMoveOrSize(HWND hwnd, int hit, POINT start);

// --- Focus and activation (focus.cpp) ---
void ActivateWindow(HWND hwnd, WPARAM how);
// Activation the desktop asked for (a focus event): the desktop has raised the window.
void ActivateFromHost(HWND hwnd);
// The enabled pop-up of the owner that was active last (the active one if it is one), or 0.
HWND LastActivePopup(HWND owner);
bool ActivationFromHost();
void DeactivateApp();
HWND ActiveWindowInternal();
void SetAppActive(bool active);

// --- Messages (message_queue.cpp) ---
std::uint32_t Now();
// Reads host events into messages; blocks up to timeout_ms when there is nothing (-1: until
// something arrives). True when anything is queued afterwards.
bool PumpHost(int timeout_ms);

// --- Input (input.cpp) ---
void TranslateHostEvent(const host::Event& e);
void SetKeyDown(int vk, bool down);
WPARAM MouseKeyFlags();
HWND CaptureWindow();
// False when another key or a button went down while the last released Alt was held.
bool AltReleasedAlone();
void ApplyCursor(HCURSOR cursor);

// --- Menus (menu.cpp, menu_track.cpp) ---
int MenuBarHeight(HMENU menu, int width);
void DrawMenuBarInto(HDC dc, HMENU menu, const RECT& bar, int highlighted);
// The class of a menu's pop-up window: shown above the others and never activated.
inline constexpr char kMenuPopupClass[] = "PlatformMenuPopupWClass";
// The class of a combo box's drop-down list: a pop-up like a menu's.
inline constexpr char kComboListClass[] = "ComboLBox";
void TrackMenuFromMouse(HWND hwnd, POINT screen, bool system_menu);
void TrackMenuFromKeyboard(HWND hwnd, WPARAM key);
HMENU MakeSystemMenu(Window& w);
bool IsMenuActive();

// --- Scroll bars (scrollbar.cpp) ---
void DrawScrollBar(HDC dc, const RECT& bar, bool vertical, const ScrollBar& sb, bool enabled);
void TrackScrollBar(HWND hwnd, int bar, POINT screen);

// --- Cursors and icons (cursor_icon.cpp) ---
// The surface of the screen for GetDC(0): composed or read through the host.
Surface& ScreenSurface();

// --- Foreign windows (window.cpp) ---
HWND ForeignWindowHandle(host::ForeignWindowId id);
bool DeliverToForeignWindow(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace platform::user
