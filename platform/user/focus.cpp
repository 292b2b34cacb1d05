// Activation (which top-level window the user works in) and the keyboard focus, with the
// messages the programs see as they change, and enabling and disabling windows (how modal
// loops keep their owners out of the way).
#include "platform/user/focus.h"

#include <algorithm>
#include <vector>

#include "platform/user/drop_files.h"
#include "platform/user/paint.h"
#include "platform/user/window.h"

namespace platform::user {
namespace {
HWND active_window = 0;
HWND focus_window = 0;
bool app_active = false;
// The top-level windows in the order they were last active, latest last: an owner that is
// disabled hands activation to the pop-up of its own that the user worked in last.
std::vector<HWND> activation_history;

bool OwnedBy(const Window& w, HWND owner) {
  const Window* x = &w;
  for (int depth = 0; x && x->owner && depth < 64; ++depth) {
    if (x->owner == owner) return true;
    x = LookupWindow(x->owner);
  }
  return false;
}

void Remember(HWND hwnd) {
  activation_history.erase(std::remove(activation_history.begin(), activation_history.end(), hwnd),
                           activation_history.end());
  if (activation_history.size() >= 64) activation_history.erase(activation_history.begin());
  activation_history.push_back(hwnd);
}

void BroadcastActivateApp(bool active) {
  std::vector<HWND> list = TopLevelOrder();
  for (HWND h : list) CallProc(h, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

HWND FallbackActive(HWND gone) {
  Window* g = LookupWindow(gone);
  if (g && g->owner) {
    Window* o = LookupWindow(g->owner);
    if (o && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED) && !o->destroying)
      return g->owner;
  }
  for (HWND h : TopLevelOrder()) {
    Window* w = LookupWindow(h);
    if (h != gone && w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) && !w->destroying &&
        !w->minimized)
      return h;
  }
  return 0;
}
}  // namespace

namespace {
bool activation_from_host = false;
}  // namespace

bool ActivationFromHost() { return activation_from_host; }

void ActivateFromHost(HWND hwnd) {
  activation_from_host = true;
  ActivateWindow(hwnd, WA_ACTIVE);
  activation_from_host = false;
}

HWND ActiveWindowInternal() { return LookupWindow(active_window) ? active_window : 0; }

HWND LastActivePopup(HWND owner) {
  auto usable = [owner](HWND h) {
    const Window* w = LookupWindow(h);
    return w && h != owner && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) &&
           !w->destroying && !w->no_activate && OwnedBy(*w, owner);
  };
  // The active window first: a modal box that is up keeps the keyboard.
  if (HWND active = ActiveWindowInternal(); active && usable(active)) return active;
  for (auto it = activation_history.rbegin(); it != activation_history.rend(); ++it)
    if (usable(*it)) return *it;
  return 0;
}

void SetAppActive(bool active) {
  if (active == app_active) return;
  if (!active) {
    DeactivateApp();
    return;
  }
  app_active = true;
  BroadcastActivateApp(true);
}

void ActivateWindow(HWND hwnd, WPARAM how) {
  Window* w = LookupWindow(hwnd);
  if (!w) return;
  w = TopLevelOf(*w);
  if (!w || w->destroying) return;
  hwnd = w->handle;
  if ((w->style & WS_DISABLED) || w->no_activate) return;
  if (hwnd == active_window && LookupWindow(active_window)) return;
  HWND old = LookupWindow(active_window) ? active_window : 0;
  if (!app_active) {
    app_active = true;
    BroadcastActivateApp(true);
    if (!LookupWindow(hwnd)) return;
  }
  if (old) {
    Window* o = LookupWindow(old);
    CallProc(old, WM_NCACTIVATE, FALSE, 0);
    o = LookupWindow(old);
    CallProc(old, WM_ACTIVATE, WA_INACTIVE,
             MAKELONG(hwnd, static_cast<WORD>(o && o->minimized ? 1 : 0)));
    if (!LookupWindow(hwnd)) return;
  }
  active_window = hwnd;
  Remember(hwnd);
  // When the desktop itself moved the focus, it has already raised the window: raising it
  // again would answer the desktop's stale focus events with new ones, without end.
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  CallProc(hwnd, WM_QUERYNEWPALETTE, 0, 0);
  CallProc(hwnd, WM_NCACTIVATE, TRUE, 0);
  w = LookupWindow(hwnd);
  if (!w) return;
  CallProc(hwnd, WM_ACTIVATE, how, MAKELONG(old, static_cast<WORD>(w->minimized ? 1 : 0)));
  // A window that set the focus somewhere of its own keeps it; otherwise the focus leaves
  // the window that was active.
  HWND f = GetFocus();
  if (f && LookupWindow(hwnd) && f != hwnd && !IsChild(hwnd, f)) SetFocus(0);
}

