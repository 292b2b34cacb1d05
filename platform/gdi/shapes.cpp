// Lines, rectangles, ellipses, rectangle fills and frames, focus rectangles and flood
// fills. Every shape becomes horizontal spans in surface pixels, clipped once, painted
// through the raster engine with the context's mix mode.
//
// Rules kept here:
//   - a line leaves out its last point, so joined segments paint each vertex once;
//   - rectangles and ellipses exclude their right and bottom edges;
//   - the outline (pen) and the inside (brush) never overlap, so exclusive-or shapes drawn
//     twice vanish;
//   - pens wider than one pixel draw inside the shape's frame (rectangles and ellipses),
//     and along lines as a round tip swept over the line;
//   - with the null pen the inside of a rectangle or ellipse is one pixel narrower and
//     lower, as the platform has it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/raster.h"

namespace platform::gdi {
namespace {

struct Span {
  int x0, x1;  // [x0, x1)
};

// Spans of one shape part, row by row, merged so that no pixel is painted twice.
class SpanSet {
 public:
  void Add(int y, int x0, int x1) {
    if (x1 > x0) rows_[y].push_back(Span{x0, x1});
  }
  template <class F>
  void ForEach(F f) {
    for (auto& [y, spans] : rows_) {
      std::sort(spans.begin(), spans.end(),
                [](const Span& a, const Span& b) { return a.x0 < b.x0; });
      int cur0 = spans[0].x0, cur1 = spans[0].x1;
      for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].x0 <= cur1) {
          cur1 = std::max(cur1, spans[i].x1);
        } else {
          f(y, cur0, cur1);
          cur0 = spans[i].x0;
          cur1 = spans[i].x1;
        }
      }
      f(y, cur0, cur1);
    }
  }
  bool Empty() const { return rows_.empty(); }

 private:
  std::map<int, std::vector<Span>> rows_;
};

Pattern SolidPattern(std::uint32_t v) {
  Pattern p;
  for (auto& row : p.pixels) {
    for (auto& px : row) px = v;
  }
  return p;
}

// Paints spans of one context: pen and brush patterns in its surface's format, on the
// parts of the surface the context may draw on.
class Painter {
 public:
  Painter(DeviceContext& dc, Surface& s)
      : dc_(dc), s_(s), visible_(VisibleRegion(dc)), clip_(visible_.Bounds()) {}

  // The bounds of what may be painted: shapes are worked out within it only.
  const PixelRect& Clip() const { return clip_; }
  Surface& surface() { return s_; }

  void Paint(int y, int x0, int x1, const Pattern& pattern, std::uint8_t rop) {
    if (y < clip_.top || y >= clip_.bottom) return;
    PaintRect(PixelRect{x0, y, x1, y + 1}, pattern, rop);
  }
  void PaintRect(const PixelRect& r, const Pattern& pattern, std::uint8_t rop) {
    const raster::PlacedPattern placed{
        &pattern, POINT{dc_.origin.x + dc_.attr.brush_org.x, dc_.origin.y + dc_.attr.brush_org.y}};
    visible_.ForEachIn(r, [&](const PixelRect& piece) { raster::Fill(s_, piece, placed, rop); });
  }
  void PaintSet(SpanSet& set, const Pattern& pattern, std::uint8_t rop) {
    set.ForEach([&](int y, int x0, int x1) { Paint(y, x0, x1, pattern, rop); });
  }

 private:
  DeviceContext& dc_;
  Surface& s_;
  const Region& visible_;
  PixelRect clip_;
};

struct PenInfo {
  bool null = true;
  UINT style = PS_SOLID;
  int width = 1;  // device pixels
  Pattern pattern;
};

PenInfo PenOf(DeviceContext& dc, PixelFormat format) {
  PenInfo info;
  const PenObject* pen = LookupObject<PenObject>(dc.attr.pen);
  if (!pen || pen->style == PS_NULL) return info;
  info.null = false;
  info.style = pen->style;
  info.width = pen->width <= 1 ? 1 : std::max(1, std::abs(ScaleLengthX(dc, pen->width)));
  if (info.width > 1) info.style = PS_SOLID;  // styles apply to thin pens only
  info.pattern = SolidPattern(ColorToPixel(dc, pen->color, format));
  return info;
}

