// Painting: update areas (a union of rectangles, kept as one rectangle), WM_PAINT with
// BeginPaint and EndPaint, device contexts on window surfaces and on the screen, scrolling,
// and presenting changed surfaces through the host.
#include "platform/user/paint.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/gdi/dc.h"
#include "platform/gdi/surface_dc.h"
#include "platform/user/cursor_icon.h"
#include "platform/user/window.h"

namespace platform::user {
namespace {

struct DcRecord {
  HWND hwnd = 0;
};
std::map<HDC, DcRecord>& OpenDcs() {
  static std::map<HDC, DcRecord> dcs;
  return dcs;
}

bool HasClassIcon(const Window& w) { return w.window_class && w.window_class->icon; }

PixelRect ClientBounds(const Window& w) {
  return PixelRect{0, 0, Width(w.client), Height(w.client)};
}

POINT ClientOnSurface(Window& w) {
  Window* top = TopLevelOf(w);
  POINT o = ClientScreenOrigin(w);
  return POINT{o.x - top->surface_origin.x, o.y - top->surface_origin.y};
}

// What a context of `w` leaves alone, in the pixels of its surface: the visible children
// when it has WS_CLIPCHILDREN, and, for the window and each ancestor that has
// WS_CLIPSIBLINGS, the visible siblings above it.
std::vector<PixelRect> ClippedAway(Window& w, const Window& top) {
  std::vector<PixelRect> out;
  auto add = [&](const Window& other) {
    if (!(other.style & WS_VISIBLE)) return;
    RECT r = WindowScreenRect(other);
    out.push_back(PixelRect{r.left - top.surface_origin.x, r.top - top.surface_origin.y,
                            r.right - top.surface_origin.x, r.bottom - top.surface_origin.y});
  };
  if (w.style & WS_CLIPCHILDREN)
    for (HWND k : w.children)
      if (Window* c = LookupWindow(k)) add(*c);
  for (Window* a = &w; a && !IsTopLevel(*a);) {
    Window* parent = LookupWindow(a->parent);
    if (!parent) break;
    if (a->style & WS_CLIPSIBLINGS) {
      for (HWND sib : parent->children) {
        if (sib == a->handle) break;  // the rest are below it
        if (Window* s = LookupWindow(sib)) add(*s);
      }
    }
    a = parent;
  }
  return out;
}

HDC OpenClientDC(Window& w, const PixelRect* limit_client) {
  Window* top = TopLevelOf(w);
  if (!top) return 0;
  POINT origin = ClientOnSurface(w);
  PixelRect clip = VisibleClientOnSurface(w);
  if (limit_client) {
    PixelRect lim{limit_client->left + origin.x, limit_client->top + origin.y,
                  limit_client->right + origin.x, limit_client->bottom + origin.y};
    clip = Intersect(clip, lim);
  }
  HDC dc = gdi::OpenSurfaceDC(top->surface, origin, clip);
  if (!dc) return 0;
  gdi::SetSurfaceDCExclusions(dc, ClippedAway(w, *top));
  OpenDcs()[dc] = DcRecord{w.handle};
  return dc;
}

bool NeedsPaint(const Window& w) { return !w.update.area.Empty(); }

HWND FindPaint(HWND hwnd, bool within_filter, HWND filter) {
  Window* w = LookupWindow(hwnd);
  if (!w || !(w->style & WS_VISIBLE)) return 0;
  const bool in = within_filter || filter == 0 || filter == hwnd;
  if (IsTopLevel(*w) && w->minimized && HasClassIcon(*w)) {
    // The window manager draws the icon itself; the program's paint is not asked for.
    if (in && w->icon_dirty) PaintIconic(*w);
    if (Window* x = LookupWindow(hwnd)) x->update = UpdateState{};
    return 0;
  }
  if (in && w->update.frame) {
    w->update.frame = false;
    PaintNonClient(hwnd);
    w = LookupWindow(hwnd);
    if (!w) return 0;
  }
  if (in && NeedsPaint(*w)) return hwnd;
  if (w->minimized) return 0;
  std::vector<HWND> kids = w->children;
  for (HWND k : kids)
    if (HWND p = FindPaint(k, in, filter)) return p;
  return 0;
}

}  // namespace

void PaintNonClient(HWND hwnd) { SendMessage(hwnd, WM_NCPAINT, 0, 0); }

void InvalidateClient(Window& w, const PixelRect* area, bool erase) {
  if (IsTopLevel(w) && w.minimized && HasClassIcon(w)) {
    w.icon_dirty = true;
    return;
  }
  PixelRect r = area ? Intersect(*area, ClientBounds(w)) : ClientBounds(w);
  if (r.Empty()) return;
  w.update.area = Union(w.update.area, r);
  if (erase) w.update.erase = true;
  // The update area is one rectangle: two strips uncovered by a resize become the whole
  // client, which the window then paints, over its children too. Every child under that
  // rectangle is painted again after it, not only those under the part asked for.
  InvalidateChildrenUnder(w, w.update.area, erase);
}

void InvalidateChildrenUnder(Window& w, const PixelRect& r, bool erase) {
  for (HWND k : w.children) {
    Window* c = LookupWindow(k);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    PixelRect cr = ToPixelRect(c->rect);
    PixelRect hit = Intersect(cr, r);
    if (hit.Empty()) continue;
    if (c->client.left != 0 || c->client.top != 0 || Width(c->client) != Width(c->rect) ||
        Height(c->client) != Height(c->rect))
      c->update.frame = true;
    PixelRect local{hit.left - c->rect.left - c->client.left, hit.top - c->rect.top - c->client.top,
                    hit.right - c->rect.left - c->client.left,
                    hit.bottom - c->rect.top - c->client.top};
    InvalidateClient(*c, &local, erase);
  }
}

void InvalidateFrame(Window& w) {
  if (IsTopLevel(w) && w.minimized) {
    w.icon_dirty = true;
    return;
  }
  w.update.frame = true;
}

void InvalidateWholeWindow(Window& w, bool erase) {
  InvalidateFrame(w);
  InvalidateClient(w, nullptr, erase);
}

HWND NextWindowToPaint(HWND filter) {
  std::vector<HWND> order = TopLevelOrder();
  if (filter) {
    Window* f = LookupWindow(filter);
    if (!f) return 0;
    Window* top = TopLevelOf(*f);
    order = {top->handle};
  }
  for (HWND h : order)
    if (HWND p = FindPaint(h, false, filter)) return p;
  return 0;
}

void PresentAll() {
  if (!host::HasHost()) return;
  std::vector<HWND> order = TopLevelOrder();
  for (HWND h : order) {
    Window* w = LookupWindow(h);
    if (!w || !w->host_window) continue;
    if (w->minimized && w->icon_dirty) PaintIconic(*w);
    PixelRect d = w->surface.TakeDamage();
    if (!d.Empty() && w->host_visible) host::CurrentHost().Present(w->host_window, w->surface, d);
  }
}

void PaintIconic(Window& w) {
  w.icon_dirty = false;
  Surface& s = w.surface;
  if (s.Width() == 0) return;
  HDC dc = gdi::OpenSurfaceDC(s, POINT{0, 0}, s.Bounds());
  if (!dc) return;
  RECT all{0, 0, s.Width(), s.Height()};
  HBRUSH desk = CreateSolidBrush(GetSysColor(COLOR_BACKGROUND));
  FillRect(dc, &all, desk);
  DeleteObject(desk);
  const int icon_x = w.rect.left - w.surface_origin.x;
  const int icon_y = w.rect.top - w.surface_origin.y;
  if (HasClassIcon(w)) {
    DrawIcon(dc, icon_x, icon_y, w.window_class->icon);
  } else {
    // Without a class icon the program paints its icon itself, in its client area.
    RECT box{icon_x, icon_y, icon_x + 32, icon_y + 32};
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FillRect(dc, &box, white);
    InvalidateClient(w, nullptr, true);
  }
  // The title below the icon; the active window's title is highlighted.
  const bool active = GetActiveWindow() == w.handle;
  int len = static_cast<int>(w.title.size());
  DWORD ext = GetTextExtent(dc, w.title.c_str(), len);
  int tw = std::min<int>(LOWORD(ext), s.Width() - 2);
  int tx = (s.Width() - tw) / 2;
  int ty = icon_y + 32 + 3;
  RECT label{tx - 1, ty - 1, tx + tw + 1, std::min(s.Height(), ty + 17)};
  if (active) {
    HBRUSH hb = CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
    FillRect(dc, &label, hb);
    DeleteObject(hb);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, active ? GetSysColor(COLOR_CAPTIONTEXT) : RGB(0, 0, 0));
  ExtTextOut(dc, tx, ty, ETO_CLIPPED, &label, w.title.c_str(), static_cast<UINT>(len), nullptr);
  gdi::CloseSurfaceDC(dc);
  s.Touch(s.Bounds());
}

void RedrawIconsOfClass(const WindowClass& c) {
  for (HWND h : TopLevelOrder()) {
    Window* w = LookupWindow(h);
    if (!w || w->window_class.get() != &c) continue;
    if (w->minimized) w->icon_dirty = true;
    SendIconToHost(*w);
  }
}

void SendIconToHost(Window& w) {
  if (!w.host_window || !host::HasHost() || !w.window_class || !w.window_class->icon) return;
  std::vector<std::uint32_t> rgb;
  std::vector<std::uint8_t> opaque;
  const IconObject* icon = LookupIconOrCursor(w.window_class->icon);
  if (icon && IconPixels(w.window_class->icon, rgb, opaque))
    host::CurrentHost().SetWindowIcon(w.host_window, icon->width, icon->height, rgb, opaque);
}

namespace {
void ForgetSurfaceOf(Window& w) {
  gdi::ForgetSurface(w.surface);
  for (auto it = OpenDcs().begin(); it != OpenDcs().end();) {
    if (it->second.hwnd == w.handle)
      it = OpenDcs().erase(it);
    else
      ++it;
  }
}

// The device contexts of a top-level window let go of its surface before the surface goes.
[[maybe_unused]] const bool kForgetsSurfacesOfFreedWindows =
    (OnWindowEnd(WindowEnd::kFreed,
                 [](HWND hwnd) {
                   if (Window* w = LookupWindow(hwnd); w && IsTopLevel(*w)) ForgetSurfaceOf(*w);
                 }),
     true);

// The copy of the screen that screen contexts draw into and read.
Surface& ScreenCopy() {
  static Surface screen;
  return screen;
}
}  // namespace

Surface& ScreenSurface() {
  Surface& screen = ScreenCopy();
  PresentAll();
  host::Host& h = host::CurrentHost();
  host::ScreenInfo info = h.Screen();
  PixelRect all{0, 0, info.width, info.height};
  if (!h.ReadScreen(all, screen)) {
    screen.Reset(info.width, info.height, gdi::ScreenFormat());
    std::vector<HWND> order = TopLevelOrder();
    const int bpp = BytesPerPixel(screen.Format());
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      Window* w = LookupWindow(*it);
      if (!w || !(w->style & WS_VISIBLE) || w->surface.Format() != screen.Format()) continue;
      PixelRect dest{w->surface_origin.x, w->surface_origin.y,
                     w->surface_origin.x + w->surface.Width(),
                     w->surface_origin.y + w->surface.Height()};
      dest = Intersect(dest, screen.Bounds());
      for (int y = dest.top; y < dest.bottom; ++y)
        std::memcpy(
            screen.Row(y) + dest.left * bpp,
            w->surface.Row(y - w->surface_origin.y) + (dest.left - w->surface_origin.x) * bpp,
            static_cast<std::size_t>(dest.Width()) * bpp);
    }
  }
  return screen;
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

BOOL ScreenReadIsPartial() {
  return host::HasHost() && host::CurrentHost().ScreenReadIsPartial() ? TRUE : FALSE;
}

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (hwnd == 0) {
    for (HWND h : TopLevelOrder())
      if (Window* w = LookupWindow(h)) InvalidateWholeWindow(*w, true);
    return;
  }
  Window* w = LookupWindow(hwnd);
  if (!w) return;
  if (rect) {
    PixelRect r = ToPixelRect(*rect);
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    InvalidateClient(*w, &r, erase != FALSE);
  } else {
    InvalidateClient(*w, nullptr, erase != FALSE);
  }
}

