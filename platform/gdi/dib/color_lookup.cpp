#include "platform/gdi/dib/color_lookup.h"

#include <limits>

namespace platform::gdi::dib {

std::array<std::uint32_t, 256> IndexPixels(const DeviceContext& dc, const DibFormat& format,
                                           const ColorTable& table, ColorUse use,
                                           PixelFormat target) {
  std::array<std::uint32_t, 256> pixels{};
  const int entries = format.bit_count <= 8 ? FullTableEntries(format.bit_count) : 0;
  for (int i = 0; i < entries; ++i) {
    // Indices past the table take entry 0's place holder: black, or palette entry 0.
    std::uint32_t v = i < format.table_entries ? table[i] : 0;
    COLORREF color = use == ColorUse::PaletteIndices ? PALETTEINDEX(static_cast<WORD>(v))
                                                     : static_cast<COLORREF>(v);
    pixels[i] = ColorToPixel(dc, color, target);
  }
  return pixels;
}

RgbToPixel::RgbToPixel(const DeviceContext& dc, PixelFormat target) : dc_(dc), target_(target) {
  if (target_ == PixelFormat::Indexed8) cache_.resize(4096);
}

std::uint32_t RgbToPixel::Match(std::uint32_t rgb) const {
  COLORREF c = RGB(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8),
                   static_cast<BYTE>(rgb));
  return ColorToPixel(dc_, c, target_);
}

NearestIndex::NearestIndex(const std::vector<COLORREF>& table, PixelFormat source)
    : table_(table), source_(source) {
  if (table_.empty()) table_.push_back(RGB(0, 0, 0));
  switch (source_) {
    case PixelFormat::Mono:
      by_pixel_.fill(Nearest(0));
      by_pixel_[0xFF] = Nearest(0xFFFFFF);
      break;
    case PixelFormat::Indexed8:
      for (int i = 0; i < 256; ++i) {
        COLORREF c = PixelToColor(static_cast<std::uint32_t>(i), PixelFormat::Indexed8);
        by_pixel_[i] = Nearest((static_cast<std::uint32_t>(GetRValue(c)) << 16) |
                               (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c));
      }
      break;
    case PixelFormat::Rgb32:
      cache_.resize(4096);
      break;
  }
}

std::uint8_t NearestIndex::Nearest(std::uint32_t rgb) const {
  const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
            b = static_cast<int>(rgb & 0xFF);
  int best = 0, best_d = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < table_.size(); ++i) {
    const int dr = r - GetRValue(table_[i]), dg = g - GetGValue(table_[i]),
              db = b - GetBValue(table_[i]);
    const int d = dr * dr + dg * dg + db * db;
    if (d < best_d) {
      best_d = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return static_cast<std::uint8_t>(best);
}

}  // namespace platform::gdi::dib