std::uint8_t MixCode(const DeviceContext& dc) { return raster::Rop2ToRop3(dc.attr.rop2); }

// On/off run lengths of the styled thin pens.
const std::vector<int>& StyleRuns(UINT style) {
  static const std::vector<int> dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6},
      dashdotdot{9, 3, 3, 3, 3, 3}, solid{};
  switch (style) {
    case PS_DASH:
      return dash;
    case PS_DOT:
      return dot;
    case PS_DASHDOT:
      return dashdot;
    case PS_DASHDOTDOT:
      return dashdotdot;
    default:
      return solid;
  }
}

// The pixels of the line from (x0, y0) towards (x1, y1), the last one left out. Along the
// major axis each step advances one pixel; the minor coordinate is the line's, rounded to
// the nearest pixel. Where the line passes exactly between two pixels the one lit is the
// one whose diamond holds that point, diamonds holding their lower and left corners: the
// upper pixel for a flat line, the right one for a steep line. The rule does not depend
// on the direction, so a line covers the same pixels whichever way it is drawn.
template <class Plot>
void ForEachLinePixel(int x0, int y0, int x1, int y1, const PixelRect& window, Plot plot) {
  std::int64_t dx = static_cast<std::int64_t>(x1) - x0, dy = static_cast<std::int64_t>(y1) - y0;
  std::int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  // Only the steps whose major coordinate lies in the window are walked.
  auto steps = [](std::int64_t from, int dir, std::int64_t lo, std::int64_t hi, std::int64_t n,
                  std::int64_t& k0, std::int64_t& k1) {
    if (dir > 0) {
      k0 = lo - from;
      k1 = hi - from;
    } else {
      k0 = from - hi + 1;
      k1 = from - lo + 1;
    }
    k0 = std::max<std::int64_t>(k0, 0);
    k1 = std::min<std::int64_t>(k1, n);
  };
  std::int64_t k0 = 0, k1 = 0;
  if (ax >= ay) {
    steps(x0, sx, window.left, window.right, ax, k0, k1);
    for (std::int64_t k = k0; k < k1; ++k) {
      std::int64_t num = k * ay, q = num / ax, frac = num % ax;
      if (2 * frac > ax || (2 * frac == ax && frac != 0 && sy < 0)) ++q;
      plot(static_cast<int>(x0 + sx * k), static_cast<int>(y0 + sy * q));
    }
  } else {
    steps(y0, sy, window.top, window.bottom, ay, k0, k1);
    for (std::int64_t k = k0; k < k1; ++k) {
      std::int64_t num = k * ax, q = num / ay, frac = num % ay;
      if (2 * frac > ay || (2 * frac == ay && frac != 0 && sx > 0)) ++q;
      plot(static_cast<int>(x0 + sx * q), static_cast<int>(y0 + sy * k));
    }
  }
}

// The clip grown by `margin` pixels: the part of a line that can reach the clip when
// drawn with a tip that wide.
PixelRect Grown(const PixelRect& r, int margin) {
  return PixelRect{r.left - margin, r.top - margin, r.right + margin, r.bottom + margin};
}

// Row half-extents of a round pen tip `width` pixels across, centred on a pixel (odd
// widths) or on the corner above-left of it (even widths): for each row offset dy, the
// tip covers columns [dx0, dx1).
struct TipRow {
  int dy, dx0, dx1;
};
std::vector<TipRow> RoundTip(int width) {
  std::vector<TipRow> rows;
  double r = width / 2.0;
  double c = (width % 2) ? 0.5 : 0.0;  // centre within the pixel grid
  int lo = -(width / 2), hi = lo + width;
  for (int dy = lo; dy < hi; ++dy) {
    double py = dy + 0.5 - c;
    double h = r * r - py * py;
    if (h < 0) {
      rows.push_back(TipRow{dy, 0, 0});  // every row is listed, empty or not
      continue;
    }
    double half = std::sqrt(h);
    int dx0 = static_cast<int>(std::ceil(c - half - 0.5));
    int dx1 = static_cast<int>(std::floor(c + half - 0.5)) + 1;
    rows.push_back(TipRow{dy, dx0, dx1});
  }
  return rows;
}

