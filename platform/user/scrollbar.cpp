// The scroll bars of a window (WS_HSCROLL, WS_VSCROLL): their range and position, and
// tracking them with the mouse.
#include "platform/user/scrollbar.h"

#include <algorithm>
#include <cstdint>

#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"
#include "platform/user/scrollbar_drawing.h"
#include "platform/user/window.h"
#include "platform/user/window_pos.h"

namespace platform::user {
namespace {

// Points into the window's own state, so the pointer lasts no longer than the window. SB_CTL and
// SB_BOTH give null, which callers must test.
ScrollBar* BarOf(Window& w, int bar) {
  if (bar == SB_HORZ) return &w.hscroll;
  if (bar == SB_VERT) return &w.vscroll;
  return nullptr;
}

// Takes the handle, not the window, because messages sent just before may have destroyed it.
void Redraw(HWND hwnd) {
  if (Window* w = LookupWindow(hwnd); w && IsShownOnScreen(*w)) DrawNonClientArea(hwnd);
}

// Changes the style bit and the bar's flag together, then places the window at its unchanged
// rectangle so that the client area is worked out anew. Any bar but SB_HORZ counts as vertical
// here, so callers pass only the two real bars.
void SetShown(HWND hwnd, int bar, bool show) {
  Window* w = LookupWindow(hwnd);
  if (!w) return;
  DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  bool now = (w->style & bit) != 0;
  // Stopping when nothing changes also ends the recursion through WM_SIZE once a window's answers
  // settle.
  if (now == show) return;
  if (show)
    w->style |= bit;
  else
    w->style &= ~bit;
  if (ScrollBar* sb = BarOf(*w, bar)) sb->shown = show;
  InvalidateFrame(*w);
  // The client area changes, and WM_SIZE says so. A window that shows or hides its bars
  // from WM_SIZE could go on for ever if each answer undid the last: a few rounds deep,
  // the size is left for the next change.
  static int depth = 0;
  // The count is shared by all windows: four nested calls may place a window, the fifth only
  // recalculates the client area.
  if (depth >= 4) {
    RecalcClient(hwnd);
    return;
  }
  ++depth;
  PlaceWindow(hwnd, w->rect, true);
  --depth;
}

}  // namespace

// Runs its own event loop until the button is released, the display is lost or the window is gone.
// The press position picks one scroll code for the whole hold; the thumb follows the pointer, the
// other parts repeat.
void TrackScrollBar(HWND hwnd, int bar, POINT screen) {
  Window* w = LookupWindow(hwnd);
  if (!w || !host::HasHost()) return;
  const bool vertical = bar == SB_VERT;
  const UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
  NcLayout L = ComputeNcLayout(*w, Width(w->rect), Height(w->rect));
  const RECT bar_rect = vertical ? L.vscroll : L.hscroll;
  const ScrollBar* bar_state = BarOf(*w, bar);
  if (!bar_state) return;
  // A copy, since the handlers of the messages sent below may move the bar or destroy the window;
  // the drag keeps measuring against the range it started with.
  const ScrollBar sb = *bar_state;
  if (sb.max <= sb.min) return;
  ScrollBarGeometry g = ScrollBarGeometryOf(bar_rect, vertical, sb, true);
  POINT origin = WindowScreenOrigin(*w);
  auto along = [&](POINT p) {
    return vertical ? p.y - origin.y - bar_rect.top : p.x - origin.x - bar_rect.left;
  };
  const int at = along(screen);
  int code;
  // With length 200, thickness 16 and the thumb at 92: 0 to 15 is line up, 184 onwards line down,
  // 92 to 107 the thumb, 16 to 91 page up and 108 to 183 page down. Without a thumb (-1) whatever
  // lies between the arrows is page down.
  if (at < g.thickness)
    code = SB_LINEUP;
  else if (at >= g.length - g.thickness)
    code = SB_LINEDOWN;
  else if (g.thumb >= 0 && at >= g.thumb && at < g.thumb + g.thickness)
    code = SB_THUMBTRACK;
  else
    code = at < g.thumb ? SB_PAGEUP : SB_PAGEDOWN;

  // The position travels in the low word, so only its lower 16 bits reach the window.
  auto send = [&](int c, int pos) {
    SendMessage(hwnd, message, static_cast<WPARAM>(c), MAKELONG(static_cast<WORD>(pos), 0));
  };
  if (code == SB_THUMBTRACK) {
    // Where inside the thumb it was taken; subtracting this keeps the thumb from jumping to the
    // pointer.
    const int grab = at - g.thumb;
    const int track = g.length - 3 * g.thickness;
    int pos = sb.pos;
    for (;;) {
      PresentAll();
      host::Event e;
      if (!NextHostEvent(e, -1)) continue;
      if (!LookupWindow(hwnd)) return;
      if (e.type == host::EventType::MouseMove || e.type == host::EventType::ButtonUp) {
        SetCursorPos(e.x, e.y);
        // The reverse of ScrollBarGeometryOf, with the pointer held to the track. For a range of 0
        // to 100, a track of 152 and a grab of 4, a pointer 134 along the bar gives offset 114 and
        // position 75.
        int offset = std::clamp(along(POINT{e.x, e.y}) - grab - g.thickness, 0, std::max(0, track));
        int p = track > 0
                    ? sb.min + static_cast<int>(
                                   static_cast<long long>(offset) * (sb.max - sb.min) / track + 0)
                    : sb.min;
        if (e.type == host::EventType::ButtonUp) {
          // The release is consumed here and not passed to TranslateHostEvent, so the key state
          // has to be cleared by hand.
          SetKeyDown(VK_LBUTTON, false);
          send(SB_THUMBPOSITION, p);
          break;
        }
        // Moves that map to the same position send nothing.
        if (p != pos) {
          pos = p;
          send(SB_THUMBTRACK, p);
          UpdateWindow(hwnd);
        }
      } else if (e.type == host::EventType::DisplayLost) {
        TranslateHostEvent(e);
        break;
      } else if (e.type != host::EventType::KeyDown && e.type != host::EventType::KeyUp &&
                 e.type != host::EventType::Char && e.type != host::EventType::ButtonDown) {
        // Keys, characters and further presses are dropped during the drag; other events get their
        // ordinary handling.
        TranslateHostEvent(e);
      }
    }
  } else {
    // The arrows and the track repeat while the button is held: first after a pause.
    send(code, 0);
    UpdateWindow(hwnd);
    int wait = 400;
    for (;;) {
      PresentAll();
      host::Event e;
      // No event within the wait means the button is still held, so the code is sent again, sooner
      // after the first time. An event that does not end the loop starts the wait afresh, and the
      // pointer may leave the arrow without stopping the repeat.
      if (!NextHostEvent(e, wait)) {
        if (!LookupWindow(hwnd)) return;
        send(code, 0);
        UpdateWindow(hwnd);
        wait = 100;
        continue;
      }
      if (!LookupWindow(hwnd)) return;
      if (e.type == host::EventType::ButtonUp) {
        SetCursorPos(e.x, e.y);
        SetKeyDown(VK_LBUTTON, false);
        break;
      }
      if (e.type == host::EventType::DisplayLost) {
        TranslateHostEvent(e);
        break;
      }
      if (e.type == host::EventType::MouseMove) SetCursorPos(e.x, e.y);
      // The desktop's requests and the signals are not the held button's: they go on.
      if (e.type == host::EventType::Terminate || e.type == host::EventType::SessionEnd)
        TranslateHostEvent(e);
    }
  }
  // The last message may have destroyed the window.
  if (LookupWindow(hwnd)) send(SB_ENDSCROLL, 0);
}

}  // namespace platform::user

