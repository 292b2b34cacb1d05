// Where windows are and how big, their show state (hidden, normal, minimised, maximised),
// the z-order, and the client-to-screen conversions of the programs' calls.
#include "platform/user/window_pos.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/surface_dc.h"
#include "platform/user/focus.h"
#include "platform/user/metrics.h"
#include "platform/user/paint.h"
#include "platform/user/window.h"

namespace platform::user {

namespace {
constexpr int kIconBoxWidth = 72;   // the icon with its title below, as a minimised window
constexpr int kIconBoxHeight = 52;  // 32 icon rows, a gap of 4 and a 16-row title line
}  // namespace

// The client rectangle is kept relative to the window's own corner, while WM_NCCALCSIZE works in
// the coordinates of w->rect. For a window at (100, 100, 300, 250) whose procedure answers (104,
// 123, 296, 246), the client becomes (4, 23, 196, 146).
void RecalcClient(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (!w) return;
  // An icon has no frame, so its client area is the whole rectangle and the program is not asked.
  if (w->minimized) {
    w->client = RECT{0, 0, Width(w->rect), Height(w->rect)};
    return;
  }
  NCCALCSIZE_PARAMS params{};
  params.rgrc[0] = w->rect;
  // A copy, so that the offsets below are taken from the rectangle that was sent, even if the
  // window procedure moves the window meanwhile.
  RECT origin = w->rect;
  CallProc(hwnd, WM_NCCALCSIZE, 0, PointerParam(&params));
  // The window procedure may have destroyed the window, so the old pointer cannot be used after
  // the call. The same lookup follows the other calls into programs below.
  w = LookupWindow(hwnd);
  if (!w) return;
  RECT c = params.rgrc[0];
  // An answer with its edges crossed becomes an empty client area instead of one with a negative
  // size.
  c.right = std::max(c.left, c.right);
  c.bottom = std::max(c.top, c.bottom);
  w->client =
      RECT{c.left - origin.left, c.top - origin.top, c.right - origin.left, c.bottom - origin.top};
}

RECT MinimizedRect(const Window& w) {
  // Icons line up along the bottom of the screen, left to right, in the order minimised.
  int slot = 0;
  // The window itself is left out, since Minimize sets its minimized flag before it asks for a
  // place.
  std::vector<RECT> taken;
  for (HWND h : TopLevelOrder()) {
    const Window* o = LookupWindow(h);
    if (o && o != &w && o->minimized) taken.push_back(o->rect);
  }
  const int sh = GetSystemMetrics(SM_CYSCREEN);
  const int sw = GetSystemMetrics(SM_CXSCREEN);
  // At least one icon per row, even on a screen narrower than 72 pixels, because the count is a
  // divisor below.
  const int per_row = std::max(1, sw / kIconBoxWidth);
  // Takes the lowest free slot, so the place of a restored icon is used again. The loop ends
  // because the slots all have different corners and the list of taken ones is finite.
  for (;; ++slot) {
    int col = slot % per_row, row = slot / per_row;
    // On a 640 by 480 screen 8 icons fit in a row. Slot 0 is at (20, 424); slot 9 is column 1 of
    // the second row, at (92, 372).
    int x = col * kIconBoxWidth + (kIconBoxWidth - 32) / 2;
    int y = sh - (row + 1) * kIconBoxHeight - 4;
    RECT r{x, y, x + 32, y + 32};
    // The corners must match exactly, so an icon that was moved away from its slot leaves that
    // slot free.
    bool used = std::any_of(taken.begin(), taken.end(),
                            [&](const RECT& t) { return t.left == r.left && t.top == r.top; });
    if (!used) return r;
  }
}

namespace {
// The part of a window's frame its surface holds: all of it, unless it is larger than the
// screen, when only its part on the screen (what the screen can show) has pixels.
RECT SurfaceRectOf(const Window& w, const RECT& frame) {
  if (w.minimized || !host::HasHost()) return frame;
  const host::ScreenInfo screen = host::CurrentHost().Screen();
  // Size alone decides: a window that fits the screen keeps all its pixels even while part of it
  // lies outside.
  if (Width(frame) <= screen.width && Height(frame) <= screen.height) return frame;
  // On a 1024 by 768 screen, a maximised frame of (-4, -4, 1028, 772) keeps (0, 0, 1024, 768),
  // which begins 4 pixels into the window each way.
  RECT kept{std::max<int>(frame.left, 0), std::max<int>(frame.top, 0),
            std::min<int>(frame.right, screen.width), std::min<int>(frame.bottom, screen.height)};
  // A large window wholly off the screen would give crossed edges here; it gets an empty rectangle
  // instead.
  if (kept.right <= kept.left || kept.bottom <= kept.top)
    kept = RECT{kept.left, kept.top, kept.left, kept.top};
  return kept;
}
}  // namespace

// Brings the surface, its recorded position and the host's frame into line with w.rect and
// w.minimized, so it has to run after either has changed. Child windows draw into the surface of
// their top-level window and have nothing to do here.
void SyncHostFrame(Window& w) {
  if (!IsTopLevel(w)) return;
  RECT frame = w.rect;
  if (w.minimized) {
    // The rect of an icon is its 32 by 32 picture; the host window is the 72 by 52 box with the
    // title, so it starts 20 pixels further left.
    frame =
        RECT{w.rect.left - (kIconBoxWidth - 32) / 2, w.rect.top,
             w.rect.left - (kIconBoxWidth - 32) / 2 + kIconBoxWidth, w.rect.top + kIconBoxHeight};
  }
  const RECT kept = SurfaceRectOf(w, frame);
  const int width = std::max(0, Width(kept)), height = std::max(0, Height(kept));
  const POINT offset{kept.left - frame.left, kept.top - frame.top};  // within the window
  // The offset the present pixels were drawn with comes from the two positions stored by the last
  // call. They must therefore not be overwritten until the old surface has been copied.
  const POINT old_offset{w.surface_origin.x - w.surface_frame.x,
                         w.surface_origin.y - w.surface_frame.y};
  const bool shifted = offset.x != old_offset.x || offset.y != old_offset.y;
  if (w.surface.Width() != width || w.surface.Height() != height || shifted ||
      w.surface.Format() != gdi::ScreenFormat()) {
    // Keep what the window showed where it still fits: only newly exposed parts repaint.
    Surface old = std::move(w.surface);
    w.surface = Surface(width, height, gdi::ScreenFormat());
    if (old.Format() == w.surface.Format() && !w.minimized) {
      const int bpp = BytesPerPixel(old.Format());
      const int dx = offset.x - old_offset.x, dy = offset.y - old_offset.y;
      // Pixel (x, y) of the new surface was (x + dx, y + dy) in the old one. If the offset grows
      // from 0 to 4, dx is 4 and new column 0 takes old column 4. The intersection keeps both the
      // reads and the writes inside their surfaces.
      const PixelRect both =
          Intersect(w.surface.Bounds(), PixelRect{-dx, -dy, old.Width() - dx, old.Height() - dy});
      for (int y = both.top; y < both.bottom; ++y)
        std::memcpy(w.surface.Row(y) + both.left * bpp, old.Row(y + dy) + (both.left + dx) * bpp,
                    static_cast<std::size_t>(both.Width()) * bpp);
    }
    w.surface.Touch(w.surface.Bounds());
    if (w.host_window && host::HasHost())
      host::CurrentHost().SetSurfaceOrigin(w.host_window, offset.x, offset.y);
    // A part of the window that comes onto the screen has never been drawn.
    if (shifted && !w.minimized) InvalidateWholeWindow(w, true);
  }
  // Stored on every call, also when the surface was kept: a plain move changes both positions but
  // not their difference.
  w.surface_origin = POINT{kept.left, kept.top};
  w.surface_frame = POINT{frame.left, frame.top};
  // A frame the host already has (it reported it, or was asked for it last) is not asked
  // for again: the request would race the desktop's later reports and could undo them.
  const PixelRect host_frame = ToPixelRect(frame);
  const PixelRect& had = w.host_frame;
  if (w.host_frame_known && had.left == host_frame.left && had.top == host_frame.top &&
      had.right == host_frame.right && had.bottom == host_frame.bottom)
    return;
  // The frame is recorded only when the host was asked for it, so a window without a host window
  // yet still sends its frame on a later call.
  if (w.host_window && host::HasHost()) {
    host::CurrentHost().SetWindowFrame(w.host_window, host_frame);
    w.host_frame = host_frame;
    w.host_frame_known = true;
  }
}

// Sends the first WM_SIZE and WM_MOVE of a window where PlaceWindow did not, and repeats them when
// the desktop changes the maximised state.
void SendSizeAndMove(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (!w) return;
  // Set before the calls, so that a handler that shows or places the window again does not start a
  // second first pair.
  w->size_sent = true;
  // Minimised is tested first because a maximised window keeps its maximized flag while it is an
  // icon.
  WPARAM kind = w->minimized ? SIZEICONIC : w->maximized ? SIZEFULLSCREEN : SIZENORMAL;
  LPARAM size = MAKELONG(static_cast<WORD>(Width(w->client)), static_cast<WORD>(Height(w->client)));
  // Worked out before WM_SIZE is sent, as that handler may destroy the window and leave w
  // dangling. For a child the position is in the parent's client coordinates, for a top-level
  // window on the screen.
  POINT origin{w->rect.left + w->client.left, w->rect.top + w->client.top};
  CallProc(hwnd, WM_SIZE, kind, size);
  CallProc(hwnd, WM_MOVE, 0, MAKELONG(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
}

// Fills in the defaults and then lets the program change them through WM_GETMINMAXINFO. For an
// unknown window info stays as the caller set it.
void MinMaxInfoFor(HWND hwnd, MINMAXINFO& info) {
  Window* w = LookupWindow(hwnd);
  if (!w) return;
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  const int f = FrameThickness(w->style);
  // The frame goes just outside the screen: with a frame of 4 on a 1024 by 768 screen the window
  // is 1032 by 776 at (-4, -4).
  info.ptMaxSize = POINT{sw + 2 * f, sh + 2 * f};
  info.ptMaxPosition = POINT{-f, -f};
  info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  info.ptMaxTrackSize = POINT{std::max(sw + 2 * f, 32767), std::max(sh + 2 * f, 32767)};
  CallProc(hwnd, WM_GETMINMAXINFO, 0, PointerParam(&info));
}

// Every step here reads what the one before it left: the rectangle gives the client area, both
// give the surface, and the messages come last because a handler may move or destroy the window.
// Callers set minimized and maximized first, since the client area, the host frame and the kind of
// WM_SIZE depend on them.
void PlaceWindow(HWND hwnd, const RECT& rect, bool repaint) {
  Window* w = LookupWindow(hwnd);
  if (!w) return;
  const RECT old_rect = w->rect;
  const RECT old_client = w->client;
  Window* parent = IsTopLevel(*w) ? nullptr : LookupWindow(w->parent);
  // A child leaves its old place in the parent to be repainted.
  if (parent && repaint && IsShownOnScreen(*w)) {
    // This has to happen before the rectangle changes. A child's rect is already in the parent's
    // client coordinates and needs no conversion.
    PixelRect old_area{old_rect.left, old_rect.top, old_rect.right, old_rect.bottom};
    InvalidateClient(*parent, &old_area, true);
  }
  w->rect =
      RECT{rect.left, rect.top, std::max(rect.left, rect.right), std::max(rect.top, rect.bottom)};
  RecalcClient(hwnd);
  w = LookupWindow(hwnd);
  if (!w) return;
  SyncHostFrame(*w);
  // The client area is compared, not the window: a new frame thickness can count as a move or a
  // change of size although the outer rectangle stayed.
  const bool moved = old_rect.left + old_client.left != w->rect.left + w->client.left ||
                     old_rect.top + old_client.top != w->rect.top + w->client.top;
  const bool sized =
      Width(old_client) != Width(w->client) || Height(old_client) != Height(w->client);
  const bool frame_sized = Width(old_rect) != Width(w->rect) || Height(old_rect) != Height(w->rect);
  if (repaint) {
    UINT cs = w->window_class ? w->window_class->style : 0;
    if (frame_sized) InvalidateFrame(*w);
    // A child shares its parent's surface, so the pixels at its new place belonged to something
    // else. A top-level window takes its own surface along, and a plain move of it repaints
    // nothing here.
    if (parent || w->minimized) {
      InvalidateWholeWindow(*w, true);
    } else if (sized) {
      // These class styles ask for a full repaint when the width or the height changes, as with
      // centred content that no strip could correct.
      if (((cs & CS_HREDRAW) && Width(old_client) != Width(w->client)) ||
          ((cs & CS_VREDRAW) && Height(old_client) != Height(w->client))) {
        InvalidateClient(*w, nullptr, true);
      } else {
        // Only the newly uncovered strips.
        PixelRect right{Width(old_client), 0, Width(w->client), Height(w->client)};
        PixelRect bottom{0, Height(old_client), Width(w->client), Height(w->client)};
        if (!right.Empty()) InvalidateClient(*w, &right, true);
        if (!bottom.Empty()) InvalidateClient(*w, &bottom, true);
      }
    }
  }
  if (!w->size_sent && !(w->style & WS_VISIBLE)) return;  // sent when first shown
  // Until size_sent is set, both messages go out even if nothing changed, so that a program learns
  // its first size and position.
  if (sized || !w->size_sent) {
    WPARAM kind = w->minimized ? SIZEICONIC : w->maximized ? SIZEFULLSCREEN : SIZENORMAL;
    CallProc(hwnd, WM_SIZE, kind,
             MAKELONG(static_cast<WORD>(Width(w->client)), static_cast<WORD>(Height(w->client))));
    w = LookupWindow(hwnd);
    if (!w) return;
  }
  if (moved || !w->size_sent) {
    POINT origin{w->rect.left + w->client.left, w->rect.top + w->client.top};
    CallProc(hwnd, WM_MOVE, 0, MAKELONG(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
    w = LookupWindow(hwnd);
    if (!w) return;
  }
  w->size_sent = true;
}

namespace {

// The front of a list is the top of the z-order, for top-level windows and children alike. Nothing
// is activated here; callers do that themselves.
void Raise(Window& w) {
  if (IsTopLevel(w)) {
    auto& order = TopLevelOrder();
    order.erase(std::remove(order.begin(), order.end(), w.handle), order.end());
    PushFront(order, w.handle);
    // Owned windows stay above their owner.
    std::vector<HWND> owned;
    for (HWND h : order)
      if (Window* o = LookupWindow(h); o && o->owner == w.handle) owned.push_back(h);
    // Walked backwards because each one goes to the front. Raising A, the owner of D1 and D2, in
    // the order D1, D2, X, A gives D1, D2, A, X, with the owned windows still in their old order.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
      order.erase(std::remove(order.begin(), order.end(), *it), order.end());
      PushFront(order, *it);
    }
    // The desktop keeps the owned windows above their owner itself. Raising them through
    // the host as well would ask it to activate each of them after the owner: the last
    // owned pop-up would take the desktop's focus from the window being activated.
    if (host::HasHost() && w.host_window && !ActivationFromHost())
      host::CurrentHost().RaiseWindow(w.host_window);
  } else if (Window* p = LookupWindow(w.parent)) {
    auto& kids = p->children;
    // A child already on top costs no repaint.
    if (!kids.empty() && kids.front() == w.handle) return;
    kids.erase(std::remove(kids.begin(), kids.end(), w.handle), kids.end());
    PushFront(kids, w.handle);
    InvalidateWholeWindow(w, true);
  }
}

void Lower(Window& w) {
  if (IsTopLevel(w)) {
    auto& order = TopLevelOrder();
    order.erase(std::remove(order.begin(), order.end(), w.handle), order.end());
    order.push_back(w.handle);
  } else if (Window* p = LookupWindow(w.parent)) {
    auto& kids = p->children;
    kids.erase(std::remove(kids.begin(), kids.end(), w.handle), kids.end());
    kids.push_back(w.handle);
    // The siblings it covered and the parent show through now, so the whole client area of the
    // parent is drawn again.
    InvalidateClient(*p, nullptr, true);
  }
}

// Another top-level window to activate when `gone` hides or goes.
HWND NextToActivate(HWND gone) {
  Window* g = LookupWindow(gone);
  // The owner comes first, even as an icon, if it is visible and enabled; after it the topmost
  // window that qualifies.
  if (g && g->owner) {
    Window* o = LookupWindow(g->owner);
    if (o && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED) && !o->destroying)
      return g->owner;
  }
  for (HWND h : TopLevelOrder()) {
    if (h == gone) continue;
    Window* w = LookupWindow(h);
    if (w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) && !w->minimized &&
        !w->destroying)
      return h;
  }
  return 0;
}

// Changes the visible state itself and does nothing if it is already as asked. WM_SHOWWINDOW is
// not sent here; callers send it beforehand.
void SetVisible(HWND hwnd, bool visible) {
  Window* w = LookupWindow(hwnd);
  if (!w) return;
  if (((w->style & WS_VISIBLE) != 0) == visible) return;
  if (!visible && !IsTopLevel(*w)) {
    // The parent shows again where the child was.
    if (Window* p = LookupWindow(w->parent); p && IsShownOnScreen(*w)) {
      // Done while the style bit is still set, because IsShownOnScreen is false once it is
      // cleared.
      PixelRect area = ToPixelRect(w->rect);
      InvalidateClient(*p, &area, true);
    }
  }
  if (visible)
    w->style |= WS_VISIBLE;
  else
    w->style &= ~WS_VISIBLE;
  if (IsTopLevel(*w)) {
    if (host::HasHost() && w->host_window) {
      if (visible) {
        // The surface gets its right size and is handed over before the window is shown, so the
        // host has a picture for it from the start.
        SyncHostFrame(*w);
        host::CurrentHost().Present(w->host_window, w->surface, w->surface.Bounds());
      }
      host::CurrentHost().ShowWindow(w->host_window, visible);
      w->host_visible = visible;
      // A window manager may have placed it (one made at the default position).
      PixelRect placed;
      if (visible && host::CurrentHost().WindowFrame(w->host_window, placed) && !w->minimized &&
          !w->maximized && (placed.left != w->rect.left || placed.top != w->rect.top)) {
        // Only the position is taken over and the size stays. No repaint is asked for, since the
        // surface moves along with the window.
        const RECT moved{placed.left, placed.top, placed.left + Width(w->rect),
                         placed.top + Height(w->rect)};
        PlaceWindow(hwnd, moved, false);
        w = LookupWindow(hwnd);
        if (!w) return;
      }
    }
  }
  if (visible) InvalidateWholeWindow(*w, true);
  if (!visible) {
    // A hidden window must not keep the mouse or the keyboard, and neither may a child inside it.
    // The focus of a hidden child goes to its parent, that of a top-level window to nobody.
    if (HWND cap = GetCapture(); cap && (cap == hwnd || IsChild(hwnd, cap))) ReleaseCapture();
    HWND focus = GetFocus();
    if (focus && (focus == hwnd || IsChild(hwnd, focus))) {
      if (IsTopLevel(*w))
        SetFocus(0);
      else
        SetFocus(w->parent);
    }
    if (IsTopLevel(*w) && ActiveWindowInternal() == hwnd) {
      // Runs after the style bit is cleared. With no other window to take over, the whole program
      // becomes inactive.
      HWND next = NextToActivate(hwnd);
      if (next)
        ActivateWindow(next, WA_ACTIVE);
      else
        DeactivateApp();
    }
  }
}

// Owned windows hidden because their owner was minimised, with that owner: they show again
// when it is restored.
std::vector<std::pair<HWND, HWND>>& HiddenWithOwner() {
  // Each pair is the owner first, then the owned window.
  static std::vector<std::pair<HWND, HWND>> hidden;
  return hidden;
}

// WM_SHOWWINDOW's reasons when an owner is minimised or restored.
constexpr LPARAM kParentClosing = 1, kParentOpening = 3;

void HideOwnedWindows(HWND owner) {
  auto& hidden = HiddenWithOwner();
  // Drops entries whose window has since been destroyed, which may never be asked for again by a
  // restore of their owner.
  std::erase_if(hidden, [](const std::pair<HWND, HWND>& p) { return !LookupWindow(p.second); });
  // Gathered first, because the handlers and the activation below can reorder the top-level list
  // while it is being walked. Only visible windows are taken, so one the program hid itself does
  // not appear when the owner is restored.
  std::vector<HWND> owned;
  for (HWND h : TopLevelOrder())
    if (Window* o = LookupWindow(h); o && o->owner == owner && (o->style & WS_VISIBLE))
      owned.push_back(h);
  for (HWND h : owned) {
    if (!LookupWindow(h)) continue;
    CallProc(h, WM_SHOWWINDOW, FALSE, kParentClosing);
    // WM_SHOWWINDOW may have destroyed this window, and an earlier round may have destroyed a
    // later one, hence a lookup on both sides of the call.
    if (!LookupWindow(h)) continue;
    SetVisible(h, false);
    hidden.emplace_back(owner, h);
  }
}

void ShowOwnedWindows(HWND owner) {
  auto& hidden = HiddenWithOwner();
  // The entries leave the shared list before any message is sent, so a handler that minimises or
  // restores a window cannot disturb this loop.
  std::vector<HWND> again;
  for (auto it = hidden.begin(); it != hidden.end();) {
    if (it->first == owner) {
      again.push_back(it->second);
      it = hidden.erase(it);
    } else {
      ++it;
    }
  }
  // In their old order: the last hidden was the lowest.
  for (auto it = again.rbegin(); it != again.rend(); ++it) {
    Window* o = LookupWindow(*it);
    // Passes over windows that were destroyed, shown by the program or given another owner in the
    // meantime.
    if (!o || (o->style & WS_VISIBLE) || o->owner != owner) continue;
    CallProc(*it, WM_SHOWWINDOW, TRUE, kParentOpening);
    if (!LookupWindow(*it)) continue;
    SetVisible(*it, true);
  }
}

void Minimize(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (!w || w->minimized || !IsTopLevel(*w)) return;
  HideOwnedWindows(hwnd);
  w = LookupWindow(hwnd);
  if (!w) return;
  // The rect of a maximised window is not the one to return to; normal_rect already holds that.
  // The maximized flag stays set, so that Restore makes the window maximised again.
  if (!w->maximized) w->normal_rect = w->rect;
  w->minimized = true;
  RECT r = MinimizedRect(*w);
  if (host::HasHost() && w->host_window) host::CurrentHost().SetMinimized(w->host_window, true);
  HWND focus = GetFocus();
  if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(0);
  w->icon_dirty = true;
  PlaceWindow(hwnd, r, true);
}

// Goes back one step at a time: a window maximised before it was minimised becomes maximised, and
// a second call makes it normal. False means that the program refused WM_QUERYOPEN or that the
// window is gone.
bool Restore(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (!w) return false;
  if (w->minimized) {
    if (!CallProc(hwnd, WM_QUERYOPEN, 0, 0)) return false;
    w = LookupWindow(hwnd);
    if (!w) return false;
    // Cleared before PlaceWindow, which would otherwise give the window an icon's client area and
    // surface.
    w->minimized = false;
    if (host::HasHost() && w->host_window) host::CurrentHost().SetMinimized(w->host_window, false);
    if (w->maximized) {
      MINMAXINFO info{};
      MinMaxInfoFor(hwnd, info);
      PlaceWindow(
          hwnd,
          RECT{info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
               info.ptMaxPosition.y + info.ptMaxSize.y},
          true);
    } else {
      PlaceWindow(hwnd, w->normal_rect, true);
    }
    if (Window* x = LookupWindow(hwnd)) InvalidateWholeWindow(*x, true);
    ShowOwnedWindows(hwnd);
    return true;
  }
  if (w->maximized) {
    w->maximized = false;
    // A window manager puts back the frame it kept and reports it.
    if (host::HasHost() && w->host_window &&
        host::CurrentHost().SetMaximized(w->host_window, false)) {
      InvalidateWholeWindow(*w, true);
      return true;
    }
    PlaceWindow(hwnd, w->normal_rect, true);
  }
  return true;
}

void Maximize(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (!w || !IsTopLevel(*w)) return;
  // The rect is the icon's here and must not be saved as normal_rect; Minimize or MoveWindow has
  // stored the right one.
  if (w->minimized) {
    if (!CallProc(hwnd, WM_QUERYOPEN, 0, 0)) return;
    w = LookupWindow(hwnd);
    if (!w) return;
    w->minimized = false;
    if (host::HasHost() && w->host_window) host::CurrentHost().SetMinimized(w->host_window, false);
  } else if (!w->maximized) {
    // Saved only on the way from normal to maximised, so that maximising twice does not lose the
    // normal frame.
    w->normal_rect = w->rect;
  }
  w->maximized = true;
  // A window manager gives the window its work area and reports the frame.
  if (host::HasHost() && w->host_window && host::CurrentHost().SetMaximized(w->host_window, true)) {
    InvalidateWholeWindow(*w, true);
    return;
  }
  MINMAXINFO info{};
  MinMaxInfoFor(hwnd, info);
  PlaceWindow(
      hwnd,
      RECT{info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
           info.ptMaxPosition.y + info.ptMaxSize.y},
      true);
  if (Window* x = LookupWindow(hwnd)) InvalidateWholeWindow(*x, true);
  ShowOwnedWindows(hwnd);
}

}  // namespace

void HostChangedMaximized(HWND hwnd, bool maximized) {
  Window* w = LookupWindow(hwnd);
  // Maximize and Restore set the flag before they ask the host, so the desktop's report of a
  // change the program made itself ends here.
  if (!w || !IsTopLevel(*w) || w->minimized || w->maximized == maximized) return;
  if (maximized) w->normal_rect = w->rect;
  w->maximized = maximized;
  // The frame itself comes with the desktop's Moved event; the caption's box and the
  // program's idea of its size follow now.
  InvalidateWholeWindow(*w, true);
  SendSizeAndMove(hwnd);
}

void BringToTopInternal(HWND hwnd) {
  if (Window* w = LookupWindow(hwnd)) Raise(*w);
}

}  // namespace platform::user

using namespace platform;
using namespace platform::user;

// Returns whether the window was visible before the call, not whether the call worked. The cases
// either finish the work themselves or set show and activate for the common part at the end.
BOOL ShowWindow(HWND hwnd, int command) {
  Window* w = LookupWindow(hwnd);
  if (!w) return FALSE;
  const BOOL was_visible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  // Kept in a variable because w may no longer be valid after the first message.
  const bool top = IsTopLevel(*w);
  bool show = true, activate = top;
  switch (command) {
    case SW_HIDE:
      if (!was_visible) return was_visible;
      CallProc(hwnd, WM_SHOWWINDOW, FALSE, 0);
      SetVisible(hwnd, false);
      return was_visible;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWNOACTIVATE:
      activate = top && command != SW_SHOWNOACTIVATE;
      if (w->minimized || w->maximized) {
        // A hidden window is made visible before it is restored, so WM_QUERYOPEN and the new size
        // reach a visible window.
        if (!was_visible) {
          CallProc(hwnd, WM_SHOWWINDOW, TRUE, 0);
          SetVisible(hwnd, true);
        }
        if (!Restore(hwnd)) return was_visible;
        // WM_SHOWWINDOW has been sent above if it was due; without this the common part would send
        // it a second time, as was_visible still holds the old state.
        show = false;
      }
      break;
    case SW_SHOW:
    case SW_SHOWNA:
      // Neither command touches the minimised or maximised state: an icon shown with SW_SHOW stays
      // an icon.
      activate = top && command == SW_SHOW;
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      if (!was_visible) {
        CallProc(hwnd, WM_SHOWWINDOW, TRUE, 0);
        SetVisible(hwnd, true);
      }
      Minimize(hwnd);
      if (!LookupWindow(hwnd)) return was_visible;
      // The three commands differ only in activation: SW_MINIMIZE passes it on, SW_SHOWMINIMIZED
      // activates the icon, and SW_SHOWMINNOACTIVE leaves it alone.
      if (command == SW_MINIMIZE && ActiveWindowInternal() == hwnd) {
        // Minimising hands activation to the next window; the icon itself stays inactive.
        for (HWND h : TopLevelOrder()) {
          Window* o = LookupWindow(h);
          if (h != hwnd && o && (o->style & WS_VISIBLE) && !o->minimized &&
              !(o->style & WS_DISABLED)) {
            ActivateWindow(h, WA_ACTIVE);
            break;
          }
        }
      } else if (command == SW_SHOWMINIMIZED) {
        ActivateWindow(hwnd, WA_ACTIVE);
      }
      // Minimize returns early for a child or an icon, without PlaceWindow, so the first WM_SIZE
      // and WM_MOVE may still be due.
      if (Window* x = LookupWindow(hwnd); x && !x->size_sent) SendSizeAndMove(hwnd);
      return was_visible;
    case SW_SHOWMAXIMIZED:
      if (!was_visible) {
        CallProc(hwnd, WM_SHOWWINDOW, TRUE, 0);
        SetVisible(hwnd, true);
      }
      Maximize(hwnd);
      if (LookupWindow(hwnd) && top) ActivateWindow(hwnd, WA_ACTIVE);
      return was_visible;
    default:
      return was_visible;
  }
  if (show && !was_visible) {
    CallProc(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!LookupWindow(hwnd)) return was_visible;
    SetVisible(hwnd, true);
  }
  w = LookupWindow(hwnd);
  if (!w) return was_visible;
  // PlaceWindow held these back while the window was hidden.
  if (!w->size_sent) SendSizeAndMove(hwnd);
  if (activate && LookupWindow(hwnd)) {
    BringToTopInternal(hwnd);
    ActivateWindow(hwnd, WA_ACTIVE);
  }
  return was_visible;
}

BOOL IsIconic(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  return w && w->minimized ? TRUE : FALSE;
}
BOOL IsZoomed(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  // A maximised window that was then minimised still has its maximized flag but counts as an icon,
  // not as zoomed.
  return w && w->maximized && !w->minimized ? TRUE : FALSE;
}
BOOL IsWindowVisible(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  // Takes the ancestors into account: a child with WS_VISIBLE in a hidden parent gives FALSE.
  return w && IsShownOnScreen(*w) ? TRUE : FALSE;
}

// The comma drops ShowWindow's answer, the earlier visibility, and reports whether the window
// still exists.
BOOL OpenIcon(HWND hwnd) { return ShowWindow(hwnd, SW_SHOWNORMAL), IsWindow(hwnd); }
BOOL CloseWindow(HWND hwnd) { return ShowWindow(hwnd, SW_MINIMIZE), IsWindow(hwnd); }

// Works in a fixed order: z-order, hide, place, show, activate. A window being hidden is thus not
// seen moving, and one being shown appears at its new place. The window is looked up again between
// steps, since handlers may destroy it.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height, UINT flags) {
  Window* w = LookupWindow(hwnd);
  if (!w) return FALSE;
  RECT r = w->rect;
  if (!(flags & SWP_NOMOVE)) {
    // Right and bottom come before left and top because Width and Height read the old edges.
    // Moving (10, 10, 110, 60) to x = 50 gives a right edge of 150; with left set first it would
    // be 110.
    r.right = x + Width(r);
    r.bottom = y + Height(r);
    r.left = x;
    r.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    // Measured from the edges just moved. A negative size counts as zero.
    r.right = r.left + std::max(0, width);
    r.bottom = r.top + std::max(0, height);
  }
  if (!(flags & SWP_NOZORDER)) {
    if (insert_after == HWND_BOTTOM) {
      Lower(*w);
    } else if (insert_after == HWND_TOP || !LookupWindow(insert_after)) {
      Raise(*w);
    } else {
      auto& list = IsTopLevel(*w) ? TopLevelOrder() : LookupWindow(w->parent)->children;
      // Taken out before the search, so that the position found is still valid for the insertion.
      // In A, B, C, placing C after A gives A, C, B. If insert_after is not in this list, as with
      // a window of another parent, the window goes to the bottom.
      list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
      auto it = std::find(list.begin(), list.end(), insert_after);
      list.insert(it == list.end() ? list.end() : it + 1, hwnd);
      InvalidateWholeWindow(*w, true);
    }
  }
  if (flags & SWP_HIDEWINDOW) SetVisible(hwnd, false);
  w = LookupWindow(hwnd);
  if (!w) return FALSE;
  // An unchanged rectangle sends no messages, unless SWP_FRAMECHANGED asks for the client area to
  // be worked out again.
  if (r.left != w->rect.left || r.top != w->rect.top || r.right != w->rect.right ||
      r.bottom != w->rect.bottom || (flags & SWP_FRAMECHANGED)) {
    // An explicit size ends the maximised state. The flag is cleared first so that WM_SIZE reports
    // SIZENORMAL.
    if (w->maximized && !(flags & SWP_NOSIZE)) w->maximized = false;
    PlaceWindow(hwnd, r, !(flags & SWP_NOREDRAW));
    if (Window* win = LookupWindow(hwnd); win && (flags & SWP_FRAMECHANGED)) InvalidateFrame(*win);
  }
  if (flags & SWP_SHOWWINDOW) {
    SetVisible(hwnd, true);
    if (Window* win = LookupWindow(hwnd); win && !win->size_sent) SendSizeAndMove(hwnd);
  }
  w = LookupWindow(hwnd);
  if (!w) return FALSE;
  if (!(flags & SWP_NOACTIVATE) && IsTopLevel(*w) && (w->style & WS_VISIBLE))
    ActivateWindow(hwnd, WA_ACTIVE);
  return TRUE;
}

void MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  Window* w = LookupWindow(hwnd);
  if (!w) return;
  if (w->maximized) w->maximized = false;
  if (w->minimized) {
    // The icon stays where it is; the rectangle is what Restore will use later.
    w->normal_rect = RECT{x, y, x + width, y + height};
    return;
  }
  PlaceWindow(hwnd, RECT{x, y, x + std::max(0, width), y + std::max(0, height)}, repaint != FALSE);
}

void BringWindowToTop(HWND hwnd) {
  Window* any = core::Lookup<Window>(hwnd);
  // A foreign window is raised through the host and takes no part in the z-order lists here.
  if (any && any->foreign) {
    if (host::HasHost()) host::CurrentHost().RaiseForeignWindow(any->foreign);
    return;
  }
  Window* w = LookupWindow(hwnd);
  if (!w) return;
  Raise(*w);
  if (IsTopLevel(*w) && (w->style & WS_VISIBLE)) ActivateWindow(hwnd, WA_ACTIVE);
}

void GetWindowRect(HWND hwnd, LPRECT rect) {
  Window* w = LookupWindow(hwnd);
  // An unknown window gives an empty rectangle instead of leaving the caller's memory as it was.
  if (!rect) return;
  *rect = w ? WindowScreenRect(*w) : RECT{};
}

