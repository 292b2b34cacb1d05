// Block transfers (BitBlt, StretchBlt, PatBlt) and single pixels. Each call maps and clips
// its rectangles once and hands clipped rectangles to the raster engine.
#include <cstring>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/raster.h"

namespace platform::gdi {
namespace {

// One axis of a stretch: destination [d0, d0 + dn) takes source [s0, s0 + sn), reversed
// when `mirror`. Each destination pixel takes the source pixel under its centre.
int SourceIndex(int i, int dn, int s0, int sn, bool mirror) {
  int k = static_cast<int>((2 * static_cast<std::int64_t>(i) + 1) * sn /
                           (2 * static_cast<std::int64_t>(dn)));
  return mirror ? s0 + sn - 1 - k : s0 + k;
}

// Narrows the clipped destination range [c0, c1) to the columns (or rows) whose source
// pixel lies inside [0, limit), and fills `map` for them.
bool BuildMap(int d0, int dn, int s0, int sn, bool mirror, int limit, int& c0, int& c1,
              std::vector<int>& map) {
  while (c0 < c1) {
    int s = SourceIndex(c0 - d0, dn, s0, sn, mirror);
    if (s >= 0 && s < limit) break;
    ++c0;
  }
  while (c1 > c0) {
    int s = SourceIndex(c1 - 1 - d0, dn, s0, sn, mirror);
    if (s >= 0 && s < limit) break;
    --c1;
  }
  if (c0 >= c1) return false;
  map.resize(static_cast<std::size_t>(c1 - c0));
  for (int c = c0; c < c1; ++c)
    map[static_cast<std::size_t>(c - c0)] = SourceIndex(c - d0, dn, s0, sn, mirror);
  return true;
}

// The pixels of `area` (inside `s`) as a surface of their own.
Surface CopyOf(const Surface& s, const PixelRect& area) {
  Surface copy(area.Width(), area.Height(), s.Format());
  const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(s.Format()));
  for (int y = area.top; y < area.bottom; ++y)
    std::memcpy(copy.Row(y - area.top), s.Row(y) + static_cast<std::size_t>(area.left) * bpp,
                static_cast<std::size_t>(area.Width()) * bpp);
  return copy;
}

raster::PlacedPattern PlaceBrush(const DeviceContext& dc, const Pattern& pattern) {
  return raster::PlacedPattern{
      &pattern, POINT{dc.origin.x + dc.attr.brush_org.x, dc.origin.y + dc.attr.brush_org.y}};
}

}  // namespace