void ValidateRect(HWND hwnd, const RECT* rect) {
  Window* w = LookupWindow(hwnd);
  if (!w) return;
  if (!rect) {
    w->update.area = PixelRect{};
    w->update.erase = false;
    return;
  }
  // One rectangle cannot hold a hole: only a validation that covers a whole side shrinks it.
  PixelRect v = ToPixelRect(*rect);
  PixelRect& u = w->update.area;
  if (v.left <= u.left && v.right >= u.right) {
    if (v.top <= u.top && v.bottom >= u.bottom)
      u = PixelRect{};
    else if (v.top <= u.top && v.bottom > u.top)
      u.top = v.bottom;
    else if (v.bottom >= u.bottom && v.top < u.bottom)
      u.bottom = v.top;
  } else if (v.top <= u.top && v.bottom >= u.bottom) {
    if (v.left <= u.left && v.right > u.left)
      u.left = v.right;
    else if (v.right >= u.right && v.left < u.right)
      u.right = v.left;
  }
  if (u.Empty()) {
    u = PixelRect{};
    w->update.erase = false;
  }
}

void UpdateWindow(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (!w || !IsShownOnScreen(*w)) return;
  if (w->update.frame) {
    w->update.frame = false;
    PaintNonClient(hwnd);
    w = LookupWindow(hwnd);
    if (!w) return;
  }
  if (!w->update.area.Empty() && !(w->minimized && HasClassIcon(*w))) {
    SendMessage(hwnd, WM_PAINT, 0, 0);
  }
  w = LookupWindow(hwnd);
  if (!w) return;
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) UpdateWindow(k);
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  Window* w = LookupWindow(hwnd);
  if (!w) return FALSE;
  if (rect) *rect = ToRect(w->update.area);
  if (w->update.area.Empty()) return FALSE;
  if (erase && w->update.erase) {
    w->update.erase = false;
    PixelRect area = w->update.area;
    HDC dc = OpenClientDC(*w, &area);
    SendMessage(hwnd, WM_ERASEBKGND, dc, 0);
    ReleaseDC(hwnd, dc);
  }
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  Window* w = LookupWindow(hwnd);
  if (!w || !paint) return 0;
  if (w->update.frame) {
    w->update.frame = false;
    PaintNonClient(hwnd);
    w = LookupWindow(hwnd);
    if (!w) return 0;
  }
  const PixelRect area = w->update.area;
  const bool erase = w->update.erase;
  w->update.erase = false;
  // Without WS_CLIPCHILDREN this paint draws over the children under its area. A child
  // painted before it (its own UpdateWindow while this paint was pending) is painted again
  // after it, erased when this paint erases; children still waiting wait on, and nothing
  // here asks this window again.
  if (!(w->style & WS_CLIPCHILDREN)) InvalidateChildrenUnder(*w, area, erase);
  HDC dc = OpenClientDC(*w, &area);
  *paint = PAINTSTRUCT{};
  paint->hdc = dc;
  paint->rcPaint = ToRect(area);
  paint->fErase = FALSE;
  if (erase && dc) {
    // The background handler may ask GetUpdateRect what to fill: the area is still there
    // while it runs, and validated afterwards.
    paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, dc, 0) ? FALSE : TRUE;
    w = LookupWindow(hwnd);
    if (!w) return dc;
  }
  // Validated; what was invalidated meanwhile beyond it stays for another WM_PAINT.
  PixelRect& u = w->update.area;
  if (u.left >= area.left && u.top >= area.top && u.right <= area.right && u.bottom <= area.bottom)
    u = PixelRect{};
  return dc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (!paint) return;
  ReleaseDC(hwnd, paint->hdc);
}

