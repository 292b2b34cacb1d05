// Where windows are on the screen and on the surfaces they draw into, and which window is
// under a point: read from the window records alone.
#include <algorithm>

#include "platform/user/window.h"

namespace platform::user {

// A child's rect is relative to its parent's client area, so this and ClientScreenOrigin call each
// other up the chain until a top-level window, whose rect is already in screen coordinates. A
// child at (10, 20) in a top-level window at (100, 100) with its client area at (4, 23) lies at
// (114, 143). A parent that cannot be looked up counts as (0, 0).
POINT WindowScreenOrigin(const Window& w) {
  if (IsTopLevel(w)) return POINT{w.rect.left, w.rect.top};
  const Window* p = LookupWindow(w.parent);
  POINT o = p ? ClientScreenOrigin(*p) : POINT{0, 0};
  return POINT{o.x + w.rect.left, o.y + w.rect.top};
}

POINT ClientScreenOrigin(const Window& w) {
  POINT o = WindowScreenOrigin(w);
  return POINT{o.x + w.client.left, o.y + w.client.top};
}

RECT WindowScreenRect(const Window& w) {
  POINT o = WindowScreenOrigin(w);
  return RECT{o.x, o.y, o.x + Width(w.rect), o.y + Height(w.rect)};
}

RECT ClientScreenRect(const Window& w) {
  POINT o = ClientScreenOrigin(w);
  return RECT{o.x, o.y, o.x + Width(w.client), o.y + Height(w.client)};
}

// One hidden window in the chain, or a minimised parent, hides everything within it. A minimised
// top-level window asked about itself still counts as shown, because its icon is. A chain that
// breaks before a top-level window gives false.
bool IsShownOnScreen(const Window& w) {
  const Window* cur = &w;
  while (cur) {
    if (!(cur->style & WS_VISIBLE)) return false;
    if (IsTopLevel(*cur)) return true;
    if (LookupWindow(cur->parent) && LookupWindow(cur->parent)->minimized) return false;
    cur = LookupWindow(cur->parent);
  }
  return false;
}

namespace {
// Measured from surface_origin and not from the window's corner: the two differ for an icon, and
// for a window larger than the screen.
PixelRect ScreenToSurface(const Window& top, const RECT& r) {
  return PixelRect{r.left - top.surface_origin.x, r.top - top.surface_origin.y,
                   r.right - top.surface_origin.x, r.bottom - top.surface_origin.y};
}

// Starts with the whole surface and cuts it down by the client area of each ancestor, but not by
// the window's own rectangles. For a top-level window the loop does not run.
PixelRect AncestorClip(Window& w) {
  Window* top = TopLevelOf(w);
  if (!top) return PixelRect{};
  PixelRect clip = top->surface.Bounds();
  Window* cur = &w;
  while (cur && !IsTopLevel(*cur)) {
    Window* p = LookupWindow(cur->parent);
    if (!p) break;
    clip = Intersect(clip, ScreenToSurface(*top, ClientScreenRect(*p)));
    cur = p;
  }
  return clip;
}
}  // namespace

PixelRect VisibleClientOnSurface(Window& w) {
  if (!IsShownOnScreen(w)) return PixelRect{};
  Window* top = TopLevelOf(w);
  if (top != &w && top->minimized) return PixelRect{};
  return Intersect(AncestorClip(w), ScreenToSurface(*top, ClientScreenRect(w)));
}

PixelRect VisibleWindowOnSurface(Window& w) {
  if (!IsShownOnScreen(w)) return PixelRect{};
  Window* top = TopLevelOf(w);
  if (top != &w && top->minimized) return PixelRect{};
  return Intersect(AncestorClip(w), ScreenToSurface(*top, WindowScreenRect(w)));
}

namespace {
bool Skipped(HWND h, const std::vector<HWND>* skip) {
  return skip && std::find(skip->begin(), skip->end(), h) != skip->end();
}

// The deepest visible window under `p` within `parent` (which is not skipped), passing
// over the skipped windows (and what lies within them) to the windows beneath.
HWND ChildAt(HWND parent, POINT p, const std::vector<HWND>* skip) {
  Window* w = LookupWindow(parent);
  if (!w || w->minimized) return parent;
  RECT c = ClientScreenRect(*w);
  // A point on the frame, caption or menu bar belongs to the window itself. Right and bottom edges
  // are exclusive, so windows side by side do not both claim a point.
  if (p.x < c.left || p.x >= c.right || p.y < c.top || p.y >= c.bottom) return parent;
  // The front of the list is the top of the z-order, so the first child that contains the point
  // wins.
  for (HWND k : w->children) {
    Window* kw = LookupWindow(k);
    if (!kw || !(kw->style & WS_VISIBLE) || Skipped(k, skip)) continue;
    RECT r = WindowScreenRect(*kw);
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
      return ChildAt(k, p, skip);
  }
  return parent;
}
}  // namespace

HWND WindowAtScreenPoint(POINT p, const std::vector<HWND>* skip) {
  for (HWND h : TopLevelOrder()) {
    Window* w = LookupWindow(h);
    if (!w || !(w->style & WS_VISIBLE) || Skipped(h, skip)) continue;
    // The rect of a minimised window covers the 32 by 32 icon alone; its surface also holds the
    // title, so a click on the title counts too.
    RECT r = w->minimized ? RECT{w->surface_origin.x, w->surface_origin.y,
                                 w->surface_origin.x + w->surface.Width(),
                                 w->surface_origin.y + w->surface.Height()}
                          : w->rect;
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
      return ChildAt(h, p, skip);
  }
  return 0;
}

HWND DeepestChildAt(HWND top, POINT p, const std::vector<HWND>* skip) {
  // With the starting window itself passed over, the search begins again among all top-level
  // windows.
  if (Skipped(top, skip)) return WindowAtScreenPoint(p, skip);
  return ChildAt(top, p, skip);
}

}  // namespace platform::user