// Keeps the styled pen's place across the segments of one call: the pixels drawn so far.
struct StyleState {
  std::int64_t consumed = 0;
};

// Whether pixel number `pos` of a styled line is in an "on" run.
bool StyleOn(const std::vector<int>& runs, std::int64_t pos) {
  int period = 0;
  for (int r : runs) period += r;
  int at = static_cast<int>(pos % period);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (at < runs[i]) return i % 2 == 0;
    at -= runs[i];
  }
  return true;
}

// Adds to `set` the pixels a round tip `width` across covers when swept from a to b, ends
// included, over the rows of `clip`. The swept shape is convex, so each row is one span.
void SweepTip(POINT a, POINT b, int width, const PixelRect& clip, SpanSet& set) {
  if (clip.Empty()) return;
  const auto tip = RoundTip(width);
  std::vector<Span> rows(static_cast<std::size_t>(clip.Height()), Span{0, 0});
  std::vector<bool> used(rows.size(), false);
  const int first_dy = tip.empty() ? 0 : tip.front().dy;
  auto stamp = [&](int x, int y) {
    // Only the tip's rows that fall on the clip's rows.
    int from = std::max(0, clip.top - y - first_dy);
    int to = std::min(static_cast<int>(tip.size()), clip.bottom - y - first_dy);
    for (int r = from; r < to; ++r) {
      const TipRow& t = tip[static_cast<std::size_t>(r)];
      if (t.dx1 <= t.dx0) continue;
      int yy = y + t.dy;
      std::size_t i = static_cast<std::size_t>(yy - clip.top);
      if (!used[i]) {
        rows[i] = Span{x + t.dx0, x + t.dx1};
        used[i] = true;
      } else {
        rows[i].x0 = std::min(rows[i].x0, x + t.dx0);
        rows[i].x1 = std::max(rows[i].x1, x + t.dx1);
      }
    }
  };
  ForEachLinePixel(a.x, a.y, b.x, b.y, Grown(clip, width), stamp);
  stamp(b.x, b.y);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (used[i]) set.Add(clip.top + static_cast<int>(i), rows[i].x0, rows[i].x1);
  }
}

// Draws one segment in surface pixels; `style` moves on by the segment's length.
void DrawSegment(DeviceContext& dc, Painter& painter, const PenInfo& pen, POINT a, POINT b,
                 StyleState& style) {
  std::uint8_t rop = MixCode(dc);
  if (pen.width > 1) {
    // A wide line is a round tip swept from one end to the other, ends included.
    SpanSet set;
    SweepTip(a, b, pen.width, painter.Clip(), set);
    painter.PaintSet(set, pen.pattern, rop);
    return;
  }
  const auto& runs = StyleRuns(pen.style);
  if (runs.empty()) {
    ForEachLinePixel(a.x, a.y, b.x, b.y, painter.Clip(),
                     [&](int x, int y) { painter.Paint(y, x, x + 1, pen.pattern, rop); });
    return;
  }
  Pattern gap;
  bool opaque = dc.attr.bk_mode == OPAQUE;
  if (opaque) gap = SolidPattern(ColorToPixel(dc, dc.attr.bk_color, painter.surface().Format()));
  const std::int64_t dx = std::llabs(std::int64_t{b.x} - a.x),
                     dy = std::llabs(std::int64_t{b.y} - a.y);
  const bool x_major = dx >= dy;
  ForEachLinePixel(a.x, a.y, b.x, b.y, painter.Clip(), [&](int x, int y) {
    // The pixel's step along the line, from the major coordinate.
    std::int64_t k =
        x_major ? std::llabs(std::int64_t{x} - a.x) : std::llabs(std::int64_t{y} - a.y);
    if (StyleOn(runs, style.consumed + k)) {
      painter.Paint(y, x, x + 1, pen.pattern, rop);
    } else if (opaque) {
      painter.Paint(y, x, x + 1, gap, rop);
    }
  });
  style.consumed += std::max(dx, dy);
}

