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
      std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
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

// Paints spans of one context: pen and brush patterns in its surface's format.
class Painter {
 public:
  Painter(DeviceContext& dc, Surface& s) : dc_(dc), s_(s), clip_(EffectiveClip(dc)) {}

  const PixelRect& Clip() const { return clip_; }
  Surface& surface() { return s_; }

  void Paint(int y, int x0, int x1, const Pattern& pattern, std::uint8_t rop) {
    if (y < clip_.top || y >= clip_.bottom) return;
    x0 = std::max(x0, clip_.left);
    x1 = std::min(x1, clip_.right);
    if (x1 <= x0) return;
    raster::PlacedPattern placed{&pattern, POINT{dc_.origin.x + dc_.attr.brush_org.x,
                                                 dc_.origin.y + dc_.attr.brush_org.y}};
    raster::Fill(s_, PixelRect{x0, y, x1, y + 1}, placed, rop);
  }
  void PaintRect(const PixelRect& r, const Pattern& pattern, std::uint8_t rop) {
    PixelRect c = Intersect(r, clip_);
    if (c.Empty()) return;
    raster::PlacedPattern placed{&pattern, POINT{dc_.origin.x + dc_.attr.brush_org.x,
                                                 dc_.origin.y + dc_.attr.brush_org.y}};
    raster::Fill(s_, c, placed, rop);
  }
  void PaintSet(SpanSet& set, const Pattern& pattern, std::uint8_t rop) {
    set.ForEach([&](int y, int x0, int x1) { Paint(y, x0, x1, pattern, rop); });
  }

 private:
  DeviceContext& dc_;
  Surface& s_;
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
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashdot;
    case PS_DASHDOTDOT: return dashdotdot;
    default: return solid;
  }
}

// The pixels of the line from (x0, y0) towards (x1, y1), the last one left out. Along the
// major axis each step advances one pixel; the minor coordinate is the line's rounded to
// the nearest pixel, and exact halves go to the smaller coordinate, so a line covers the
// same pixels whichever way it is drawn.
template <class Plot>
void ForEachLinePixel(int x0, int y0, int x1, int y1, Plot plot) {
  std::int64_t dx = static_cast<std::int64_t>(x1) - x0, dy = static_cast<std::int64_t>(y1) - y0;
  std::int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  if (ax >= ay) {
    for (std::int64_t k = 0; k < ax; ++k) {
      std::int64_t num = k * ay, q = num / ax, frac = num % ax;
      if (2 * frac > ax || (2 * frac == ax && frac != 0 && sy < 0)) ++q;
      plot(static_cast<int>(x0 + sx * k), static_cast<int>(y0 + sy * q));
    }
  } else {
    for (std::int64_t k = 0; k < ay; ++k) {
      std::int64_t num = k * ax, q = num / ay, frac = num % ay;
      if (2 * frac > ay || (2 * frac == ay && frac != 0 && sx < 0)) ++q;
      plot(static_cast<int>(x0 + sx * q), static_cast<int>(y0 + sy * k));
    }
  }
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
    if (h < 0) continue;
    double half = std::sqrt(h);
    int dx0 = static_cast<int>(std::ceil(c - half - 0.5));
    int dx1 = static_cast<int>(std::floor(c + half - 0.5)) + 1;
    if (dx1 > dx0) rows.push_back(TipRow{dy, dx0, dx1});
  }
  return rows;
}

// Keeps the styled pen's place across the segments of one call.
struct StyleState {
  std::size_t run = 0;
  int left = -1;
  bool on() const { return run % 2 == 0; }
};

// Draws one segment in surface pixels; `style` is advanced pixel by pixel.
void DrawSegment(DeviceContext& dc, Painter& painter, const PenInfo& pen, POINT a, POINT b,
                 StyleState& style) {
  std::uint8_t rop = MixCode(dc);
  if (pen.width > 1) {
    // A wide line is a round tip swept from one end to the other, ends included.
    SpanSet set;
    auto tip = RoundTip(pen.width);
    auto stamp = [&](int x, int y) {
      for (const auto& t : tip) set.Add(y + t.dy, x + t.dx0, x + t.dx1);
    };
    ForEachLinePixel(a.x, a.y, b.x, b.y, stamp);
    stamp(b.x, b.y);
    painter.PaintSet(set, pen.pattern, rop);
    return;
  }
  const auto& runs = StyleRuns(pen.style);
  if (runs.empty()) {
    ForEachLinePixel(a.x, a.y, b.x, b.y, [&](int x, int y) { painter.Paint(y, x, x + 1, pen.pattern, rop); });
    return;
  }
  Pattern gap;
  bool opaque = dc.attr.bk_mode == OPAQUE;
  if (opaque) gap = SolidPattern(ColorToPixel(dc, dc.attr.bk_color, painter.surface().Format()));
  ForEachLinePixel(a.x, a.y, b.x, b.y, [&](int x, int y) {
    if (style.left < 0) style.left = runs[0];
    if (style.on()) {
      painter.Paint(y, x, x + 1, pen.pattern, rop);
    } else if (opaque) {
      painter.Paint(y, x, x + 1, gap, rop);
    }
    if (--style.left == 0) {
      style.run = (style.run + 1) % runs.size();
      style.left = runs[style.run];
    }
  });
}

