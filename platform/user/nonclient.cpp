// The non-client area in the platform's look: black one-pixel frames, the grey sizing
// border, the caption (dark blue when active, with white bold centred text), the
// system-menu box with its bar, the minimise and maximise boxes with their triangles, the
// menu bar and the scroll bars; hit testing over it; the move and size drag; and giving a
// window another menu bar or redrawing it.
#include "platform/user/nonclient.h"

#include <algorithm>

#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "platform/user/message_queue.h"
#include "platform/user/metrics.h"
#include "platform/user/paint.h"
#include "platform/user/scrollbar_drawing.h"
#include "platform/user/solid_fill.h"
#include "platform/user/window.h"
#include "platform/user/window_pos.h"

namespace platform::user {
namespace {

// The caption height counts the frame's inner top line, the caption rows and the caption's
// one-pixel bottom line, so a bordered window's client area starts SM_CYCAPTION rows down.
constexpr int kCaptionBand = 18;  // caption rows above its one-pixel bottom line
constexpr int kBoxWidth = 18;     // a caption box, left of its one-pixel separator
constexpr int kCornerZone = 20;   // how far along an edge a corner sizing grip reaches

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared: a window with
// only a border has one of them and no caption.
bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

// Draws a one-pixel outline just inside the rectangle. Right and bottom are exclusive, so those
// edges fall on column r - 1 and row b - 1.
void Frame(HDC dc, int l, int t, int r, int b, COLORREF color) {
  Fill(dc, l, t, r, t + 1, color);
  Fill(dc, l, b - 1, r, b, color);
  Fill(dc, l, t, l + 1, b, color);
  Fill(dc, r - 1, t, r, b, color);
}

// A raised grey button face: white top and left, dark grey bottom and right.
void ButtonFace(HDC dc, const RECT& r) {
  Fill(dc, r.left, r.top, r.right, r.bottom, GetSysColor(COLOR_BTNFACE));
  Fill(dc, r.left, r.top, r.right - 1, r.top + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  Fill(dc, r.left, r.top, r.left + 1, r.bottom - 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  // The dark edges come last and run the full length, so the top right and bottom left corner
  // pixels belong to the shadow.
  Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, GetSysColor(COLOR_BTNSHADOW));
  Fill(dc, r.right - 1, r.top, r.right, r.bottom, GetSysColor(COLOR_BTNSHADOW));
}

// A solid black triangle, pointing up or down, centred on (cx, cy), `rows` rows high.
void Triangle(HDC dc, int cx, int cy, int rows, bool up) {
  // Each row is 2 * half + 1 pixels wide, so the tip is a single pixel. With 4 rows and cy = 10,
  // an upward triangle covers rows 8 to 11 with widths 1, 3, 5 and 7; a downward one reverses the
  // widths.
  for (int i = 0; i < rows; ++i) {
    int half = up ? i : rows - 1 - i;
    int y = cy - rows / 2 + i;
    Fill(dc, cx - half, y, cx + half + 1, y + 1, RGB(0, 0, 0));
  }
}

void DrawCaptionBox(HDC dc, const RECT& box,
                    int kind /*0 system, 1 minimise, 2 maximise, 3 restore*/, bool pressed) {
  if (kind == 0) {
    Fill(dc, box.left, box.top, box.right, box.bottom, GetSysColor(COLOR_BTNFACE));
    // The system-menu bar: a white bar with a black outline and a dark shadow.
    int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    // The bar is 13 by 3 pixels, so its outline leaves a single white row of 11 pixels.
    RECT bar{cx - 6, cy - 2, cx + 7, cy + 1};
    // The shadow is the same bar moved one pixel right and down. It is drawn first, so that the
    // bar covers all of it but the right column and the bottom row.
    Fill(dc, bar.left + 1, bar.top + 1, bar.right + 1, bar.bottom + 1,
         GetSysColor(COLOR_BTNSHADOW));
    Fill(dc, bar.left, bar.top, bar.right, bar.bottom, RGB(255, 255, 255));
    Frame(dc, bar.left, bar.top, bar.right, bar.bottom, RGB(0, 0, 0));
    if (pressed) InvertRect(dc, &box);
    return;
  }
  ButtonFace(dc, box);
  // A pressed box shifts its triangles by one pixel right and down; the system box above is
  // inverted instead.
  int cx = (box.left + box.right) / 2 - 1 + (pressed ? 1 : 0);
  int cy = (box.top + box.bottom) / 2 + (pressed ? 1 : 0);
  if (kind == 1) Triangle(dc, cx, cy, 4, false);
  if (kind == 2) Triangle(dc, cx, cy, 4, true);
  if (kind == 3) {
    // The offsets keep the two triangles apart: the upper one covers rows cy - 5 to cy - 2, the
    // lower one cy + 1 to cy + 4, with two blank rows between them.
    Triangle(dc, cx, cy - 3, 4, true);
    Triangle(dc, cx, cy + 3, 4, false);
  }
  if (pressed) {
    // Pressed: the light edge goes dark.
    Fill(dc, box.left, box.top, box.right, box.top + 1, GetSysColor(COLOR_BTNSHADOW));
    Fill(dc, box.left, box.top, box.left + 1, box.bottom, GetSysColor(COLOR_BTNSHADOW));
  }
}

// Draws everything outside the client area from the rectangles of ComputeNcLayout, skipping those
// that are empty. `pressed_hit` is the hit code of the caption box to show pressed; 0 matches no
// box.
void DrawFrameOf(HWND hwnd, int pressed_hit) {
  Window* w = LookupWindow(hwnd);
  if (!w || !IsShownOnScreen(*w)) return;
  // A minimised window has no frame to draw. The flag makes PresentAll or the paint search call
  // PaintIconic later.
  if (IsTopLevel(*w) && w->minimized) {
    w->icon_dirty = true;
    return;
  }
  const int width = Width(w->rect), height = Height(w->rect);
  NcLayout L = ComputeNcLayout(*w, width, height);
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  const bool active = w->nc_active;
  const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
  const int f = L.frame;
  if (f >= 1) Frame(dc, 0, 0, width, height, black);
  if (L.thick) {
    COLORREF band = GetSysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
    // Fills the rings between the outer and inner black lines. With f = 4, ring 0 is black, rings
    // 1 and 2 take the band colour and ring 3 is black.
    for (int i = 1; i < f - 1; ++i) Frame(dc, i, i, width - i, height - i, band);
    Frame(dc, f - 1, f - 1, width - f + 1, height - f + 1, black);
    // Notches across the border mark where the corner grips begin.
    const int z = kCornerZone;
    // Each notch lies on the first pixel past the grip, matching DefaultHitTest: columns 0 to 19
    // belong to the left corner and the notch is column 20; on the right it is column width - 21.
    Fill(dc, z, 0, z + 1, f, black);
    Fill(dc, width - z - 1, 0, width - z, f, black);
    Fill(dc, z, height - f, z + 1, height, black);
    Fill(dc, width - z - 1, height - f, width - z, height, black);
    Fill(dc, 0, z, f, z + 1, black);
    Fill(dc, 0, height - z - 1, f, height - z, black);
    Fill(dc, width - f, z, width, z + 1, black);
    Fill(dc, width - f, height - z - 1, width, height - z, black);
  } else if (L.dialog) {
    COLORREF band = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVEBORDER);
    for (int i = 1; i < f - 1; ++i) Frame(dc, i, i, width - i, height - i, band);
    Frame(dc, f - 1, f - 1, width - f + 1, height - f + 1, black);
  }
  if (!IsRectEmpty(&L.caption)) {
    const RECT& c = L.caption;
    Fill(dc, c.left, c.top, c.right, c.bottom,
         GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    // The layout leaves this line out of the caption rectangle, so it is drawn on the row just
    // below it.
    Fill(dc, c.left, c.bottom, c.right, c.bottom + 1, black);
    RECT text = c;
    if (!IsRectEmpty(&L.system_box)) {
      DrawCaptionBox(dc, L.system_box, 0, pressed_hit == HTSYSMENU);
      Fill(dc, L.system_box.right, c.top, L.system_box.right + 1, c.bottom, black);
      text.left = L.system_box.right + 1;
    }
    // The maximise box is handled before the minimise box because the latter lies further left:
    // the last one present sets where the title must end.
    if (!IsRectEmpty(&L.maximize_box)) {
      DrawCaptionBox(dc, L.maximize_box, w->maximized ? 3 : 2, pressed_hit == HTZOOM);
      Fill(dc, L.maximize_box.left - 1, c.top, L.maximize_box.left, c.bottom, black);
      text.right = L.maximize_box.left - 1;
    }
    if (!IsRectEmpty(&L.minimize_box)) {
      DrawCaptionBox(dc, L.minimize_box, 1, pressed_hit == HTREDUCE);
      Fill(dc, L.minimize_box.left - 1, c.top, L.minimize_box.left, c.bottom, black);
      text.right = L.minimize_box.left - 1;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    int len = static_cast<int>(w->title.size());
    DWORD ext = GetTextExtent(dc, w->title.c_str(), len);
    int tw = LOWORD(ext), th = HIWORD(ext);
    // Centres the title between the boxes, but never starts it left of the margin, so a long title
    // loses its end and not its beginning. With text from 19 to 161, a width of 100 starts at 40;
    // a width of 200 would start at -10 and is moved to 21.
    int tx = std::max<int>(text.left + 2, (text.left + text.right - tw) / 2);
    int ty = c.top + (c.bottom - c.top - th) / 2 + 1;
    ExtTextOut(dc, tx, ty, ETO_CLIPPED, &text, w->title.c_str(), static_cast<UINT>(len), nullptr);
  }
  if (!IsRectEmpty(&L.menu_bar)) {
    const RECT& m = L.menu_bar;
    Fill(dc, m.left, m.top, m.right, m.bottom, GetSysColor(COLOR_MENU));
    DrawMenuBarInto(dc, w->menu, m, -1);
    Fill(dc, m.left, m.bottom, m.right, m.bottom + 1, black);
  }
  const bool enabled = !(w->style & WS_DISABLED);
  if (!IsRectEmpty(&L.vscroll)) DrawScrollBar(dc, L.vscroll, true, w->vscroll, enabled);
  if (!IsRectEmpty(&L.hscroll)) DrawScrollBar(dc, L.hscroll, false, w->hscroll, enabled);
  if (!IsRectEmpty(&L.size_box))
    Fill(dc, L.size_box.left, L.size_box.top, L.size_box.right, L.size_box.bottom,
         GetSysColor(COLOR_BTNFACE));
  ReleaseDC(hwnd, dc);
}

// Right and bottom are exclusive, so an empty rectangle, which is how the layout marks an absent
// part, contains no point.
bool InRect(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

// Works inwards from the frame through caption, menu bar and scroll bars; what remains is the
// client area. Drawing and hit testing both use this result, so a change here moves both together.
// It only computes: the window's stored client rectangle is not updated.
NcLayout ComputeNcLayout(Window& w, int width, int height) {
  NcLayout L;
  const DWORD style = w.style;
  L.frame = FrameThickness(style);
  L.thick = (style & WS_THICKFRAME) != 0;
  L.dialog = HasDialogFrame(style);
  const int f = L.frame;
  int y = f;
  if (HasCaption(style)) {
    L.caption = RECT{f, f, width - f, f + kCaptionBand};
    if (style & WS_SYSMENU) L.system_box = RECT{f, f, f + kBoxWidth, f + kCaptionBand};
    int right = width - f;
    if (style & WS_MAXIMIZEBOX) {
      L.maximize_box = RECT{right - kBoxWidth, f, right, f + kCaptionBand};
      // Steps over the box and its separator. With width 200 and f = 4 the maximise box spans 178
      // to 196, column 177 is the separator, and the minimise box spans 159 to 177. Without a
      // maximise box the minimise box takes the rightmost place.
      right -= kBoxWidth + 1;
    }
    if (style & WS_MINIMIZEBOX)
      L.minimize_box = RECT{right - kBoxWidth, f, right, f + kCaptionBand};
    // The border is subtracted because f already counted the frame's inner top line, which
    // SM_CYCAPTION includes.
    y += GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
  }
  if (IsTopLevel(w) && w.menu) {
    // The height depends on the width available for the items. It includes the black line below
    // the bar, so the rectangle stops one row short while y advances by all of h.
    int h = MenuBarHeight(w.menu, width - 2 * f);
    L.menu_bar = RECT{f, y, width - f, y + h - 1};
    y += h;
  }
  RECT c{f, y, width - f, height - f};
  const bool v = (style & WS_VSCROLL) != 0, hz = (style & WS_HSCROLL) != 0;
  const int vw = GetSystemMetrics(SM_CXVSCROLL), hh = GetSystemMetrics(SM_CYHSCROLL);
  if (v) c.right -= vw;
  if (hz) c.bottom -= hh;
  // In a window too small for its bars the client area becomes empty instead of negative. The bars
  // are then placed from these clamped edges.
  c.right = std::max(c.left, c.right);
  c.bottom = std::max(c.top, c.bottom);
  // The client's bottom is already above the horizontal bar, so the two bars do not overlap and
  // the corner between them is left to the size box.
  if (v) L.vscroll = RECT{c.right, c.top, c.right + vw, c.bottom};
  if (hz) L.hscroll = RECT{c.left, c.bottom, c.right, c.bottom + hh};
  if (v && hz) L.size_box = RECT{c.right, c.bottom, c.right + vw, c.bottom + hh};
  // A frameless window's bars still show their outer lines.
  if (v && f == 0) L.vscroll.right = std::min<int>(L.vscroll.right, width);
  L.client = c;
  return L;
}

// Turns the screen point into window coordinates and tests it against the same layout that is
// drawn. The order matters: the frame is ruled out before the caption and menu tests, which
// compare only y.
LRESULT DefaultHitTest(HWND hwnd, POINT screen) {
  Window* w = LookupWindow(hwnd);
  if (!w) return HTNOWHERE;
  if (IsTopLevel(*w) && w->minimized) return HTCAPTION;
  RECT r = WindowScreenRect(*w);
  int x = screen.x - r.left, y = screen.y - r.top;
  const int width = Width(r), height = Height(r);
  if (x < 0 || y < 0 || x >= width || y >= height) return HTNOWHERE;
  NcLayout L = ComputeNcLayout(*w, width, height);
  if (InRect(L.client, x, y)) return HTCLIENT;
  const int f = L.frame;
  // Only a thick frame gives sizing codes. A corner grip reaches along both of its edges: with f =
  // 4 in a 200 by 100 window, (2, 10) and (10, 2) are both HTTOPLEFT, while (2, 50) is HTLEFT and
  // (50, 2) is HTTOP.
  if (x < f || y < f || x >= width - f || y >= height - f) {
    if (!L.thick) return HTBORDER;
    const int z = kCornerZone;
    if (x < f) return y < z ? HTTOPLEFT : y >= height - z ? HTBOTTOMLEFT : HTLEFT;
    if (x >= width - f) return y < z ? HTTOPRIGHT : y >= height - z ? HTBOTTOMRIGHT : HTRIGHT;
    if (y < f) return x < z ? HTTOPLEFT : x >= width - z ? HTTOPRIGHT : HTTOP;
    return x < z ? HTBOTTOMLEFT : x >= width - z ? HTBOTTOMRIGHT : HTBOTTOM;
  }
  // The extra row is the black line below the caption. That line and the separators lie in no box,
  // so they count as caption.
  if (!IsRectEmpty(&L.caption) && y < L.caption.bottom + 1) {
    if (InRect(L.system_box, x, y)) return HTSYSMENU;
    if (InRect(L.minimize_box, x, y)) return HTREDUCE;
    if (InRect(L.maximize_box, x, y)) return HTZOOM;
    return HTCAPTION;
  }
  if (!IsRectEmpty(&L.menu_bar) && y < L.menu_bar.bottom + 1) return HTMENU;
  if (InRect(L.vscroll, x, y)) return HTVSCROLL;
  if (InRect(L.hscroll, x, y)) return HTHSCROLL;
  if (InRect(L.size_box, x, y)) return HTSIZE;
  return HTNOWHERE;
}

void DrawNonClientArea(HWND hwnd) { DrawFrameOf(hwnd, 0); }
void DrawNonClientPressed(HWND hwnd, int hit) { DrawFrameOf(hwnd, hit); }

// Takes events directly from the host until the drag ends, so the caller is blocked meanwhile.
// Each step is computed from the original rectangle and the total offset, so a clamped step leaves
// no error in the next one.
void DragMoveOrSize(HWND hwnd, int hit, POINT start) {
  Window* w = LookupWindow(hwnd);
  if (!w || !host::HasHost()) return;
  // A negative start.x marks a drag begun from the keyboard, with no button held.
  const bool keyboard = start.x < 0;
  // The button was released before the drag could start (its release is already in the
  // queue): there is nothing to drag, and waiting for a release would follow the pointer.
  if (!keyboard && GetKeyState(VK_LBUTTON) >= 0) return;
  Window* top = TopLevelOf(*w);
  // A top-level window is first offered to the host; when the host accepts the drag, the loop
  // below does not run. Child windows go straight to the loop.
  if (top && top->handle == hwnd &&
      host::CurrentHost().BeginMoveResize(w->host_window, hit, start.x, start.y))
    return;
  const RECT original = w->rect;
  MINMAXINFO info{};
  MinMaxInfoFor(hwnd, info);
  POINT anchor = start;
  // A keyboard drag has no starting point, so later mouse moves are measured from where the
  // pointer is now.
  if (keyboard) GetCursorPos(&anchor);
  POINT offset{0, 0};
  auto apply = [&](int dx, int dy) {
    // Looked up for each step because placing and painting send messages, and their handlers may
    // destroy the window.
    Window* x = LookupWindow(hwnd);
    if (!x) return;
    RECT r = original;
    if (hit == HTCAPTION) {
      OffsetRect(&r, dx, dy);
    } else {
      // The dragged edge is clamped while the opposite one stays put. With left 100, right 300 and
      // a minimum width of 120, moving the left edge by 150 gives 250, which is held at 180.
      // std::clamp needs the minimum track size not to exceed the maximum.
      if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT)
        r.left = std::clamp(original.left + dx, original.right - info.ptMaxTrackSize.x,
                            original.right - info.ptMinTrackSize.x);
      // The size box, HTSIZE, acts as the bottom right corner: it moves this edge and the bottom
      // one.
      if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT || hit == HTSIZE)
        r.right = std::clamp(original.right + dx, original.left + info.ptMinTrackSize.x,
                             original.left + info.ptMaxTrackSize.x);
      if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT)
        r.top = std::clamp(original.top + dy, original.bottom - info.ptMaxTrackSize.y,
                           original.bottom - info.ptMinTrackSize.y);
      if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT || hit == HTSIZE)
        r.bottom = std::clamp(original.bottom + dy, original.top + info.ptMinTrackSize.y,
                              original.top + info.ptMaxTrackSize.y);
    }
    // Sizing ends the maximised state, so the caption shows the maximise box again; a move leaves
    // it alone.
    if (x->maximized && hit != HTCAPTION) x->maximized = false;
    PlaceWindow(hwnd, r, true);
    // Paints and presents at once, since control does not return to the caller's message loop
    // during the drag.
    UpdateWindow(hwnd);
    PresentAll();
  };
  for (;;) {
    host::Event e;
    PresentAll();
    if (!NextHostEvent(e, -1)) continue;
    if (!LookupWindow(hwnd)) return;
    if (e.type == host::EventType::MouseMove) {
      // The offset is the whole distance from the anchor, so a mouse move replaces any arrow key
      // steps made before it.
      offset = POINT{e.x - anchor.x, e.y - anchor.y};
      SetCursorPos(e.x, e.y);
      apply(offset.x, offset.y);
    } else if (e.type == host::EventType::ButtonUp) {
      SetCursorPos(e.x, e.y);
      // The release is consumed here and not passed to TranslateHostEvent, so the key state has to
      // be cleared by hand.
      SetKeyDown(VK_LBUTTON, false);
      break;
    } else if (e.type == host::EventType::KeyDown) {
      if (e.virtual_key == VK_ESCAPE) {
        PlaceWindow(hwnd, original, true);
        break;
      }
      if (e.virtual_key == VK_RETURN) break;
      // Arrow steps add up in `offset`: three presses of the right arrow put the edge or window 24
      // pixels from its original place, before clamping.
      const int step = 8;
      if (e.virtual_key == VK_LEFT) offset.x -= step;
      if (e.virtual_key == VK_RIGHT) offset.x += step;
      if (e.virtual_key == VK_UP) offset.y -= step;
      if (e.virtual_key == VK_DOWN) offset.y += step;
      apply(offset.x, offset.y);
    } else if (e.type == host::EventType::KeyUp || e.type == host::EventType::ButtonDown ||
               e.type == host::EventType::Char) {
      // Other key and button input is swallowed, so that no window reacts to it during the drag.
      continue;
    } else if (e.type == host::EventType::DisplayLost) {
      TranslateHostEvent(e);
      break;
    } else {
      // Remaining events get their usual handling, so the drag does not hold them back.
      TranslateHostEvent(e);
    }
  }
}

}  // namespace platform::user

