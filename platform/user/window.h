// The window manager's records: window classes and windows, and the geometry helpers every
// part of the window manager shares. Windows live in the process-wide handle table; code
// that calls a window procedure holds handles across the call, never pointers, because the
// procedure may destroy the window. This is the window manager's lowest level: it includes no
// other part, and the parts build on it in the levels docs/LAYERS.md lists.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/core/surface.h"
#include "platform/host/host.h"
#include "platform/user.h"
#include "platform/user/control_state.h"

namespace platform::user {

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = 0;
  HICON icon = 0;
  HCURSOR cursor = 0;
  HBRUSH background = 0;
  std::string menu_name;  // empty when the menu is named by number or absent
  WORD menu_number = 0;
  int window_extra = 0;
  std::vector<BYTE> extra;
  int windows = 0;  // live windows of the class: a class in use cannot be unregistered
};

struct ScrollBar {
  int min = 0, max = 0, pos = 0;
  bool shown = false;  // a range of 0 to 0 hides the bar
};

// Where the client area still needs painting, in client coordinates.
struct UpdateState {
  PixelRect area;
  bool erase = false;  // WM_ERASEBKGND is due at the next BeginPaint
  bool frame = false;  // the non-client area needs drawing
};

struct Window : core::HandleObject {
  static constexpr core::HandleKind kKind = core::HandleKind::Window;

  HWND handle = 0;
  std::shared_ptr<WindowClass> window_class;
  std::string title;
  DWORD style = 0;
  DWORD ex_style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = 0;
  HWND parent = 0;  // children only
  HWND owner = 0;   // top-level windows only
  WORD id = 0;      // control number of a child
  HMENU menu = 0;   // menu bar of a top-level window
  HMENU system_menu = 0;
  std::vector<HWND> children;  // z-order, topmost first

  // Geometry: `rect` in the parent's client coordinates (the screen for top-level windows);
  // `client` relative to the window's top-left corner.
  RECT rect{};
  RECT client{};
  RECT normal_rect{};  // the restored position of a minimised or maximised window
  bool minimized = false;
  bool maximized = false;
  bool size_sent = false;  // WM_SIZE and WM_MOVE are sent the first time a window is shown

  std::vector<BYTE> extra;
  std::vector<std::pair<std::string, HANDLE>> properties;
  UpdateState update;
  ScrollBar hscroll, vscroll;

  // Top-level windows draw into a surface of their own that the host shows.
  Surface surface;
  POINT surface_origin{0, 0};  // screen position of the surface's top-left pixel
  POINT surface_frame{0, 0};   // screen position of the frame the surface was made for
  host::HostWindowId host_window = 0;
  bool host_visible = false;
  // Where the host has the window: the frame last asked of it, or the one it reported.
  PixelRect host_frame;
  bool host_frame_known = false;
  bool icon_dirty = false;  // a minimised window's icon picture must be redrawn

  host::ForeignWindowId foreign = 0;  // a stand-in for another program's window
  bool destroying = false;
  bool created = false;  // WM_CREATE returned
  bool nc_active = false;
  bool no_activate = false;  // menu pop-ups: shown, never made the active window
  std::unique_ptr<controls::ControlState> control;  // a standard control's or dialog's record
};

Window* LookupWindow(HWND hwnd);
bool IsTopLevel(const Window& w);
// Whether `a` and `b` are the same class name (compared without regard to case).
bool SameName(const std::string& a, const char* b);
// Every top-level window of this program, topmost first.
std::vector<HWND>& TopLevelOrder();
Window* TopLevelOf(Window& w);
// Takes a window out of its parent's children (or the top-level order).
void Unlink(Window& w);

// Geometry in screen coordinates.
POINT WindowScreenOrigin(const Window& w);
POINT ClientScreenOrigin(const Window& w);
RECT WindowScreenRect(const Window& w);
RECT ClientScreenRect(const Window& w);
// The client area of `w` visible through its ancestors' client areas, in the pixels of the
// surface it draws into (empty when it is hidden or its top-level window is minimised).
PixelRect VisibleClientOnSurface(Window& w);
PixelRect VisibleWindowOnSurface(Window& w);
// Whether the window and all its ancestors are visible.
bool IsShownOnScreen(const Window& w);

// The window under a screen point that should receive mouse input (the deepest visible
// child), or 0. Disabled windows are returned too; the caller decides. Windows in `skip`
// are passed over for the windows beneath them.
HWND WindowAtScreenPoint(POINT p, const std::vector<HWND>* skip = nullptr);
// The deepest visible window of `top` under a screen point; windows in `skip` (those that
// answered HTTRANSPARENT) are passed over for the ones beneath them.
HWND DeepestChildAt(HWND top, POINT screen, const std::vector<HWND>* skip = nullptr);

// The class of a menu's pop-up window: shown above the others and never activated.
inline constexpr char kMenuPopupClass[] = "PlatformMenuPopupWClass";
// The class of a combo box's drop-down list: a pop-up like a menu's.
inline constexpr char kComboListClass[] = "ComboLBox";

// The stand-in handle of another program's window (made once per window).
HWND ForeignWindowHandle(host::ForeignWindowId id);
// Carries a message to another program's window; false when `hwnd` is not one.
bool DeliverToForeignWindow(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Puts a window at the front of a z-order list (push and rotate: the compiler's null-pointer
// analysis misreads an insert at the front).
inline void PushFront(std::vector<HWND>& list, HWND hwnd) {
  list.push_back(hwnd);
  std::rotate(list.rbegin(), list.rbegin() + 1, list.rend());
}

inline PixelRect ToPixelRect(const RECT& r) { return PixelRect{r.left, r.top, r.right, r.bottom}; }
inline RECT ToRect(const PixelRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
inline int Width(const RECT& r) { return r.right - r.left; }
inline int Height(const RECT& r) { return r.bottom - r.top; }

// Calls the window's procedure, if the window is still there. 0 otherwise.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// The steps of a window's end, in the order DestroyWindow takes them. Each part of the window
// manager that keeps something about a window outside its record subscribes to the step it
// needs, so the records stay below the parts that use them.
enum class WindowEnd {
  // The window is still whole (its owned windows are gone): it may still be sent messages.
  kStarting,
  // It is hidden and about to be sent WM_DESTROY; told for the window, then again for each
  // descendant still there after WM_DESTROY.
  kLeaving,
  // WM_NCDESTROY was sent and the window left the tree; its record goes right after.
  kFreed,
};
using WindowEndHandler = void (*)(HWND hwnd);
// A part subscribes once, as the program starts (a constant of its file initialised by the
// call). Handlers of one step run in the order they subscribed and must not depend on it.
// A handler may let the window be destroyed: the ones after it are not called then.
void OnWindowEnd(WindowEnd step, WindowEndHandler handler);
void NotifyWindowEnd(WindowEnd step, HWND hwnd);

}  // namespace platform::user
