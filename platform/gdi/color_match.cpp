// Colour values to pixel values and back, for every surface format.
#include <algorithm>

#include "platform/gdi/dc.h"
#include "platform/gdi/nearest_color.h"
#include "platform/gdi/system_palette.h"
#include "platform/host/host.h"

namespace platform::gdi {
namespace {

// Handle 0 gives null without a lookup, so callers need one null test for "no palette".
const PaletteObject* PaletteOf(HPALETTE palette) {
  return palette ? LookupObject<PaletteObject>(palette) : nullptr;
}

// The RGB colour a COLORREF stands for, resolving palette-index colours through `palette`.
COLORREF ResolveRgb(COLORREF color, HPALETTE palette) {
  // A high byte of 1 marks a palette index in the low 16 bits. An index past the end, or a missing
  // palette, gives black.
  if ((color >> 24) == 1) {
    const PaletteObject* p = PaletteOf(palette);
    UINT i = color & 0xFFFF;
    if (p && i < p->entries.size()) {
      const auto& e = p->entries[i];
      return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    return RGB(0, 0, 0);
  }
  // Drops the high byte, so a palette-relative colour (high byte 2) is taken as its plain RGB
  // value here.
  return color & 0x00FFFFFF;
}

std::uint32_t MonoOf(COLORREF rgb) {
  // The nearer of black and white.
  int sum = GetRValue(rgb) + GetGValue(rgb) + GetBValue(rgb);
  // The largest sum is 765, so 383 is the first value above half: RGB(128, 128, 127) gives white
  // and RGB(127, 127, 128) black.
  return sum >= 383 ? 0xFF : 0x00;
}

}  // namespace

// Reduces the host's format to the two a screen can have here: anything but Rgb32, or no host at
// all, counts as Indexed8.
PixelFormat ScreenFormat() {
  if (!host::HasHost()) return PixelFormat::Indexed8;
  PixelFormat f = host::CurrentHost().Screen().format;
  return f == PixelFormat::Rgb32 ? PixelFormat::Rgb32 : PixelFormat::Indexed8;
}

// Searches the 256 system entries but accepts only static ones, plus those `palette` owns once it
// is realized and is not the stock palette. Entries owned by other palettes are passed over, even
// on an exact match.
std::uint8_t NearestSystemIndex(COLORREF rgb, HPALETTE palette) {
  const auto& s = SystemPaletteData();
  const PaletteObject* p = PaletteOf(palette);
  bool with_palette = p && p->realized && !p->stock;
  int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  const int best = NearestColorIndex(
      256, r, g, b, [&s](int i, int* cr, int* cg, int* cb) { SystemRgb(s, i, cr, cg, cb); },
      [&](int i) { return s.is_static[i] || (with_palette && s.owner[i] == palette); });
  // A negative search result becomes index 0.
  return static_cast<std::uint8_t>(std::max(0, best));
}

std::uint8_t PaletteEntryToSystemIndex(HPALETTE palette, UINT index) {
  const PaletteObject* p = PaletteOf(palette);
  if (!p || p->entries.empty()) return 0;
  // An index past the end falls back to the first entry.
  if (index >= p->entries.size()) index = 0;
  // The mapping of a realized palette comes first; the entry's own flags and colour matter only
  // without one.
  if (p->realized && index < p->mapping.size()) return p->mapping[index];
  const auto& e = p->entries[index];
  // An explicit entry holds a system index in its red byte, not a colour.
  if (e.peFlags & PC_EXPLICIT) return static_cast<std::uint8_t>(e.peRed);
  // Palette 0 limits the match to static colours.
  return NearestSystemIndex(RGB(e.peRed, e.peGreen, e.peBlue), 0);
}

std::uint32_t ColorToPixel(const DeviceContext& dc, COLORREF color, PixelFormat format) {
  HPALETTE palette = dc.attr.palette;
  switch (format) {
    case PixelFormat::Mono:
      return MonoOf(ResolveRgb(color, palette));
    case PixelFormat::Rgb32: {
      COLORREF rgb = ResolveRgb(color, palette);
      return (static_cast<std::uint32_t>(GetRValue(rgb)) << 16) |
             (static_cast<std::uint32_t>(GetGValue(rgb)) << 8) | GetBValue(rgb);
    }
    case PixelFormat::Indexed8:
      break;
  }
  // Only Indexed8 gets here. The high byte of the colour selects the route: 1 is a palette index,
  // 2 is matched within the logical palette first, and the rest go straight to the system palette.
  switch (color >> 24) {
    case 1:
      return PaletteEntryToSystemIndex(palette, color & 0xFFFF);
    case 2: {
      const PaletteObject* p = PaletteOf(palette);
      if (p && !p->entries.empty()) {
        return PaletteEntryToSystemIndex(palette,
                                         GetNearestPaletteIndex(palette, color & 0x00FFFFFF));
      }
      return NearestSystemIndex(color & 0x00FFFFFF, 0);
    }
    default:
      return NearestSystemIndex(color & 0x00FFFFFF, palette);
  }
}

std::uint32_t ColorToPixel(COLORREF color, PixelFormat format) {
  // With no palette selected, a palette-index colour becomes black in Mono and Rgb32 and system
  // index 0 in Indexed8.
  DeviceContext none;
  none.attr.palette = 0;
  return ColorToPixel(none, color, format);
}

COLORREF PixelToColor(std::uint32_t pixel, PixelFormat format) {
  switch (format) {
    case PixelFormat::Mono:
      return (pixel & 0xFF) ? RGB(255, 255, 255) : RGB(0, 0, 0);
    case PixelFormat::Rgb32:
      return RGB(static_cast<BYTE>(pixel >> 16), static_cast<BYTE>(pixel >> 8),
                 static_cast<BYTE>(pixel));
    case PixelFormat::Indexed8: {
      // Reads the system palette as it is now, so the same pixel value can give another colour
      // after the palette changes.
      const auto& c = SystemPaletteData().colors[pixel & 0xFF];
      return RGB(c.red, c.green, c.blue);
    }
  }
  return 0;
}

}  // namespace platform::gdi