using namespace platform::user;

// The menu bar is part of the frame: a new bar, or a changed one, lays the frame out again.
BOOL SetMenu(HWND hwnd, HMENU menu) {
  Window* w = LookupWindow(hwnd);
  if (!w || !IsTopLevel(*w)) return FALSE;
  // A null menu is accepted and removes the bar, while an unknown handle is refused before
  // anything changes. The previous menu is only detached, not destroyed.
  if (menu && !LookupMenu(menu)) return FALSE;
  w->menu = menu;
  InvalidateFrame(*w);
  // The rectangle is unchanged; the call is for the new layout, because the client area starts
  // lower or higher with another bar.
  PlaceWindow(hwnd, w->rect, true);
  return TRUE;
}

void DrawMenuBar(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (!w || !IsTopLevel(*w)) return;
  // The bar may have grown or shrunk by a row with its items.
  NcLayout now = ComputeNcLayout(*w, Width(w->rect), Height(w->rect));
  // The stored client top still reflects the old bar height. Only a difference needs a new
  // placement; otherwise redrawing the frame is enough.
  if (now.client.top != w->client.top) PlaceWindow(hwnd, w->rect, true);
  // Placing the window may have run handlers that destroyed it, so the handle is checked again.
  if (LookupWindow(hwnd)) DrawNonClientArea(hwnd);
}