// Rows [top, top + size) of a shape: spans in surface pixels (x1 <= x0: none). Shapes are
// only ever computed over the rows that can reach the clip, so a huge shape costs no more
// than the visible part.
struct RowWindow {
  int top = 0;
  std::vector<Span> spans;
  RowWindow(int t, int size)
      : top(t), spans(static_cast<std::size_t>(std::max(size, 0)), Span{0, 0}) {}
  int Bottom() const { return top + static_cast<int>(spans.size()); }
  Span& At(int y) { return spans[static_cast<std::size_t>(y - top)]; }
  const Span& At(int y) const { return spans[static_cast<std::size_t>(y - top)]; }
};

// The ellipse inscribed in [l, r) x [t, b), over the rows of `window`.
void EllipseRows(int l, int t, int r, int b, RowWindow& window) {
  for (auto& span : window.spans) span = Span{0, 0};
  std::int64_t w = static_cast<std::int64_t>(r) - l, h = static_cast<std::int64_t>(b) - t;
  if (w <= 0 || h <= 0) return;
  // Semi-axes reach a little past the centres of the outermost pixels, so the shape
  // touches all four sides of the box and small ellipses still look round.
  double ax = (w - 1) / 2.0 + 0.3, ay = (h - 1) / 2.0 + 0.3;
  double cx = l + (w - 1) / 2.0, cy = t + (h - 1) / 2.0;
  for (int y = std::max(t, window.top); y < std::min(b, window.Bottom()); ++y) {
    double dy = (y - cy) / ay;
    double f = 1.0 - dy * dy;
    if (f < 0) continue;
    double half = ax * std::sqrt(f);
    int x0 = static_cast<int>(std::ceil(cx - half - 1e-9));
    int x1 = static_cast<int>(std::floor(cx + half + 1e-9)) + 1;
    window.At(y) = Span{std::max(x0, l), std::min(x1, r)};
  }
}

// The rectangle [l, r) x [t, b) with corners that are quarters of a `cw` by `ch` ellipse.
void RoundRectRows(int l, int t, int r, int b, int cw, int ch, RowWindow& window) {
  for (auto& span : window.spans) span = Span{0, 0};
  int w = r - l, h = b - t;
  if (w <= 0 || h <= 0) return;
  cw = std::min(std::max(cw, 0), w);
  ch = std::min(std::max(ch, 0), h);
  RowWindow corner(0, ch);
  if (cw >= 2 && ch >= 2) EllipseRows(0, 0, cw, ch, corner);
  const int half = (cw >= 2 && ch >= 2) ? ch / 2 : 0;
  for (int y = std::max(t, window.top); y < std::min(b, window.Bottom()); ++y) {
    // Row i of the corner ellipse gives the inset of row i from the top and from the bottom.
    int i = std::min(y - t, b - 1 - y);
    int inset = 0;
    if (i < half) {
      const Span& c = corner.At(i);
      inset = c.x1 > c.x0 ? c.x0 : cw / 2;
    }
    window.At(y) = Span{l + inset, r - inset};
  }
}

// For each row of a convex shape, its pixels that have all four neighbours inside. The
// window's first and last rows have no neighbours in it; callers make the window reach a
// row beyond what they paint.
RowWindow InnerRows(const RowWindow& rows) {
  RowWindow inner(rows.top, static_cast<int>(rows.spans.size()));
  for (std::size_t i = 1; i + 1 < rows.spans.size(); ++i) {
    const Span& a = rows.spans[i - 1];
    const Span& m = rows.spans[i];
    const Span& c = rows.spans[i + 1];
    int x0 = std::max({a.x0, c.x0, m.x0 + 1});
    int x1 = std::min({a.x1, c.x1, m.x1 - 1});
    if (x1 > x0) inner.spans[i] = Span{x0, x1};
  }
  return inner;
}

