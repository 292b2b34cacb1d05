// Turning platform surfaces into the X visual's pixel values and back, with the N by N
// scaling of high-density screens. No X calls here: the visual is described by its masks.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/surface.h"
#include "platform/host/host.h"

namespace platform::host::x11 {

// A TrueColor visual as the image buffers hold it: channel masks and 16 or 32 bits a pixel.
struct VisualLayout {
  std::uint32_t red_mask = 0xFF0000, green_mask = 0x00FF00, blue_mask = 0x0000FF;
  int bits_per_pixel = 32;
};

class PixelPacker {
 public:
  explicit PixelPacker(const VisualLayout& layout);

  std::uint32_t Pack(std::uint32_t rgb) const {  // rgb is 0x00RRGGBB
    if (plain24_) return rgb & 0xFFFFFF;
    return red_[(rgb >> 16) & 0xFF] | green_[(rgb >> 8) & 0xFF] | blue_[rgb & 0xFF];
  }
  std::uint32_t Unpack(std::uint32_t pixel) const;  // to 0x00RRGGBB
  int BytesPerPixel() const { return layout_.bits_per_pixel / 8; }
  bool Plain24() const { return plain24_; }

 private:
  VisualLayout layout_;
  bool plain24_ = false;
  std::array<std::uint32_t, 256> red_{}, green_{}, blue_{};
};

// The visual's pixel value for each of the 256 system-palette entries.
using PaletteLookup = std::array<std::uint32_t, 256>;
PaletteLookup BuildPaletteLookup(const PixelPacker& packer, const SystemPalette& palette);

inline std::uint32_t PaletteRgb(const PaletteColor& c) {
  return (static_cast<std::uint32_t>(c.red) << 16) | (static_cast<std::uint32_t>(c.green) << 8) |
         c.blue;
}

// Writes `area` of `source` (platform pixels, clipped by the caller) into an image buffer of
// the visual, each pixel as a scale x scale block; `dest` points at the buffer's (0, 0).
void ConvertArea(const Surface& source, const PixelRect& area, const PixelPacker& packer,
                 const PaletteLookup& lookup, int scale, std::uint8_t* dest, int dest_stride);

// The system-palette index closest to a colour (squared distance, first best on ties).
std::uint8_t NearestPaletteIndex(const SystemPalette& palette, std::uint32_t rgb);

// Reads an image buffer of the visual (the real screen) into `out`, already sized to the
// platform-pixel area, taking the top-left host pixel of each scale x scale block.
// Indexed8 output is the nearest system-palette colour; Rgb32 output is 0x00RRGGBB.
void ReduceScreen(const std::uint8_t* pixels, int stride, int host_width, int host_height,
                  const PixelPacker& packer, int scale, const SystemPalette& palette, Surface& out);

}  // namespace platform::host::x11