// The result starts at (0, 0), so right and bottom are the width and height; the offset of the
// client area within the window is left out.
void GetClientRect(HWND hwnd, LPRECT rect) {
  Window* w = LookupWindow(hwnd);
  if (!rect) return;
  *rect = w ? RECT{0, 0, Width(w->client), Height(w->client)} : RECT{};
}

// Adds the client origin, and ScreenToClient subtracts the same one, so the two undo each other.
// With an unknown window the point stays as it was.
void ClientToScreen(HWND hwnd, LPPOINT point) {
  Window* w = LookupWindow(hwnd);
  if (!w || !point) return;
  POINT o = ClientScreenOrigin(*w);
  point->x += o.x;
  point->y += o.y;
}

void ScreenToClient(HWND hwnd, LPPOINT point) {
  Window* w = LookupWindow(hwnd);
  if (!w || !point) return;
  POINT o = ClientScreenOrigin(*w);
  point->x -= o.x;
  point->y -= o.y;
}

HWND WindowFromPoint(POINT point) { return WindowAtScreenPoint(point); }

// The point is in the parent's client coordinates, the same as the rects of its children. Only
// direct children are searched, hidden ones included, unlike in WindowFromPoint. A point outside
// the client area gives 0, one that hits no child gives the parent.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
  Window* w = LookupWindow(parent);
  if (!w) return 0;
  POINT o = ClientScreenOrigin(*w);
  if (point.x < 0 || point.y < 0 || point.x >= Width(w->client) || point.y >= Height(w->client))
    return 0;
  for (HWND k : w->children) {
    Window* kw = LookupWindow(k);
    if (!kw) continue;
    RECT r = kw->rect;
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return k;
  }
  (void)o;
  return parent;
}
