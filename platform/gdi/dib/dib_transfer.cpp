// GetDIBits, SetDIBits, SetDIBitsToDevice, StretchDIBits and CreateDIBitmap on the GDI's
// surfaces. Every call checks its handles and its DIB header first; the row routines below
// then work on rectangles already clipped to the destination.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/banded_work.h"
#include "platform/dib.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib/color_lookup.h"
#include "platform/gdi/dib/dib_pixels.h"
#include "platform/gdi/dib/dib_source.h"
#include "platform/gdi/dib/rle_codec.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/surface_dc.h"
#include "platform/gdi/system_palette.h"

namespace platform::gdi::dib {
namespace {

// Where a DIB lands: the destination rectangle in surface pixels (not yet clipped) and the
// source rectangle in DIB coordinates (left column, bottom row, both extents positive).
// The source's top row lands on the destination's top row unless mirrored.
struct Placement {
  PixelRect dest;
  int sx = 0, sy = 0, sw = 0, sh = 0;
  bool mirror_x = false, mirror_y = false;
};

// The pixel values of a DIB's colours on one destination.
struct PixelSource {
  const DibSource& src;
  std::array<std::uint32_t, 256> index_pixels{};  // 1-, 4- and 8-bit DIBs
  std::optional<RgbToPixel> rgb;                  // 24-bit DIBs
  PixelSource(const DibSource& s, const DeviceContext& dc, PixelFormat target, std::size_t pixels,
              bool own_index = false)
      : src(s) {
    if (s.format.bit_count <= 8) {
      index_pixels = IndexPixels(dc, s.format, s.table, s.use, target);
    } else {
      rgb.emplace(dc, target, own_index, pixels);
    }
  }
};

// The source pixel under the centre of destination pixel i, as offset into the source
// extent: the same sampling as StretchBlt, so both give the same picture.
inline long long SampleOffset(long long i, int dest_extent, int src_extent) {
  if (dest_extent == src_extent) return i;
  return (2 * i + 1) * src_extent / (2 * static_cast<long long>(dest_extent));
}

template <class T>
void DrawRowsAs(PixelSource& ps, Surface& dst, const PixelRect& area, const Placement& p) {
  const DibSource& src = ps.src;
  const DibFormat& f = src.format;
  const int dw = p.dest.Width(), dh = p.dest.Height();
  const int n = area.Width();
  const bool rgb32 = dst.Format() == PixelFormat::Rgb32;
  // Source column of every destination column, -1 outside the DIB.
  std::vector<int> cols(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    long long i = area.left + k - p.dest.left;
    if (p.mirror_x) i = dw - 1 - i;
    long long c = p.sx + SampleOffset(i, dw, p.sw);
    cols[static_cast<std::size_t>(k)] = (c >= 0 && c < f.width) ? static_cast<int>(c) : -1;
  }
  // Unscaled and upright: one stretch of columns, copied without the column table.
  int run_first = 0, run_last = -1;
  const bool straight = !p.mirror_x && dw == p.sw;
  if (straight) {
    while (run_first < n && cols[static_cast<std::size_t>(run_first)] < 0) ++run_first;
    run_last = n - 1;
    while (run_last >= run_first && cols[static_cast<std::size_t>(run_last)] < 0) --run_last;
  }
  std::vector<std::uint8_t> unpacked;
  if (f.bit_count < 8 && !f.Compressed()) unpacked.resize(static_cast<std::size_t>(f.width));
  int unpacked_row = INT_MIN;
  const auto& lut = ps.index_pixels;
  for (int y = area.top; y < area.bottom; ++y) {
    long long j = y - p.dest.top;
    if (p.mirror_y) j = dh - 1 - j;
    const long long r = p.sy + p.sh - 1 - SampleOffset(j, dh, p.sh);
    if (r < INT_MIN || r > INT_MAX || !src.HasRow(static_cast<int>(r))) continue;
    const int row_index = static_cast<int>(r);
    T* out = reinterpret_cast<T*>(dst.Row(y)) + area.left;
    if (f.bit_count == 24) {
      const std::uint8_t* row = src.PackedRow(row_index);
      if (straight && rgb32) {
        if (run_first > run_last) continue;
        const std::uint8_t* s =
            row + 3 * static_cast<std::size_t>(cols[static_cast<std::size_t>(run_first)]);
        for (int k = run_first; k <= run_last; ++k, s += 3) {
          out[k] = static_cast<T>(s[0] | (s[1] << 8) | (static_cast<std::uint32_t>(s[2]) << 16));
        }
        continue;
      }
      for (int k = 0; k < n; ++k) {
        const int c = cols[static_cast<std::size_t>(k)];
        if (c < 0) continue;
        const std::uint8_t* s = row + 3 * static_cast<std::size_t>(c);
        out[k] = static_cast<T>(
            (*ps.rgb)(s[0] | (s[1] << 8) | (static_cast<std::uint32_t>(s[2]) << 16)));
      }
      continue;
    }
    const std::uint8_t* idx;
    const std::uint8_t* written = nullptr;
    if (f.Compressed()) {
      idx = src.DecodedRow(row_index);
      written = src.WrittenRow(row_index);
    } else if (f.bit_count == 8) {
      idx = src.PackedRow(row_index);
    } else {
      if (row_index != unpacked_row) {
        UnpackIndices(src.PackedRow(row_index), f.bit_count, 0, f.width, unpacked.data());
        unpacked_row = row_index;
      }
      idx = unpacked.data();
    }
    if (straight && !written) {
      if (run_first > run_last) continue;
      const std::uint8_t* s = idx + cols[static_cast<std::size_t>(run_first)];
      for (int k = run_first; k <= run_last; ++k) out[k] = static_cast<T>(lut[*s++]);
      continue;
    }
    for (int k = 0; k < n; ++k) {
      const int c = cols[static_cast<std::size_t>(k)];
      if (c < 0 || (written && !written[c])) continue;
      out[k] = static_cast<T>(lut[idx[c]]);
    }
  }
}

void DrawRows(PixelSource& ps, Surface& dst, const PixelRect& area, const Placement& p) {
  if (dst.Format() == PixelFormat::Rgb32) {
    DrawRowsAs<std::uint32_t>(ps, dst, area, p);
  } else {
    DrawRowsAs<std::uint8_t>(ps, dst, area, p);
  }
}

// A large area of uncompressed 24-bit pixels is drawn by several threads, a band of rows
// each: rows are independent of one another, and each band matches colours with an index of
// its own. Matching every pixel to a palette costs many times copying it to a true-colour
// surface, so a screenful for the palette screen is already worth the threads. False when
// the area is drawn better by the caller alone.
bool DrawInBands(PixelSource& ps, const DeviceContext& dc, Surface& dst, const PixelRect& area,
                 const Placement& p) {
  const bool matched = dst.Format() != PixelFormat::Rgb32;
  // Fewer pixels are not worth starting threads.
  const long long least_pixels = matched ? 1 << 18 : 1 << 22;
  const long long band_pixels = matched ? 1 << 17 : 1 << 20;
  constexpr int kMostBands = 16;
  if (ps.src.format.bit_count != 24 || ps.src.format.Compressed()) return false;
  const long long pixels = static_cast<long long>(area.Width()) * area.Height();
  if (pixels < least_pixels) return false;
  const int bands = std::min(core::BandCount(pixels, band_pixels, kMostBands), area.Height());
  if (bands < 2) return false;
  std::vector<PixelSource> sources;
  sources.reserve(static_cast<std::size_t>(bands - 1));
  for (int b = 1; b < bands; ++b)
    sources.emplace_back(ps.src, dc, dst.Format(), static_cast<std::size_t>(pixels / bands), true);
  core::RunRowBands(area.Height(), bands, [&](int band, int row_begin, int row_end) {
    PixelRect part = area;
    part.top = area.top + row_begin;
    part.bottom = area.top + row_end;
    DrawRows(band == 0 ? ps : sources[static_cast<std::size_t>(band - 1)], dst, part, p);
  });
  return true;
}

// The DIB rows a placement draws within `clip` on `dst`: a run-length source decodes those
// only, so that a window onto a large picture needs room for what it shows.
RowWindow RowsDrawn(const Placement& p, const PixelRect& clip, const Surface& dst) {
  const PixelRect area = Intersect(Intersect(p.dest, clip), dst.Bounds());
  if (area.Empty() || p.sh <= 0) return RowWindow{0, 0};
  const int dh = p.dest.Height();
  auto row_at = [&](int y) {
    long long j = y - p.dest.top;
    if (p.mirror_y) j = dh - 1 - j;
    return p.sy + p.sh - 1 - SampleOffset(j, dh, p.sh);
  };
  const long long a = row_at(area.top), b = row_at(area.bottom - 1);
  const long long lo = std::max<long long>(std::min(a, b), INT_MIN / 2);
  const long long hi = std::min<long long>(std::max(a, b), INT_MAX / 2);
  if (hi < lo) return RowWindow{0, 0};
  return RowWindow{static_cast<int>(lo), static_cast<int>(hi - lo + 1)};
}

// Draws the DIB into `dst` on the pixels of `visible` (surface pixels) and records the
// damage.
void DrawDib(const DibSource& src, const DeviceContext& dc, Surface& dst, const Region& visible,
             const Placement& p) {
  if (p.dest.Empty() || p.sw <= 0 || p.sh <= 0) return;
  const PixelRect area = Intersect(Intersect(p.dest, visible.Bounds()), dst.Bounds());
  if (area.Empty()) return;
  PixelSource ps(src, dc, dst.Format(),
                 static_cast<std::size_t>(area.Width()) * static_cast<std::size_t>(area.Height()));
  visible.ForEachIn(area, [&](const PixelRect& piece) {
    if (!DrawInBands(ps, dc, dst, piece, p)) DrawRows(ps, dst, piece, p);
  });
  dst.Touch(area);
}

// The DIB's own rectangle placed on a bitmap: its top row on the bitmap's top row.
Placement OnBitmap(const DibFormat& f) {
  Placement p;
  p.dest = PixelRect{0, 0, f.width, f.height};
  p.sw = f.width;
  p.sh = f.height;
  return p;
}

// Coordinates and extents the transfers take: far beyond any surface, but never near the
// limits of int, so sums of them cannot overflow.
constexpr long long kCoordinateLimit = 1 << 28;

bool Reasonable(long long v) { return v >= -kCoordinateLimit && v <= kCoordinateLimit; }

std::optional<ColorUse> UseOf(UINT usage) {
  if (usage == DIB_RGB_COLORS) return ColorUse::Rgb;
  if (usage == DIB_PAL_COLORS) return ColorUse::PaletteIndices;
  return std::nullopt;
}

// A context for calls made without one: the default palette, nothing to draw on.
struct FallbackContext {
  DeviceContext dc;
  FallbackContext() { dc.attr.palette = GetStockObject(DEFAULT_PALETTE); }
};

const DeviceContext& ContextOr(HDC handle, FallbackContext& fallback) {
  if (handle) {
    if (DeviceContext* dc = LookupDC(handle)) return *dc;
  }
  return fallback.dc;
}

void FillSurface(Surface& s, std::uint32_t value) {
  for (int y = 0; y < s.Height(); ++y) {
    if (s.Format() == PixelFormat::Rgb32) {
      std::fill_n(s.Row32(y), s.Width(), value);
    } else {
      std::memset(s.Row(y), static_cast<int>(value & 0xFF), static_cast<std::size_t>(s.Width()));
    }
  }
}

// ---------------------------------------------------------------------------------------
// Device bitmaps back to DIBs.

bool IsStockPalette(HPALETTE palette) {
  if (!palette) return true;
  const PaletteObject* p = LookupObject<PaletteObject>(palette);
  return !p || p->stock;
}

// The colour table of a DIB made from a device bitmap: the first entries of the palette
// selected in the context. The default palette gives the classic tables: black and white
// for 1 bit, the sixteen standard colours for 4 bits, and for 8 bits the twenty static
// colours where the system palette keeps them.
// With palette indices for a table, the entries are the palette's own, in its order.
std::vector<COLORREF> DeviceTable(HPALETTE palette, int bits, int entries, bool mono_bitmap,
                                  ColorUse use) {
  std::vector<COLORREF> table;
  const auto& statics = StaticColors();
  auto color_of = [](const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); };
  const bool stock = IsStockPalette(palette);
  if (use == ColorUse::PaletteIndices) {
    const PaletteObject* p = LookupObject<PaletteObject>(
        stock ? static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)) : palette);
    if (p) {
      for (const PALETTEENTRY& e : p->entries) table.push_back(color_of(e));
    }
  } else if (bits == 1 && (mono_bitmap || stock)) {
    table = {RGB(0, 0, 0), RGB(255, 255, 255)};
  } else if (stock && bits == 4) {
    const auto& standard = StandardSixteenColors();
    table.assign(standard.begin(), standard.end());
  } else if (stock) {
    table.assign(256, RGB(0, 0, 0));
    for (int i = 0; i < 20; ++i) {
      table[static_cast<std::size_t>(i < 10 ? i : 236 + i)] =
          color_of(statics[static_cast<std::size_t>(i)]);
    }
  } else {
    const PaletteObject* p = LookupObject<PaletteObject>(palette);
    for (const PALETTEENTRY& e : p->entries) table.push_back(color_of(e));
  }
  table.resize(static_cast<std::size_t>(entries), RGB(0, 0, 0));
  return table;
}