void DeactivateApp() {
  HWND old = LookupWindow(active_window) ? active_window : 0;
  if (focus_window) SetFocus(0);
  if (old) {
    CallProc(old, WM_NCACTIVATE, FALSE, 0);
    CallProc(old, WM_ACTIVATE, WA_INACTIVE, 0);
  }
  active_window = 0;
  if (app_active) {
    app_active = false;
    BroadcastActivateApp(false);
  }
}

namespace {
void ForgetWindow(HWND hwnd) {
  activation_history.erase(std::remove(activation_history.begin(), activation_history.end(), hwnd),
                           activation_history.end());
  if (focus_window && (focus_window == hwnd || IsChild(hwnd, focus_window))) {
    Window* w = LookupWindow(hwnd);
    HWND parent = w && !IsTopLevel(*w) ? w->parent : 0;
    Window* p = LookupWindow(parent);
    SetFocus(p && !p->destroying ? parent : 0);
    if (focus_window == hwnd || IsChild(hwnd, focus_window)) focus_window = 0;
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  if (active_window == hwnd) {
    HWND next = FallbackActive(hwnd);
    if (next) {
      ActivateWindow(next, WA_ACTIVE);
    } else {
      CallProc(hwnd, WM_NCACTIVATE, FALSE, 0);
      CallProc(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
      active_window = 0;
    }
    if (active_window == hwnd) active_window = 0;
  }
}

// A window that is going gives up the focus, the capture and the activation before WM_DESTROY.
[[maybe_unused]] const bool kForgetsLeavingWindows =
    (OnWindowEnd(WindowEnd::kLeaving, ForgetWindow), true);
}  // namespace

}  // namespace platform::user

using namespace platform::user;

HWND SetFocus(HWND hwnd) {
  HWND old = LookupWindow(focus_window) ? focus_window : 0;
  if (hwnd == 0) {
    if (old) {
      focus_window = 0;
      CallProc(old, WM_KILLFOCUS, 0, 0);
    }
    return old;
  }
  Window* w = LookupWindow(hwnd);
  if (!w || w->destroying) return 0;
  if (w->style & WS_DISABLED) return 0;
  Window* top = TopLevelOf(*w);
  const HWND previous = old;  // what the caller is told, even if activation moved the focus
  if (top && top->handle != active_window) {
    ActivateWindow(top->handle, WA_ACTIVE);
    old = LookupWindow(focus_window) ? focus_window : 0;
    if (!LookupWindow(hwnd)) return previous;
  }
  if (old == hwnd) return previous;
  focus_window = hwnd;
  if (old) CallProc(old, WM_KILLFOCUS, hwnd, 0);
  if (focus_window == hwnd && LookupWindow(hwnd)) CallProc(hwnd, WM_SETFOCUS, old, 0);
  return previous;
}

HWND GetFocus() { return LookupWindow(focus_window) ? focus_window : 0; }

HWND SetActiveWindow(HWND hwnd) {
  HWND old = ActiveWindowInternal();
  Window* w = LookupWindow(hwnd);
  if (!w || !IsTopLevel(*w)) return 0;
  ActivateWindow(hwnd, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() { return ActiveWindowInternal(); }

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = LookupWindow(hwnd);
  if (!w) return FALSE;
  const BOOL was_disabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if ((enable != FALSE) == !was_disabled) return was_disabled;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    HWND f = GetFocus();
    if (f && (f == hwnd || IsChild(hwnd, f))) SetFocus(0);
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  if (Window* x = LookupWindow(hwnd)) InvalidateFrame(*x);
  CallProc(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  SyncDropTarget(hwnd);
  return was_disabled;
}

namespace platform::user {
void ResetFocus() {
  active_window = 0;
  focus_window = 0;
  app_active = false;
  activation_history.clear();
}
}  // namespace platform::user