// The spans of the ellipse inscribed in [l, r) x [t, b), row by row (x1 <= x0: none).
std::vector<Span> EllipseRows(int l, int t, int r, int b) {
  int w = r - l, h = b - t;
  std::vector<Span> rows(static_cast<std::size_t>(std::max(h, 0)), Span{0, 0});
  if (w <= 0 || h <= 0) return rows;
  // Semi-axes reach a little past the centres of the outermost pixels, so the shape
  // touches all four sides of the box and small ellipses still look round.
  double ax = (w - 1) / 2.0 + 0.3, ay = (h - 1) / 2.0 + 0.3;
  double cx = l + (w - 1) / 2.0, cy = t + (h - 1) / 2.0;
  for (int y = t; y < b; ++y) {
    double dy = (y - cy) / ay;
    double f = 1.0 - dy * dy;
    if (f < 0) continue;
    double half = ax * std::sqrt(f);
    int x0 = static_cast<int>(std::ceil(cx - half - 1e-9));
    int x1 = static_cast<int>(std::floor(cx + half + 1e-9)) + 1;
    x0 = std::max(x0, l);
    x1 = std::min(x1, r);
    rows[static_cast<std::size_t>(y - t)] = Span{x0, x1};
  }
  return rows;
}

// For each row of a convex shape, its pixels that have all four neighbours inside.
std::vector<Span> InnerRows(const std::vector<Span>& rows) {
  std::vector<Span> inner(rows.size(), Span{0, 0});
  for (std::size_t i = 1; i + 1 < rows.size(); ++i) {
    const Span& a = rows[i - 1];
    const Span& m = rows[i];
    const Span& c = rows[i + 1];
    int x0 = std::max({a.x0, c.x0, m.x0 + 1});
    int x1 = std::min({a.x1, c.x1, m.x1 - 1});
    if (x1 > x0) inner[i] = Span{x0, x1};
  }
  return inner;
}

