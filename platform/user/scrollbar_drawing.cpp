// Drawing a scroll bar: arrow boxes, a grey track and a thumb, and where the thumb is.
#include "platform/user/scrollbar_drawing.h"

#include "platform/user/solid_fill.h"

namespace platform::user {
namespace {

// Painted from the inside out: face, bevel, then the black outline. A pressed box gets only a
// shadow along its top and left.
void Box(HDC dc, const RECT& r, bool pressed) {
  Fill(dc, r.left, r.top, r.right, r.bottom, GetSysColor(COLOR_BTNFACE));
  COLORREF light = GetSysColor(pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
  Fill(dc, r.left + 1, r.top + 1, r.right - 1, r.top + 2, light);
  Fill(dc, r.left + 1, r.top + 1, r.left + 2, r.bottom - 1, light);
  if (!pressed) {
    // Drawn after the light edges, so the corners where they meet come out dark.
    COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
    Fill(dc, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1, dark);
    Fill(dc, r.right - 2, r.top + 1, r.right - 1, r.bottom - 1, dark);
  }
  COLORREF black = RGB(0, 0, 0);
  Fill(dc, r.left, r.top, r.right, r.top + 1, black);
  Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, black);
  Fill(dc, r.left, r.top, r.left + 1, r.bottom, black);
  Fill(dc, r.right - 1, r.top, r.right, r.bottom, black);
}

// An arrow in a box: dir 0 up, 1 down, 2 left, 3 right.
void Arrow(HDC dc, const RECT& r, int dir, bool enabled) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  COLORREF c = enabled ? RGB(0, 0, 0) : GetSysColor(COLOR_GRAYTEXT);
  // Four strips 1, 3, 5 and 7 pixels wide, starting at the tip and stepping back towards the base.
  for (int i = 0; i < 4; ++i) {
    switch (dir) {
      case 0:
        Fill(dc, cx - i, cy - 2 + i, cx + i + 1, cy - 1 + i, c);
        break;
      case 1:
        Fill(dc, cx - i, cy + 1 - i, cx + i + 1, cy + 2 - i, c);
        break;
      case 2:
        Fill(dc, cx - 2 + i, cy - i, cx - 1 + i, cy + i + 1, c);
        break;
      default:
        Fill(dc, cx + 1 - i, cy - i, cx + 2 - i, cy + i + 1, c);
        break;
    }
  }
}

// Cuts the stretch from `from` up to but not including `to`, measured along the bar: 16 to 32 of a
// vertical bar with top 10 spans 26 to 42.
RECT Part(const RECT& bar, bool vertical, int from, int to) {
  return vertical ? RECT{bar.left, bar.top + from, bar.right, bar.top + to}
                  : RECT{bar.left + from, bar.top, bar.left + to, bar.bottom};
}

}  // namespace

ScrollBarGeometry ScrollBarGeometryOf(const RECT& bar, bool vertical, const ScrollBar& sb,
                                      bool enabled) {
  ScrollBarGeometry g;
  g.length = vertical ? Height(bar) : Width(bar);
  g.thickness = vertical ? Width(bar) : Height(bar);
  // The thumb's travel: the length less two arrows and the thumb itself, which is as long as the
  // bar is thick.
  const int track = g.length - 3 * g.thickness;
  // A bar too short for all three boxes has no thumb either. The test of the range also keeps the
  // division below from dividing by zero.
  if (enabled && sb.max > sb.min && track >= 0) {
    // With length 200 and thickness 16 the travel is 152, so position 50 of 0 to 100 puts the
    // thumb at 16 + 76 = 92. The product is taken in 64 bits because a wide range could overflow
    // an int.
    g.thumb = g.thickness +
              static_cast<int>(static_cast<long long>(sb.pos - sb.min) * track / (sb.max - sb.min));
  }
  return g;
}

// Works from back to front, track first and thumb last. The geometry is the one TrackScrollBar
// tests the mouse against, so a change of the layout belongs in ScrollBarGeometryOf, not here.
void DrawScrollBar(HDC dc, const RECT& bar, bool vertical, const ScrollBar& sb, bool enabled) {
  ScrollBarGeometry g = ScrollBarGeometryOf(bar, vertical, sb, enabled);
  const int t = g.thickness;
  Fill(dc, bar.left, bar.top, bar.right, bar.bottom, GetSysColor(COLOR_SCROLLBAR));
  COLORREF black = RGB(0, 0, 0);
  Fill(dc, bar.left, bar.top, bar.right, bar.top + 1, black);
  Fill(dc, bar.left, bar.bottom - 1, bar.right, bar.bottom, black);
  Fill(dc, bar.left, bar.top, bar.left + 1, bar.bottom, black);
  Fill(dc, bar.right - 1, bar.top, bar.right, bar.bottom, black);
  RECT first = Part(bar, vertical, 0, t), last = Part(bar, vertical, g.length - t, g.length);
  Box(dc, first, false);
  Box(dc, last, false);
  // An empty range greys the arrows even on an enabled bar.
  Arrow(dc, first, vertical ? 0 : 2, enabled && sb.max > sb.min);
  Arrow(dc, last, vertical ? 1 : 3, enabled && sb.max > sb.min);
  if (g.thumb >= 0) Box(dc, Part(bar, vertical, g.thumb, g.thumb + t), false);
}

}  // namespace platform::user
