/*
 * Converts pixels between surfaces and image buffers laid out by channel masks. A PixelPacker is
 * built first from the masks; its tables then serve both the palette lookup and the direct packing
 * of colours. On the way out, ConvertArea writes one scaled row and copies it downwards. On the
 * way back, ReduceScreen samples one host pixel per block, unpacks it and fits it to the format of
 * the output surface.
 */
#include "platform/host/x11/pixel_convert.h"

#include <bit>
#include <cstring>
#include <unordered_map>

namespace platform::host::x11 {
namespace {

// A channel value 0..255 placed into the bits of `mask`, rounded to the mask's width.
std::uint32_t PlaceChannel(std::uint32_t value, std::uint32_t mask) {
  // An empty mask would give a shift of 32, which is undefined for a 32-bit value.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint32_t max = mask >> shift;
  // Adding 127 rounds to nearest. With mask 0xF800, shift is 11 and max 31: value 128 gives (3968
  // + 127) / 255 = 16, stored as 0x8000.
  return ((value * max + 127) / 255) << shift;
}

// The inverse of PlaceChannel, again rounded. A narrow channel loses detail: the 16 that 128
// became in five bits comes back as (4080 + 15) / 31 = 132, while 0 and the maximum return
// exactly.
std::uint32_t TakeChannel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint32_t max = mask >> shift;
  return (((pixel & mask) >> shift) * 255 + max / 2) / max;
}

// Writes in the machine's own byte order; memcpy lets p have any alignment.
inline void Store(std::uint8_t* p, int bpp, std::uint32_t v) {
  if (bpp == 4) {
    std::memcpy(p, &v, 4);
  } else {
    const std::uint16_t s = static_cast<std::uint16_t>(v);
    std::memcpy(p, &s, 2);
  }
}

inline std::uint32_t Load(const std::uint8_t* p, int bpp) {
  if (bpp == 4) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  std::uint16_t s;
  std::memcpy(&s, p, 2);
  return s;
}

}  // namespace

PixelPacker::PixelPacker(const VisualLayout& layout) : layout_(layout) {
  // Any depth but 16 is treated as 32, so BytesPerPixel gives 2 or 4, the two sizes Store and Load
  // handle.
  if (layout_.bits_per_pixel != 16) layout_.bits_per_pixel = 32;
  plain24_ = layout_.bits_per_pixel == 32 && layout_.red_mask == 0xFF0000 &&
             layout_.green_mask == 0x00FF00 && layout_.blue_mask == 0x0000FF;
  for (std::uint32_t v = 0; v < 256; ++v) {
    red_[v] = PlaceChannel(v, layout_.red_mask);
    green_[v] = PlaceChannel(v, layout_.green_mask);
    blue_[v] = PlaceChannel(v, layout_.blue_mask);
  }
}

std::uint32_t PixelPacker::Unpack(std::uint32_t pixel) const {
  if (plain24_) return pixel & 0xFFFFFF;
  return (TakeChannel(pixel, layout_.red_mask) << 16) |
         (TakeChannel(pixel, layout_.green_mask) << 8) | TakeChannel(pixel, layout_.blue_mask);
}

PaletteLookup BuildPaletteLookup(const PixelPacker& packer, const SystemPalette& palette) {
  PaletteLookup lookup{};
  for (std::size_t i = 0; i < palette.size(); ++i) lookup[i] = packer.Pack(PaletteRgb(palette[i]));
  return lookup;
}