// Draws a closed convex shape given by its outer rows and the rows left for the brush.
void DrawConvex(DeviceContext& dc, Painter& painter, const RowWindow& outer, const RowWindow& inner,
                bool has_pen, const PenInfo& pen, const Pattern& brush) {
  std::uint8_t rop = MixCode(dc);
  for (int y = outer.top; y < outer.Bottom(); ++y) {
    const Span& o = outer.At(y);
    const Span& in = inner.At(y);
    if (o.x1 <= o.x0) continue;
    if (in.x1 > in.x0) {
      if (has_pen) {
        painter.Paint(y, o.x0, in.x0, pen.pattern, rop);
        painter.Paint(y, in.x1, o.x1, pen.pattern, rop);
      }
      if (!brush.null) painter.Paint(y, in.x0, in.x1, brush, rop);
    } else if (has_pen) {
      painter.Paint(y, o.x0, o.x1, pen.pattern, rop);
    }
  }
}

struct Target {
  DeviceContext* dc = nullptr;
  Surface* surface = nullptr;
};
Target TargetOf(HDC handle) {
  Target t;
  t.dc = LookupDC(handle);
  if (t.dc) t.surface = SurfaceOf(*t.dc);
  return t;
}

enum class ShapeKind { Rectangle, Ellipse, RoundRect };

// The rows of a shape of `kind` in [l, r) x [t, b); `corner` is the rounded rectangle's
// corner ellipse for the outer box `outer_width` wide (insets shrink it alike).
void ShapeRows(ShapeKind kind, int l, int t, int r, int b, int cw, int ch, int outer_width,
               RowWindow& window) {
  switch (kind) {
    case ShapeKind::Rectangle:
      for (int y = window.top; y < window.Bottom(); ++y) {
        window.At(y) = (y >= t && y < b && r > l) ? Span{l, r} : Span{0, 0};
      }
      break;
    case ShapeKind::Ellipse:
      EllipseRows(l, t, r, b, window);
      break;
    case ShapeKind::RoundRect: {
      int inset = outer_width - (r - l);  // both sides: twice the pen inset
      RoundRectRows(l, t, r, b, cw - inset, ch - inset, window);
      break;
    }
  }
}

BOOL DrawShape(HDC handle, int left, int top, int right, int bottom, ShapeKind kind, int cw = 0,
               int ch = 0) {
  Target t = TargetOf(handle);
  if (!t.dc) return FALSE;
  if (!t.surface) return TRUE;
  DeviceContext& dc = *t.dc;
  PixelRect box = LogicalRectToSurface(dc, left, top, right, bottom);
  if (box.Empty()) return TRUE;
  Painter painter(dc, *t.surface);
  const PixelRect& clip = painter.Clip();
  if (clip.Empty()) return TRUE;
  PenInfo pen = PenOf(dc, t.surface->Format());
  Pattern brush = BrushPattern(dc, dc.attr.brush, t.surface->Format());
  // The rows worth computing: those of the box that reach the clip, and one more each way
  // so that the inner rows have their neighbours.
  const int y0 = std::max(box.top, clip.top - 1), y1 = std::min(box.bottom, clip.bottom + 1);
  if (y1 <= y0) return TRUE;

  if (pen.null) {
    // Without a pen only the inside is painted, one pixel narrower and lower.
    PixelRect r{box.left, box.top, box.right - 1, box.bottom - 1};
    if (r.Empty() || brush.null) return TRUE;
    RowWindow rows(y0, y1 - y0);
    ShapeRows(kind, r.left, r.top, r.right, r.bottom, cw, ch, r.Width(), rows);
    DrawConvex(dc, painter, rows, rows, false, pen, brush);
    return TRUE;
  }

  const int w = pen.width;
  RowWindow outer(y0, y1 - y0);
  ShapeRows(kind, box.left, box.top, box.right, box.bottom, cw, ch, box.Width(), outer);
  RowWindow inner(y0, y1 - y0);
  if (kind == ShapeKind::Rectangle) {
    for (int y = y0; y < y1; ++y) {
      if (y >= box.top + w && y < box.bottom - w && box.right - w > box.left + w) {
        inner.At(y) = Span{box.left + w, box.right - w};
      }
    }
  } else if (w == 1) {
    inner = InnerRows(outer);
  } else {
    // The inner edge is the edge of the shape inset by the pen's width less one.
    const int d = w - 1;
    RowWindow in_rows(y0, y1 - y0);
    ShapeRows(kind, box.left + d, box.top + d, box.right - d, box.bottom - d, cw, ch, box.Width(),
              in_rows);
    inner = InnerRows(in_rows);
  }
  if (kind == ShapeKind::Rectangle && w == 1 && !StyleRuns(pen.style).empty()) {
    // A styled frame: the inside first, then the four edges as one styled outline.
    DrawConvex(dc, painter, inner, inner, false, pen, brush);
    StyleState style;
    POINT corners[5] = {{box.left, box.top},
                        {box.right - 1, box.top},
                        {box.right - 1, box.bottom - 1},
                        {box.left, box.bottom - 1},
                        {box.left, box.top}};
    for (int i = 0; i < 4; ++i) DrawSegment(dc, painter, pen, corners[i], corners[i + 1], style);
    return TRUE;
  }
  DrawConvex(dc, painter, outer, inner, true, pen, brush);
  return TRUE;
}