using namespace platform::user;

namespace {
// A scroll-bar control keeps its own range and position; SB_CTL calls ask it through
// these messages (the numbers the control answers).
constexpr UINT kSetPos = WM_USER + 0x70;
constexpr UINT kGetPos = WM_USER + 0x71;
constexpr UINT kSetRange = WM_USER + 0x72;
constexpr UINT kGetRange = WM_USER + 0x73;
}  // namespace

// Returns the previous position. The new one is clamped, so 130 in a range of 0 to 100 is stored
// as 100; an empty range pins it to the minimum.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  Window* w = LookupWindow(hwnd);
  if (!w) return 0;
  // The control's answer is read as a signed 16-bit number: 0xFFFF comes back as -1.
  if (bar == SB_CTL)
    return static_cast<int>(static_cast<std::int16_t>(
        SendMessage(hwnd, kSetPos, static_cast<WPARAM>(static_cast<WORD>(pos)), redraw)));
  ScrollBar* sb = BarOf(*w, bar);
  if (!sb) return 0;
  int old = sb->pos;
  sb->pos = sb->max > sb->min ? std::clamp(pos, sb->min, sb->max) : sb->min;
  if (redraw && old != sb->pos) Redraw(hwnd);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  Window* w = LookupWindow(hwnd);
  if (!w) return 0;
  if (bar == SB_CTL)
    return static_cast<int>(static_cast<std::int16_t>(SendMessage(hwnd, kGetPos, 0, 0)));
  ScrollBar* sb = BarOf(*w, bar);
  return sb ? sb->pos : 0;
}