// Draws a closed convex shape given by its outer rows and the rows left for the brush.
void DrawConvex(DeviceContext& dc, Painter& painter, int top, const std::vector<Span>& outer,
                const std::vector<Span>& inner, bool has_pen, const PenInfo& pen,
                const Pattern& brush) {
  std::uint8_t rop = MixCode(dc);
  for (std::size_t i = 0; i < outer.size(); ++i) {
    int y = top + static_cast<int>(i);
    const Span& o = outer[i];
    const Span& in = inner[i];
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

// The rows of a rectangle whose corners are quarters of a `cw` by `ch` ellipse.
std::vector<Span> RoundRectRows(int l, int t, int r, int b, int cw, int ch) {
  int w = r - l, h = b - t;
  std::vector<Span> rows(static_cast<std::size_t>(std::max(h, 0)), Span{l, r});
  cw = std::min(std::max(cw, 0), w);
  ch = std::min(std::max(ch, 0), h);
  if (cw < 2 || ch < 2) return rows;
  std::vector<Span> corner = EllipseRows(0, 0, cw, ch);
  const int half = ch / 2;
  for (int i = 0; i < half; ++i) {
    // Row i of the corner ellipse gives the inset of rows i from the top and from the bottom.
    const Span& c = corner[static_cast<std::size_t>(i)];
    int inset = c.x1 > c.x0 ? c.x0 : cw / 2;
    rows[static_cast<std::size_t>(i)] = Span{l + inset, r - inset};
    rows[static_cast<std::size_t>(h - 1 - i)] = Span{l + inset, r - inset};
  }
  return rows;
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
  PenInfo pen = PenOf(dc, t.surface->Format());
  Pattern brush = BrushPattern(dc, dc.attr.brush, t.surface->Format());

  if (pen.null) {
    // Without a pen only the inside is painted, one pixel narrower and lower.
    PixelRect r{box.left, box.top, box.right - 1, box.bottom - 1};
    if (r.Empty() || brush.null) return TRUE;
    std::vector<Span> rows =
        kind == ShapeKind::Rectangle ? std::vector<Span>(static_cast<std::size_t>(r.Height()), Span{r.left, r.right})
        : kind == ShapeKind::Ellipse ? EllipseRows(r.left, r.top, r.right, r.bottom)
                                     : RoundRectRows(r.left, r.top, r.right, r.bottom, cw, ch);
    DrawConvex(dc, painter, r.top, rows, rows, false, pen, brush);
    return TRUE;
  }

  int w = pen.width;
  std::vector<Span> outer, inner;
  if (kind == ShapeKind::Rectangle) {
    outer.assign(static_cast<std::size_t>(box.Height()), Span{box.left, box.right});
    inner.assign(outer.size(), Span{0, 0});
    for (int y = box.top + w; y < box.bottom - w; ++y) {
      if (box.right - w > box.left + w) {
        inner[static_cast<std::size_t>(y - box.top)] = Span{box.left + w, box.right - w};
      }
    }
  } else {
    auto rows_of = [&](int x0, int y0, int x1, int y1) {
      if (kind == ShapeKind::Ellipse) return EllipseRows(x0, y0, x1, y1);
      int inset = (box.right - box.left) - (x1 - x0);  // both sides: twice the pen inset
      return RoundRectRows(x0, y0, x1, y1, cw - inset, ch - inset);
    };
    outer = rows_of(box.left, box.top, box.right, box.bottom);
    if (w == 1) {
      inner = InnerRows(outer);
    } else {
      // The inner edge is the edge of the shape inset by the pen's width less one.
      int d = w - 1;
      std::vector<Span> in_rows = rows_of(box.left + d, box.top + d, box.right - d, box.bottom - d);
      std::vector<Span> in = InnerRows(in_rows);
      inner.assign(outer.size(), Span{0, 0});
      for (std::size_t i = 0; i < in.size(); ++i) {
        std::size_t at = i + static_cast<std::size_t>(d);
        if (at < inner.size()) inner[at] = in[i];
      }
    }
  }
  if (kind == ShapeKind::Rectangle && w == 1 && !StyleRuns(pen.style).empty()) {
    // A styled frame: the inside first, then the four edges as one styled outline.
    Pattern none;
    none.null = true;
    DrawConvex(dc, painter, box.top, inner, inner, false, pen, brush);
    StyleState style;
    POINT corners[5] = {{box.left, box.top}, {box.right - 1, box.top}, {box.right - 1, box.bottom - 1},
                        {box.left, box.bottom - 1}, {box.left, box.top}};
    for (int i = 0; i < 4; ++i) DrawSegment(dc, painter, pen, corners[i], corners[i + 1], style);
    return TRUE;
  }
  DrawConvex(dc, painter, box.top, outer, inner, true, pen, brush);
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
    auto tip = RoundTip(pen.width);
    auto stamp = [&](int x, int y) {
      for (const auto& r : tip) set.Add(y + r.dy, x + r.dx0, x + r.dx1);
    };
    for (int i = 0; i + 1 < count; ++i) {
      POINT a = LogicalToSurface(*t.dc, points[i]);
      POINT b = LogicalToSurface(*t.dc, points[i + 1]);
      ForEachLinePixel(a.x, a.y, b.x, b.y, stamp);
      stamp(b.x, b.y);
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
  for (int i = 0; i < count; ++i) v[static_cast<std::size_t>(i)] = LogicalToSurface(*t.dc, points[i]);
  // The inside by the alternate rule: pixels inside an odd number of times, found row by
  // row from the edges crossing the row. Vertices name pixel centres, as the outline's do.
  Pattern brush = BrushPattern(*t.dc, t.dc->attr.brush, t.surface->Format());
  if (!brush.null) {
    int top = v[0].y, bottom = v[0].y;
    for (const POINT& p : v) {
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
    const PixelRect clip = EffectiveClip(*t.dc);
    top = std::max(top, clip.top);
    bottom = std::min(bottom, clip.bottom);
    Painter painter(*t.dc, *t.surface);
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
  if (r.Height() > 1) painter.PaintRect(PixelRect{r.left, r.bottom - 1, r.right, r.bottom}, p, 0xF0);
  if (r.Height() > 2) {
    painter.PaintRect(PixelRect{r.left, r.top + 1, r.left + 1, r.bottom - 1}, p, 0xF0);
    if (r.Width() > 1) painter.PaintRect(PixelRect{r.right - 1, r.top + 1, r.right, r.bottom - 1}, p, 0xF0);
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
  if (r.Height() > 1) painter.PaintRect(PixelRect{r.left, r.bottom - 1, r.right, r.bottom}, p, 0x5A);
  if (r.Height() > 2) {
    painter.PaintRect(PixelRect{r.left, r.top + 1, r.left + 1, r.bottom - 1}, p, 0x5A);
    if (r.Width() > 1) painter.PaintRect(PixelRect{r.right - 1, r.top + 1, r.right, r.bottom - 1}, p, 0x5A);
  }
}

BOOL ExtFloodFill(HDC handle, int x, int y, COLORREF color, UINT type) {
  Target t = TargetOf(handle);
  if (!t.dc || !t.surface) return FALSE;
  if (type != FLOODFILLSURFACE && type != FLOODFILLBORDER) return FALSE;
  DeviceContext& dc = *t.dc;
  Surface& s = *t.surface;
  const PixelRect clip = EffectiveClip(dc);
  POINT start = LogicalToSurface(dc, POINT{x, y});
  if (start.x < clip.left || start.x >= clip.right || start.y < clip.top || start.y >= clip.bottom) {
    return FALSE;
  }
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
  std::vector<std::uint8_t> done(static_cast<std::size_t>(w) * h, 0);
  auto mark = [&](int px, int py) -> std::uint8_t& {
    return done[static_cast<std::size_t>(py - clip.top) * w + (px - clip.left)];
  };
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