Pattern FocusPattern(PixelFormat format) {
  // Every other pixel: a checkerboard of "no change" and "invert all bits".
  std::uint32_t all = format == PixelFormat::Rgb32 ? 0x00FFFFFFu : 0xFFu;
  Pattern p;
  p.solid = false;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) p.pixels[y][x] = ((x + y) % 2 == 0) ? all : 0;
  }
  return p;
}

}  // namespace
}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

namespace {
DWORD PackPoint(POINT p) {
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}
}  // namespace

DWORD MoveTo(HDC handle, int x, int y) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return 0;
  POINT old = dc->attr.position;
  dc->attr.position = POINT{x, y};
  return PackPoint(old);
}

DWORD GetCurrentPosition(HDC handle) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return 0;
  return PackPoint(dc->attr.position);
}

BOOL Polyline(HDC handle, const POINT* points, int count) {
  Target t = TargetOf(handle);
  if (!t.dc || !points || count < 2) return FALSE;
  if (!t.surface) return TRUE;
  PenInfo pen = PenOf(*t.dc, t.surface->Format());
  if (pen.null) return TRUE;
  Painter painter(*t.dc, *t.surface);
  StyleState style;
  if (pen.width > 1) {
    // The whole wide polyline is one set of spans, so joins are painted once.
    SpanSet set;
    for (int i = 0; i + 1 < count; ++i) {
      SweepTip(LogicalToSurface(*t.dc, points[i]), LogicalToSurface(*t.dc, points[i + 1]),
               pen.width, painter.Clip(), set);
    }
    painter.PaintSet(set, pen.pattern, raster::Rop2ToRop3(t.dc->attr.rop2));
    return TRUE;
  }
  for (int i = 0; i + 1 < count; ++i) {
    DrawSegment(*t.dc, painter, pen, LogicalToSurface(*t.dc, points[i]),
                LogicalToSurface(*t.dc, points[i + 1]), style);
  }
  return TRUE;
}

BOOL LineTo(HDC handle, int x, int y) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return FALSE;
  POINT pts[2] = {dc->attr.position, POINT{x, y}};
  dc->attr.position = POINT{x, y};
  return Polyline(handle, pts, 2);
}