int BitsOfSurface(const Surface& s) {
  switch (s.Format()) {
    case PixelFormat::Mono:
      return 1;
    case PixelFormat::Indexed8:
      return 8;
    case PixelFormat::Rgb32:
      return 24;
  }
  return 8;
}

// Table indices of one bitmap row (y may lie outside the bitmap: index 0).
void IndexRow(const Surface& s, int y, int width, NearestIndex& nearest, std::uint8_t* out) {
  if (y < 0 || y >= s.Height()) {
    std::memset(out, 0, static_cast<std::size_t>(width));
    return;
  }
  const int n = std::min(width, s.Width());
  if (n < width) std::memset(out + n, 0, static_cast<std::size_t>(width - n));
  if (s.Format() == PixelFormat::Rgb32) {
    nearest.Row(s.Row32(y), n, out);
  } else {
    nearest.Row(s.Row(y), n, out);
  }
}

void RgbRow(const Surface& s, int y, int width, std::uint8_t* out) {
  std::memset(out, 0, static_cast<std::size_t>(width) * 3);
  if (y < 0 || y >= s.Height()) return;
  const int n = std::min(width, s.Width());
  for (int x = 0; x < n; ++x) {
    std::uint32_t v;
    if (s.Format() == PixelFormat::Rgb32) {
      v = s.Row32(y)[x];
    } else {
      COLORREF c = PixelToColor(s.Row(y)[x], s.Format());
      v = (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
          (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
    }
    out[3 * x] = static_cast<std::uint8_t>(v);
    out[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
    out[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
  }
}

void WriteTable(BITMAPINFO* info, const DibFormat& f, ColorUse use,
                const std::vector<COLORREF>& table) {
  std::uint8_t* p = reinterpret_cast<std::uint8_t*>(info) + f.header_size;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (use == ColorUse::PaletteIndices) {
      p[2 * i] = static_cast<std::uint8_t>(i);
      p[2 * i + 1] = static_cast<std::uint8_t>(i >> 8);
    } else if (f.form == HeaderForm::Core) {
      p[3 * i] = GetBValue(table[i]);
      p[3 * i + 1] = GetGValue(table[i]);
      p[3 * i + 2] = GetRValue(table[i]);
    } else {
      p[4 * i] = GetBValue(table[i]);
      p[4 * i + 1] = GetGValue(table[i]);
      p[4 * i + 2] = GetRValue(table[i]);
      p[4 * i + 3] = 0;
    }
  }
}

}  // namespace
}  // namespace platform::gdi::dib

using namespace platform;
using namespace platform::gdi;
using namespace platform::gdi::dib;

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage) {
  BitmapObject* bmp = LookupObject<BitmapObject>(bitmap);
  std::optional<ColorUse> use = UseOf(usage);
  if (!bmp || !info || !use) return 0;
  const Surface& s = bmp->surface;
  std::uint32_t header_size = 0;
  std::memcpy(&header_size, info, sizeof header_size);
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (header_size >= 40 && header_size <= 124 && h.biBitCount == 0) {
    // Only the bitmap's own description is asked for.
    h.biWidth = s.Width();
    h.biHeight = s.Height();
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(BitsOfSurface(s));
    h.biCompression = BI_RGB;
    h.biSizeImage = RowStride(static_cast<std::uint32_t>(s.Width()), h.biBitCount) *
                    static_cast<std::uint32_t>(s.Height());
    return std::max(1, s.Height());
  }
  std::optional<DibFormat> format = ReadDibInfo(info, *use, nullptr);
  if (!format) return 0;
  const DibFormat& f = *format;
  FallbackContext fallback;
  const DeviceContext& context = ContextOr(dc, fallback);

  std::vector<COLORREF> table;
  if (f.bit_count <= 8) {
    table = DeviceTable(context.attr.palette, f.bit_count, f.table_entries,
                        s.Format() == PixelFormat::Mono, *use);
    WriteTable(info, f, *use, table);
  }
  const unsigned height = static_cast<unsigned>(f.height);
  const unsigned first = std::min(start, height);
  const unsigned count = std::min(lines, height - first);
  // DIB row r shows the bitmap row that lies r rows above the DIB's bottom edge, the
  // DIB's top row being the bitmap's top row.
  auto bitmap_row = [&](unsigned r) { return f.height - 1 - static_cast<int>(r); };

  if (f.Compressed()) {
    // Row by row: match the row's pixels, encode it, and write it straight into the
    // caller's buffer while it has room. A buffer the caller said is smaller than the
    // stream is never overrun: the rest is only counted, and the call fails.
    const RleKind kind = f.compression == Compression::Rle8 ? RleKind::Rle8 : RleKind::Rle4;
    const std::size_t capacity =
        f.form == HeaderForm::Info && h.biSizeImage != 0 ? h.biSizeImage : SIZE_MAX;
    NearestIndex nearest(table, s.Format());
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(f.width));
    std::vector<std::uint8_t> scratch(RleRowBound(f.width));
    std::uint8_t* out = static_cast<std::uint8_t*>(bits);
    std::size_t length = 0;
    bool fits = true;
    for (unsigned k = 0; k < count || (count == 0 && k == 0); ++k) {
      const bool last = k + 1 >= count;
      std::uint8_t* end;
      std::uint8_t* row_out = scratch.data();
      const bool direct = bits && fits && capacity - length >= scratch.size();
      if (direct) row_out = out + length;
      if (count == 0) {
        end = EncodeRleRow(kind, nullptr, 0, true, row_out);
      } else {
        IndexRow(s, bitmap_row(first + k), f.width, nearest, indices.data());
        end = EncodeRleRow(kind, indices.data(), f.width, last, row_out);
      }
      const std::size_t n = static_cast<std::size_t>(end - row_out);
      if (bits && fits && !direct) {
        if (capacity - length >= n) {
          std::memcpy(out + length, scratch.data(), n);
        } else {
          fits = false;
        }
      }
      length += n;
    }
    if (f.form == HeaderForm::Info) h.biSizeImage = static_cast<DWORD>(length);
    if (bits && !fits) return 0;
    return static_cast<int>(count);
  }

  if (f.form == HeaderForm::Info) h.biSizeImage = static_cast<DWORD>(f.RowsBytes(height));
  if (!bits) return static_cast<int>(count);
  std::uint8_t* out = static_cast<std::uint8_t*>(bits);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(f.width) * (f.bit_count == 24 ? 3 : 1));
  NearestIndex nearest(table, s.Format());
  for (unsigned k = 0; k < count; ++k) {
    std::uint8_t* dst = out + static_cast<std::size_t>(k) * f.stride;
    std::memset(dst, 0, f.stride);
    const int y = bitmap_row(first + k);
    if (f.bit_count == 24) {
      RgbRow(s, y, f.width, dst);
    } else {
      IndexRow(s, y, f.width, nearest, row.data());
      PackIndices(row.data(), f.width, f.bit_count, dst);
    }
  }
  return static_cast<int>(count);
}