void ConvertArea(const Surface& source, const PixelRect& area, const PixelPacker& packer,
                 const PaletteLookup& lookup, int scale, std::uint8_t* dest, int dest_stride) {
  // The caller must pass a non-empty area lying wholly inside the source; the loops below do no
  // clipping.
  assert(!area.Empty() && Intersect(area, source.Bounds()).Width() == area.Width() &&
         Intersect(area, source.Bounds()).Height() == area.Height());
  const int bpp = packer.BytesPerPixel();
  const std::uint32_t black = packer.Pack(0), white = packer.Pack(0xFFFFFF);
  const std::size_t row_bytes = static_cast<std::size_t>(area.Width()) * scale * bpp;
  for (int y = area.top; y < area.bottom; ++y) {
    // The area keeps its place in the buffer: with scale 2 and 4 bytes a pixel, top 3 and left 5
    // start at row 6, byte 40.
    std::uint8_t* out = dest + static_cast<std::size_t>(y) * scale * dest_stride +
                        static_cast<std::size_t>(area.left) * scale * bpp;
    std::uint8_t* p = out;
    switch (source.Format()) {
      case PixelFormat::Indexed8: {
        const std::uint8_t* in = source.Row(y);
        if (scale == 1 && bpp == 4) {  // the common screen: one word a pixel
          for (int x = area.left; x < area.right; ++x, p += 4) std::memcpy(p, &lookup[in[x]], 4);
          break;
        }
        for (int x = area.left; x < area.right; ++x)
          for (int k = 0; k < scale; ++k, p += bpp) Store(p, bpp, lookup[in[x]]);
        break;
      }
      case PixelFormat::Mono: {
        const std::uint8_t* in = source.Row(y);
        for (int x = area.left; x < area.right; ++x)
          for (int k = 0; k < scale; ++k, p += bpp) Store(p, bpp, in[x] ? white : black);
        break;
      }
      case PixelFormat::Rgb32: {
        const std::uint32_t* in = source.Row32(y);
        // Plain24 implies 4 bytes a pixel, so source and destination match in size. Unlike Pack,
        // this copy carries the top byte over as it is.
        if (scale == 1 && packer.Plain24()) {
          std::memcpy(p, in + area.left, row_bytes);
          break;
        }
        for (int x = area.left; x < area.right; ++x) {
          const std::uint32_t v = packer.Pack(in[x]);
          for (int k = 0; k < scale; ++k, p += bpp) Store(p, bpp, v);
        }
        break;
      }
    }
    // The first row of the block is complete by now; copying row_bytes leaves the buffer outside
    // the area untouched.
    for (int k = 1; k < scale; ++k)
      std::memcpy(out + static_cast<std::size_t>(k) * dest_stride, out, row_bytes);
  }
}

std::uint8_t NearestPaletteIndex(const SystemPalette& palette, std::uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  int best = 0;
  // Larger than the greatest possible distance, 3 * 255 * 255 = 195075, so entry 0 is always
  // accepted first.
  int best_distance = 1 << 30;
  for (int i = 0; i < 256; ++i) {
    const int dr = palette[i].red - r, dg = palette[i].green - g, db = palette[i].blue - b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < best_distance) {
      best_distance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return static_cast<std::uint8_t>(best);
}

void ReduceScreen(const std::uint8_t* pixels, int stride, int host_width, int host_height,
                  const PixelPacker& packer, int scale, const SystemPalette& palette,
                  Surface& out) {
  const int bpp = packer.BytesPerPixel();
  std::unordered_map<std::uint32_t, std::uint8_t> nearest;  // screens repeat few colours
  for (int y = 0; y < out.Height(); ++y) {
    const int hy = y * scale;
    for (int x = 0; x < out.Width(); ++x) {
      const int hx = x * scale;
      std::uint32_t rgb = 0;
      // Blocks that begin beyond the host screen are not read and stay black.
      if (hx < host_width && hy < host_height)
        rgb = packer.Unpack(Load(
            pixels + static_cast<std::size_t>(hy) * stride + static_cast<std::size_t>(hx) * bpp,
            bpp));
      if (out.Format() == PixelFormat::Rgb32) {
        out.Row32(y)[x] = rgb;
      } else if (out.Format() == PixelFormat::Indexed8) {
        // The search over 256 entries runs once per distinct colour in a call; the cache is local
        // because it holds only for this palette.
        auto it = nearest.find(rgb);
        if (it == nearest.end()) it = nearest.emplace(rgb, NearestPaletteIndex(palette, rgb)).first;
        out.Row(y)[x] = it->second;
      } else {
        const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        // The weights add up to 100, so the sum is compared with 128 * 100 without dividing: grey
        // 128 gives 12800 and turns white, grey 127 gives 12700 and turns black.
        out.Row(y)[x] = (r * 30 + g * 59 + b * 11) >= 128 * 100 ? 0xFF : 0x00;
      }
    }
  }
}

}  // namespace platform::host::x11