HDC GetDC(HWND hwnd) {
  if (hwnd == 0) {
    if (!host::HasHost()) return 0;
    // The screen is copied when the context first draws or reads, not here: most screen
    // contexts only answer questions about the device or make compatible bitmaps.
    const host::ScreenInfo info = host::CurrentHost().Screen();
    Surface& s = ScreenCopy();
    if (s.Width() != info.width || s.Height() != info.height || s.Format() != gdi::ScreenFormat())
      s.Reset(info.width, info.height, gdi::ScreenFormat());
    HDC dc = gdi::OpenSurfaceDC(s, POINT{0, 0}, s.Bounds());
    if (!dc) return 0;
    gdi::SetSurfaceDCFill(dc, [] { ScreenSurface(); });
    OpenDcs()[dc] = DcRecord{0};
    return dc;
  }
  Window* w = LookupWindow(hwnd);
  if (!w) return 0;
  return OpenClientDC(*w, nullptr);
}

HDC GetWindowDC(HWND hwnd) {
  if (hwnd == 0) return GetDC(0);
  Window* w = LookupWindow(hwnd);
  if (!w) return 0;
  Window* top = TopLevelOf(*w);
  POINT o = WindowScreenOrigin(*w);
  POINT origin{o.x - top->surface_origin.x, o.y - top->surface_origin.y};
  HDC dc = gdi::OpenSurfaceDC(top->surface, origin, VisibleWindowOnSurface(*w));
  if (!dc) return 0;
  gdi::SetSurfaceDCExclusions(dc, ClippedAway(*w, *top));
  OpenDcs()[dc] = DcRecord{hwnd};
  return dc;
}