void SetScrollRange(HWND hwnd, int bar, int min_pos, int max_pos, BOOL redraw) {
  Window* w = LookupWindow(hwnd);
  if (!w) return;
  if (bar == SB_CTL) {
    // Here the redraw flag goes in the first parameter, unlike kSetPos, because the two limits
    // fill the second.
    SendMessage(hwnd, kSetRange, redraw,
                MAKELONG(static_cast<WORD>(min_pos), static_cast<WORD>(max_pos)));
    return;
  }
  if (bar == SB_BOTH) {
    SetScrollRange(hwnd, SB_HORZ, min_pos, max_pos, redraw);
    SetScrollRange(hwnd, SB_VERT, min_pos, max_pos, redraw);
    return;
  }
  ScrollBar* sb = BarOf(*w, bar);
  if (!sb) return;
  // Must come before the clamp below, which needs its limits in order.
  if (max_pos < min_pos) std::swap(min_pos, max_pos);
  sb->min = min_pos;
  sb->max = max_pos;
  sb->pos = std::clamp(sb->pos, min_pos, max_pos);
  // A range of 0 to 0 takes the bar away; any other range shows it.
  SetShown(hwnd, bar, !(min_pos == 0 && max_pos == 0));
  // SetShown may already have run the window's handlers, so `w` and `sb` are not used after it.
  if (redraw) Redraw(hwnd);
}

// Either output may be null. An unknown window or bar yields 0 and 0.
void GetScrollRange(HWND hwnd, int bar, int* min_pos, int* max_pos) {
  Window* w = LookupWindow(hwnd);
  if (w && bar == SB_CTL) {
    const DWORD range = static_cast<DWORD>(SendMessage(hwnd, kGetRange, 0, 0));
    if (min_pos) *min_pos = static_cast<std::int16_t>(LOWORD(range));
    if (max_pos) *max_pos = static_cast<std::int16_t>(HIWORD(range));
    return;
  }
  ScrollBar* sb = w ? BarOf(*w, bar) : nullptr;
  if (min_pos) *min_pos = sb ? sb->min : 0;
  if (max_pos) *max_pos = sb ? sb->max : 0;
}

// Leaves range and position alone; SB_CTL has no effect.
void ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (bar == SB_BOTH) {
    ShowScrollBar(hwnd, SB_HORZ, show);
    ShowScrollBar(hwnd, SB_VERT, show);
    return;
  }
  if (bar == SB_HORZ || bar == SB_VERT) SetShown(hwnd, bar, show != FALSE);
}