// Shared by BitBlt and StretchBlt: the source block (sx, sy, sw, sh) of `src`, stretched
// over the destination block (x, y, w, h) of `dst`; negative extents mirror.
BOOL TransferBlock(HDC dst_handle, int x, int y, int w, int h, HDC src_handle, int sx, int sy,
                   int sw, int sh, DWORD rop) {
  DeviceContext* dst = LookupDC(dst_handle);
  if (!dst) return FALSE;
  const std::uint8_t code = raster::RopCode(rop);
  const bool uses_source = raster::RopUsesSource(code);
  DeviceContext* src = uses_source ? LookupDC(src_handle) : nullptr;
  if (uses_source && !src) return FALSE;
  Surface* ds = SurfaceOf(*dst);
  if (!ds) return FALSE;

  POINT p0 = LogicalToSurface(*dst, POINT{x, y});
  POINT p1 = LogicalToSurface(
      *dst, POINT{ClampCoord(std::int64_t{x} + w), ClampCoord(std::int64_t{y} + h)});
  PixelRect d{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x),
              std::max(p0.y, p1.y)};
  const Region& visible = VisibleRegion(*dst);
  PixelRect c = Intersect(d, visible.Bounds());
  if (d.Empty() || c.Empty()) return TRUE;

  Pattern pattern;
  if (raster::RopUsesPattern(code)) {
    pattern = BrushPattern(*dst, dst->attr.brush, ds->Format());
    if (pattern.null) return TRUE;  // a hollow brush paints nothing
  }
  raster::PlacedPattern placed = PlaceBrush(*dst, pattern);

  if (!uses_source) {
    visible.ForEachIn(c, [&](const PixelRect& piece) { raster::Fill(*ds, piece, placed, code); });
    return TRUE;
  }
  Surface* ss = SurfaceOf(*src);
  if (!ss) return FALSE;
  POINT q0 = LogicalToSurface(*src, POINT{sx, sy});
  POINT q1 = LogicalToSurface(
      *src, POINT{ClampCoord(std::int64_t{sx} + sw), ClampCoord(std::int64_t{sy} + sh)});
  PixelRect s{std::min(q0.x, q1.x), std::min(q0.y, q1.y), std::max(q0.x, q1.x),
              std::max(q0.y, q1.y)};
  if (s.Empty()) return TRUE;
  bool mirror_x = (p1.x < p0.x) != (q1.x < q0.x);
  bool mirror_y = (p1.y < p0.y) != (q1.y < q0.y);
  raster::SourceConverter conv = raster::MakeConverter(*src, ss->Format(), *dst, ds->Format());
  // Drawn in pieces within one surface, a later piece could read what an earlier one
  // wrote: the source is copied first, so every piece sees it as it was.
  Surface held;
  if (ss == ds && !visible.Simple()) {
    const PixelRect keep = Intersect(s, ss->Bounds());
    if (keep.Empty()) return TRUE;
    held = CopyOf(*ss, keep);
    ss = &held;
    s = PixelRect{s.left - keep.left, s.top - keep.top, s.right - keep.left, s.bottom - keep.top};
  }

  if (s.Width() == d.Width() && s.Height() == d.Height() && !mirror_x && !mirror_y) {
    // Same size: a plain block transfer, clipped to both surfaces.
    int ox = s.left - d.left, oy = s.top - d.top;
    PixelRect src_in_dst{-ox, -oy, ss->Width() - ox, ss->Height() - oy};
    c = Intersect(c, src_in_dst);
    if (c.Empty()) return TRUE;
    visible.ForEachIn(c, [&](const PixelRect& piece) {
      raster::Blit(*ds, piece, *ss, piece.left + ox, piece.top + oy, conv, placed, code);
    });
    return TRUE;
  }
  std::vector<int> xmap, ymap;
  int cx0 = c.left, cx1 = c.right, cy0 = c.top, cy1 = c.bottom;
  if (!BuildMap(d.left, d.Width(), s.left, s.Width(), mirror_x, ss->Width(), cx0, cx1, xmap))
    return TRUE;
  if (!BuildMap(d.top, d.Height(), s.top, s.Height(), mirror_y, ss->Height(), cy0, cy1, ymap))
    return TRUE;
  visible.ForEachIn(PixelRect{cx0, cy0, cx1, cy1}, [&](const PixelRect& piece) {
    raster::Stretch(*ds, piece, *ss, xmap.data() + (piece.left - cx0),
                    ymap.data() + (piece.top - cy0), conv, placed, code);
  });
  return TRUE;
}

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
  return TransferBlock(dst, x, y, width, height, src, sx, sy, width, height, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int swidth,
                int sheight, DWORD rop) {
  return TransferBlock(dst, x, y, width, height, src, sx, sy, swidth, sheight, rop);
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  if (raster::RopUsesSource(raster::RopCode(rop))) return FALSE;
  return TransferBlock(dc, x, y, width, height, 0, 0, 0, 0, 0, rop);
}

COLORREF GetPixel(HDC handle, int x, int y) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return CLR_INVALID;
  Surface* s = SurfaceOf(*dc);
  if (!s) return CLR_INVALID;
  POINT p = LogicalToSurface(*dc, POINT{x, y});
  if (!PixelVisible(*dc, p.x, p.y)) return CLR_INVALID;
  std::uint32_t v = s->Format() == PixelFormat::Rgb32 ? s->Row32(p.y)[p.x] : s->Row(p.y)[p.x];
  return PixelToColor(v, s->Format());
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color) {
  DeviceContext* dc = LookupDC(handle);
  if (!dc) return CLR_INVALID;
  Surface* s = SurfaceOf(*dc);
  if (!s) return CLR_INVALID;
  POINT p = LogicalToSurface(*dc, POINT{x, y});
  if (!PixelVisible(*dc, p.x, p.y)) return CLR_INVALID;
  std::uint32_t v = ColorToPixel(*dc, color, s->Format());
  if (s->Format() == PixelFormat::Rgb32) {
    s->Row32(p.y)[p.x] = v;
  } else {
    s->Row(p.y)[p.x] = static_cast<std::uint8_t>(v);
  }
  s->Touch(PixelRect{p.x, p.y, p.x + 1, p.y + 1});
  return PixelToColor(v, s->Format());
}