int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage) {
  BitmapObject* bmp = LookupObject<BitmapObject>(bitmap);
  std::optional<ColorUse> use = UseOf(usage);
  if (!bmp || !use) return 0;
  std::optional<DibSource> src = OpenDibSource(info, bits, start, lines, *use);
  if (!src) return 0;
  FallbackContext fallback;
  DrawDib(*src, ContextOr(dc, fallback), bmp->surface, Region(bmp->surface.Bounds()),
          OnBitmap(src->format));
  return src->rows;
}

int SetDIBitsToDevice(HDC dc, int x, int y, int width, int height, int x_src, int y_src, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  DeviceContext* d = LookupDC(dc);
  std::optional<ColorUse> use = UseOf(usage);
  if (!d || !use || width < 0 || height < 0) return 0;
  if (!Reasonable(x) || !Reasonable(y) || !Reasonable(width) || !Reasonable(height) ||
      !Reasonable(x_src) || !Reasonable(y_src)) {
    return 0;
  }
  // The origin follows the mapping mode; the extents are pixels.
  Surface* s = SurfaceOf(*d);
  const POINT o = LogicalToSurface(*d, POINT{x, y});
  const bool placed = s && Reasonable(o.x) && Reasonable(o.y);
  Placement p;
  p.dest = PixelRect{o.x, o.y, o.x + width, o.y + height};
  p.sx = x_src;
  p.sy = y_src;
  p.sw = width;
  p.sh = height;
  const RowWindow needed = placed ? RowsDrawn(p, EffectiveClip(*d), *s) : RowWindow{0, 0};
  std::optional<DibSource> src = OpenDibSource(info, bits, start, lines, *use, needed);
  if (!src) return 0;
  if (placed) DrawDib(*src, *d, *s, VisibleRegion(*d), p);
  return src->rows;
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int x_src, int y_src, int src_width,
                  int src_height, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  DeviceContext* d = LookupDC(dc);
  std::optional<ColorUse> use = UseOf(usage);
  if (!d || !use) return 0;
  for (int v : {x, y, width, height, x_src, y_src, src_width, src_height}) {
    if (!Reasonable(v)) return 0;
  }
  // The header alone first: nothing is decoded before the rows drawn are known.
  if (!ReadDibInfo(info, *use, nullptr) || !bits) return 0;
  const int rows = std::abs(src_height);
  if (width == 0 || height == 0 || src_width == 0 || src_height == 0) return rows;
  Surface* s = SurfaceOf(*d);
  if (!s) return rows;

  Placement p;
  p.sx = src_width > 0 ? x_src : x_src + src_width;
  p.sy = src_height > 0 ? y_src : y_src + src_height;
  p.sw = std::abs(src_width);
  p.sh = std::abs(src_height);
  const POINT a = LogicalToSurface(*d, POINT{x, y});
  const POINT b = LogicalToSurface(*d, POINT{x + width, y + height});
  if (!Reasonable(a.x) || !Reasonable(a.y) || !Reasonable(b.x) || !Reasonable(b.y)) return rows;
  p.dest =
      PixelRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  p.mirror_x = (b.x < a.x) != (src_width < 0);
  p.mirror_y = (b.y < a.y) != (src_height < 0);
  const bool shrinks = p.dest.Width() < p.sw || p.dest.Height() < p.sh;
  const bool plain = rop == SRCCOPY && (!shrinks || d->attr.stretch_mode == COLORONCOLOR);
  const RowWindow needed = plain ? RowsDrawn(p, EffectiveClip(*d), *s) : RowWindow{p.sy, p.sh};
  std::optional<DibSource> src =
      OpenDibSource(info, bits, 0, static_cast<UINT>(kMaxDimension), *use, needed);
  if (!src) return 0;
  if (plain) {
    // A plain copy: pixels straight into the destination, so that pixels a run-length
    // stream leaves out keep what the destination had.
    DrawDib(*src, *d, *s, VisibleRegion(*d), p);
    return rows;
  }
  // Other raster operations and shrinking modes that combine pixels: the source
  // rectangle becomes a bitmap in the destination's format, and StretchBlt does the rest.
  const std::uint64_t pixels = static_cast<std::uint64_t>(p.sw) * static_cast<std::uint64_t>(p.sh);
  if (pixels > kMaxPixels) return 0;
  MemoryReservation held;
  Surface temp;
  if (!held.Reserve(Surface::BytesFor(p.sw, p.sh, s->Format())) ||
      !temp.TryReset(p.sw, p.sh, s->Format()))
    return 0;
  held.Clear();  // the bitmap made of it below reserves its own
  if (src->format.bit_count <= 8) {
    FillSurface(temp, IndexPixels(*d, src->format, src->table, src->use, s->Format())[0]);
  }
  Placement tp;
  tp.dest = PixelRect{0, 0, p.sw, p.sh};
  tp.sx = p.sx;
  tp.sy = p.sy;
  tp.sw = p.sw;
  tp.sh = p.sh;
  tp.mirror_x = src_width < 0;
  tp.mirror_y = src_height < 0;
  DrawDib(*src, *d, temp, Region(temp.Bounds()), tp);
  const int tw = temp.Width(), th = temp.Height();
  HBITMAP tb = CreateBitmapFromSurface(std::move(temp));
  if (!tb) return 0;
  HDC mem = CreateCompatibleDC(dc);
  if (!mem) {
    DeleteObject(tb);
    return 0;
  }
  HGDIOBJ old = SelectObject(mem, tb);
  BOOL ok = StretchBlt(dc, x, y, width, height, mem, 0, 0, tw, th, rop);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(tb);
  return ok ? rows : 0;
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  std::optional<DibFormat> size = ReadDibInfo(header, ColorUse::Rgb, nullptr);
  if (!size) return 0;
  std::optional<ColorUse> use = UseOf(usage);
  if ((init & CBM_INIT) && !use) return 0;
  // The bitmap first, within the memory budget, then its pixels drawn into it.
  HBITMAP bitmap = CreateEmptyBitmap(size->width, size->height, ScreenFormat());
  Surface* surface = SurfaceOfBitmap(bitmap);
  if (!surface) return 0;
  if (init & CBM_INIT) {
    std::optional<DibSource> src =
        OpenDibSource(info, bits, 0, static_cast<UINT>(kMaxDimension), *use);
    if (!src) {
      DeleteObject(bitmap);
      return 0;
    }
    FallbackContext fallback;
    const DeviceContext& context = ContextOr(dc, fallback);
    if (src->format.bit_count <= 8) {
      // Pixels a run-length stream does not reach show colour index 0.
      FillSurface(*surface,
                  IndexPixels(context, src->format, src->table, src->use, surface->Format())[0]);
    }
    DrawDib(*src, context, *surface, Region(surface->Bounds()), OnBitmap(src->format));
  }
  surface->TakeDamage();
  return bitmap;
}
