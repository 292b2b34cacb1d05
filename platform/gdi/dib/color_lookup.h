// Colour matching for the DIB transfers: DIB colours to pixel values of a surface (through
// the GDI's matching, which knows the realized palette), and device colours back to the
// nearest entry of a DIB colour table. Both remember what they matched, since an image
// asks for the same few colours over and over.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/surface.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib/dib_format.h"

namespace platform::gdi::dib {

// The pixel value of every colour-table index of a 1-, 4- or 8-bit DIB, for a surface of
// `format` drawn through `dc` (whose selected palette resolves DIB_PAL_COLORS indices and
// decides the nearest colours on the 8-bit screen).
std::array<std::uint32_t, 256> IndexPixels(const DeviceContext& dc, const DibFormat& format,
                                           const ColorTable& table, ColorUse use,
                                           PixelFormat target);

// RGB colours (0x00RRGGBB, as 24-bit DIB pixels read) to pixel values of `target`.
class RgbToPixel {
 public:
  // With `own_index` the matching keeps an index of its own instead of the one shared by
  // every transfer, so that another thread may use it while others match too.
  // `pixels` is about how many pixels will be matched: a large picture gets a larger memory
  // of matched colours, since its colours repeat less often within a small one.
  RgbToPixel(const DeviceContext& dc, PixelFormat target, bool own_index = false,
             std::size_t pixels = 0);
  RgbToPixel(RgbToPixel&&) noexcept;
  ~RgbToPixel();
  std::uint32_t operator()(std::uint32_t rgb) {
    if (target_ == PixelFormat::Rgb32) return rgb;
    if (target_ == PixelFormat::Mono) {
      int sum = static_cast<int>((rgb >> 16) & 0xFF) + static_cast<int>((rgb >> 8) & 0xFF) +
                static_cast<int>(rgb & 0xFF);
      return sum >= 383 ? 0xFF : 0x00;
    }
    Slot& s = cache_[((rgb * 2654435761u) >> cache_shift_) & (cache_.size() - 1)];
    if (s.key != rgb + 1) {
      s.key = rgb + 1;
      s.value = Match(rgb);
    }
    return s.value;
  }

 private:
  struct Slot {
    std::uint32_t key = 0;  // rgb + 1; 0 is empty
    std::uint32_t value = 0;
  };
  std::uint32_t Match(std::uint32_t rgb);

  PixelFormat target_;
  std::vector<Slot> cache_;  // a power of two of slots
  int cache_shift_ = 20;     // 32 less the bits of a slot number
  struct CellIndex;
  CellIndex* cells_ = nullptr;  // the 8-bit screen's (shared while the palette stays)
  std::unique_ptr<CellIndex> own_;
};

// Device pixel values of `source` to the index of the nearest colour of a DIB colour
// table (the first of equally near ones), so colours the table holds map exactly.
class NearestIndex {
 public:
  NearestIndex(const std::vector<COLORREF>& table, PixelFormat source);
  std::uint8_t operator()(std::uint32_t pixel) {
    if (source_ != PixelFormat::Rgb32) return by_pixel_[pixel & 0xFF];
    return FromRgb(pixel);
  }
  // A row of Rgb32 pixels, or of one-byte (Mono, Indexed8) pixels.
  void Row(const std::uint32_t* in, int count, std::uint8_t* out) {
    for (int x = 0; x < count; ++x) out[x] = FromRgb(in[x]);
  }
  void Row(const std::uint8_t* in, int count, std::uint8_t* out) const {
    for (int x = 0; x < count; ++x) out[x] = by_pixel_[in[x]];
  }

 private:
  static constexpr std::size_t kSlots = 4096;
  std::uint8_t FromRgb(std::uint32_t pixel) {
    pixel &= 0x00FFFFFF;  // raster operations may leave bits in the unused byte
    const std::size_t slot = (pixel * 2654435761u >> 20) & (kSlots - 1);
    if (keys_[slot] != pixel) {
      keys_[slot] = pixel;
      values_[slot] = Nearest(pixel);
    }
    return values_[slot];
  }
  std::uint8_t Nearest(std::uint32_t rgb) const;  // rgb as 0x00RRGGBB

  std::vector<COLORREF> table_;
  PixelFormat source_;
  std::array<std::uint8_t, 256> by_pixel_{};
  // Colours already matched and their indices; an empty slot holds a value no Rgb32 pixel
  // has (its high byte is set).
  std::vector<std::uint32_t> keys_;
  std::vector<std::uint8_t> values_;
};

}  // namespace platform::gdi::dib