BOOL Polygon(HDC handle, const POINT* points, int count) {
  Target t = TargetOf(handle);
  if (!t.dc || !points || count < 2) return FALSE;
  if (!t.surface) return TRUE;
  std::vector<POINT> v(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    v[static_cast<std::size_t>(i)] = LogicalToSurface(*t.dc, points[i]);
  // The inside by the alternate rule: pixels inside an odd number of times, found row by
  // row from the edges crossing the row. Vertices name pixel centres, as the outline's do.
  Pattern brush = BrushPattern(*t.dc, t.dc->attr.brush, t.surface->Format());
  if (!brush.null) {
    int top = v[0].y, bottom = v[0].y;
    for (const POINT& p : v) {
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
    Painter painter(*t.dc, *t.surface);
    const PixelRect& clip = painter.Clip();
    top = std::max(top, clip.top);
    bottom = std::min(bottom, clip.bottom);
    std::vector<double> xs;
    for (int y = top; y < bottom; ++y) {
      double cy = y;
      xs.clear();
      for (std::size_t i = 0; i < v.size(); ++i) {
        const POINT& a = v[i];
        const POINT& b = v[(i + 1) % v.size()];
        if ((a.y <= cy) == (b.y <= cy)) continue;
        xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
      }
      std::sort(xs.begin(), xs.end());
      for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
        int x0 = static_cast<int>(std::ceil(xs[i]));
        int x1 = static_cast<int>(std::ceil(xs[i + 1]));
        painter.Paint(y, x0, x1, brush, raster::Rop2ToRop3(t.dc->attr.rop2));
      }
    }
  }
  std::vector<POINT> closed(points, points + count);
  closed.push_back(points[0]);
  return Polyline(handle, closed.data(), static_cast<int>(closed.size()));
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  return DrawShape(dc, left, top, right, bottom, ShapeKind::Rectangle);
}

BOOL RoundRect(HDC handle, int left, int top, int right, int bottom, int ew, int eh) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return FALSE;
  int cw = std::abs(ScaleLengthX(*dc, ew)), ch = std::abs(ScaleLengthY(*dc, eh));
  return DrawShape(handle, left, top, right, bottom, ShapeKind::RoundRect, cw, ch);
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  return DrawShape(dc, left, top, right, bottom, ShapeKind::Ellipse);
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
  Target t = TargetOf(handle);
  if (!t.dc || !rect) return FALSE;
  if (!LookupObject<BrushObject>(brush)) return FALSE;
  if (!t.surface) return TRUE;
  Pattern p = BrushPattern(*t.dc, brush, t.surface->Format());
  if (p.null) return TRUE;
  PixelRect r = LogicalRectToSurface(*t.dc, rect->left, rect->top, rect->right, rect->bottom);
  if (rect->right <= rect->left || rect->bottom <= rect->top) return TRUE;
  Painter(*t.dc, *t.surface).PaintRect(r, p, 0xF0);
  return TRUE;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brush) {
  Target t = TargetOf(handle);
  if (!t.dc || !rect) return FALSE;
  if (!LookupObject<BrushObject>(brush)) return FALSE;
  if (!t.surface) return TRUE;
  if (rect->right <= rect->left || rect->bottom <= rect->top) return TRUE;
  Pattern p = BrushPattern(*t.dc, brush, t.surface->Format());
  if (p.null) return TRUE;
  PixelRect r = LogicalRectToSurface(*t.dc, rect->left, rect->top, rect->right, rect->bottom);
  Painter painter(*t.dc, *t.surface);
  painter.PaintRect(PixelRect{r.left, r.top, r.right, r.top + 1}, p, 0xF0);
  if (r.Height() > 1)
    painter.PaintRect(PixelRect{r.left, r.bottom - 1, r.right, r.bottom}, p, 0xF0);
  if (r.Height() > 2) {
    painter.PaintRect(PixelRect{r.left, r.top + 1, r.left + 1, r.bottom - 1}, p, 0xF0);
    if (r.Width() > 1)
      painter.PaintRect(PixelRect{r.right - 1, r.top + 1, r.right, r.bottom - 1}, p, 0xF0);
  }
  return TRUE;
}

void InvertRect(HDC handle, const RECT* rect) {
  Target t = TargetOf(handle);
  if (!t.dc || !t.surface || !rect) return;
  PixelRect r = LogicalRectToSurface(*t.dc, rect->left, rect->top, rect->right, rect->bottom);
  Pattern none;
  Painter(*t.dc, *t.surface).PaintRect(r, none, 0x55);
}