int ReleaseDC(HWND /*hwnd*/, HDC dc) {
  auto it = OpenDcs().find(dc);
  if (it == OpenDcs().end()) return 0;
  OpenDcs().erase(it);
  gdi::CloseSurfaceDC(dc);
  return 1;
}

HWND WindowFromDC(HDC dc) {
  auto it = OpenDcs().find(dc);
  return it == OpenDcs().end() ? 0 : it->second.hwnd;
}

void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  Window* w = LookupWindow(hwnd);
  if (!w || (dx == 0 && dy == 0)) return;
  PixelRect bounds = ClientBounds(*w);
  PixelRect area = scroll ? Intersect(ToPixelRect(*scroll), bounds) : bounds;
  PixelRect limit = clip ? Intersect(ToPixelRect(*clip), bounds) : bounds;
  if (area.Empty()) return;
  Window* top = TopLevelOf(*w);
  POINT origin = ClientOnSurface(*w);
  PixelRect visible = VisibleClientOnSurface(*w);
  // Source pixels that land inside both the area and the clip.
  PixelRect dest =
      Intersect(PixelRect{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy},
                Intersect(area, limit));
  PixelRect dest_s{dest.left + origin.x, dest.top + origin.y, dest.right + origin.x,
                   dest.bottom + origin.y};
  dest_s = Intersect(dest_s, visible);
  if (!dest_s.Empty() && top) {
    Surface& s = top->surface;
    const int bpp = BytesPerPixel(s.Format());
    const int row_bytes = dest_s.Width() * bpp;
    auto copy_row = [&](int y) {
      std::memmove(s.Row(y) + dest_s.left * bpp, s.Row(y - dy) + (dest_s.left - dx) * bpp,
                   static_cast<std::size_t>(row_bytes));
    };
    if (dy > 0)
      for (int y = dest_s.bottom - 1; y >= dest_s.top; --y) copy_row(y);
    else
      for (int y = dest_s.top; y < dest_s.bottom; ++y) copy_row(y);
    s.Touch(dest_s);
  }
  // What the move uncovered needs painting; a pending update area moves with the pixels.
  PixelRect uncovered = Intersect(area, limit);
  PixelRect moved{dest_s.left - origin.x, dest_s.top - origin.y, dest_s.right - origin.x,
                  dest_s.bottom - origin.y};
  if (!w->update.area.Empty()) {
    PixelRect& u = w->update.area;
    u = Intersect(PixelRect{u.left + dx, u.top + dy, u.right + dx, u.bottom + dy}, bounds);
  }
  if (moved.Empty()) {
    InvalidateClient(*w, &uncovered, true);
  } else {
    if (moved.left > uncovered.left) {
      PixelRect r{uncovered.left, uncovered.top, moved.left, uncovered.bottom};
      InvalidateClient(*w, &r, true);
    }
    if (moved.right < uncovered.right) {
      PixelRect r{moved.right, uncovered.top, uncovered.right, uncovered.bottom};
      InvalidateClient(*w, &r, true);
    }
    if (moved.top > uncovered.top) {
      PixelRect r{uncovered.left, uncovered.top, uncovered.right, moved.top};
      InvalidateClient(*w, &r, true);
    }
    if (moved.bottom < uncovered.bottom) {
      PixelRect r{uncovered.left, moved.bottom, uncovered.right, uncovered.bottom};
      InvalidateClient(*w, &r, true);
    }
  }
  // Child windows move with the contents when the whole client area scrolls.
  if (!scroll) {
    std::vector<HWND> kids = w->children;
    for (HWND k : kids)
      if (Window* c = LookupWindow(k))
        SetWindowPos(k, 0, c->rect.left + dx, c->rect.top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}