void DrawFocusRect(HDC handle, const RECT* rect) {
  Target t = TargetOf(handle);
  if (!t.dc || !t.surface || !rect) return;
  PixelRect r = LogicalRectToSurface(*t.dc, rect->left, rect->top, rect->right, rect->bottom);
  if (r.Empty()) return;
  Pattern p = FocusPattern(t.surface->Format());
  Painter painter(*t.dc, *t.surface);
  // Each pixel of the frame once, so a second call restores what was there.
  painter.PaintRect(PixelRect{r.left, r.top, r.right, r.top + 1}, p, 0x5A);
  if (r.Height() > 1)
    painter.PaintRect(PixelRect{r.left, r.bottom - 1, r.right, r.bottom}, p, 0x5A);
  if (r.Height() > 2) {
    painter.PaintRect(PixelRect{r.left, r.top + 1, r.left + 1, r.bottom - 1}, p, 0x5A);
    if (r.Width() > 1)
      painter.PaintRect(PixelRect{r.right - 1, r.top + 1, r.right, r.bottom - 1}, p, 0x5A);
  }
}

BOOL ExtFloodFill(HDC handle, int x, int y, COLORREF color, UINT type) {
  Target t = TargetOf(handle);
  if (!t.dc || !t.surface) return FALSE;
  if (type != FLOODFILLSURFACE && type != FLOODFILLBORDER) return FALSE;
  DeviceContext& dc = *t.dc;
  Surface& s = *t.surface;
  const Region& visible = VisibleRegion(dc);
  const PixelRect clip = visible.Bounds();
  POINT start = LogicalToSurface(dc, POINT{x, y});
  if (!visible.Contains(start.x, start.y)) return FALSE;
  const PixelFormat f = s.Format();
  // Pixels are compared by the colour they show, so equal colours at different palette
  // indices count as one.
  const COLORREF want = PixelToColor(ColorToPixel(dc, color, f), f);
  auto color_at = [&](int px, int py) {
    std::uint32_t v = f == PixelFormat::Rgb32 ? s.Row32(py)[px] : s.Row(py)[px];
    return PixelToColor(v, f);
  };
  auto fillable = [&](int px, int py) {
    bool same = color_at(px, py) == want;
    return type == FLOODFILLSURFACE ? same : !same;
  };
  if (!fillable(start.x, start.y)) return FALSE;
  Pattern brush = BrushPattern(dc, dc.attr.brush, f);
  if (brush.null) return FALSE;

  const int w = clip.Width(), h = clip.Height();
  // Pixels the context may not draw on count as done from the start: the fill neither
  // looks at them nor spreads through them (a child window's pixels are not the parent's).
  std::vector<std::uint8_t> done(static_cast<std::size_t>(w) * h, visible.Simple() ? 0 : 1);
  auto mark = [&](int px, int py) -> std::uint8_t& {
    return done[static_cast<std::size_t>(py - clip.top) * w + (px - clip.left)];
  };
  if (!visible.Simple()) {
    for (const PixelRect& r : visible.Rects())
      for (int py = r.top; py < r.bottom; ++py)
        std::fill_n(&mark(r.left, py), r.Width(), std::uint8_t{0});
  }
  SpanSet region;
  std::vector<POINT> stack{start};
  while (!stack.empty()) {
    POINT p = stack.back();
    stack.pop_back();
    if (mark(p.x, p.y) || !fillable(p.x, p.y)) continue;
    int x0 = p.x, x1 = p.x + 1;
    while (x0 > clip.left && !mark(x0 - 1, p.y) && fillable(x0 - 1, p.y)) --x0;
    while (x1 < clip.right && !mark(x1, p.y) && fillable(x1, p.y)) ++x1;
    for (int px = x0; px < x1; ++px) mark(px, p.y) = 1;
    region.Add(p.y, x0, x1);
    for (int ny : {p.y - 1, p.y + 1}) {
      if (ny < clip.top || ny >= clip.bottom) continue;
      bool in_run = false;
      for (int px = x0; px < x1; ++px) {
        bool open = !mark(px, ny) && fillable(px, ny);
        if (open && !in_run) stack.push_back(POINT{px, ny});
        in_run = open;
      }
    }
  }
  Painter painter(dc, s);
  painter.PaintSet(region, brush, 0xF0);
  return TRUE;
}

BOOL FloodFill(HDC dc, int x, int y, COLORREF border) {
  return ExtFloodFill(dc, x, y, border, FLOODFILLBORDER);
}
