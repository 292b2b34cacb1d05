// The raster engine: ternary raster operations over spans of pixels, for every pixel
// format. One general routine evaluates any of the 256 codes from its truth table; a
// table keyed by code and format holds faster routines for the codes the programs use.
// Callers clip first: every rectangle passed in lies inside its surface.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/surface.h"
#include "platform/gdi/dc.h"

namespace platform::gdi::raster {

// Turns the fast routines off (tests compare them with the general routine) or on.
void SetFastPathsEnabled(bool enabled);
bool FastPathsEnabled();

// The code's result on pattern, source and destination values, bit by bit: bit i of the
// code is the result for pattern bit (i >> 2), source bit (i >> 1) & 1, destination bit i & 1.
constexpr std::uint32_t EvalRop3(std::uint8_t rop, std::uint32_t p, std::uint32_t s,
                                 std::uint32_t d) {
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if ((rop >> i) & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

constexpr std::uint8_t RopCode(DWORD rop) { return static_cast<std::uint8_t>(rop >> 16); }
constexpr bool RopUsesSource(std::uint8_t rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }
constexpr bool RopUsesPattern(std::uint8_t rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }
constexpr bool RopUsesDest(std::uint8_t rop) { return ((rop >> 1) & 0x55) != (rop & 0x55); }

// The ternary code of a binary (pen or brush) mix mode R2_*: the pen is the pattern.
constexpr std::uint8_t Rop2ToRop3(int rop2) {
  unsigned t = static_cast<unsigned>(rop2 - 1) & 0x0F;  // bit (P << 1 | D)
  std::uint8_t r = 0;
  for (int i = 0; i < 8; ++i) {
    int p = (i >> 2) & 1, d = i & 1;
    if ((t >> (p << 1 | d)) & 1) r = static_cast<std::uint8_t>(r | (1 << i));
  }
  return r;
}

// How source pixels become destination pixels when the formats differ: monochrome to
// colour gives the destination's text colour for 0 and background colour for 1; colour
// to monochrome gives white for the source's background colour and black for the rest.
struct SourceConverter {
  PixelFormat from = PixelFormat::Mono;
  PixelFormat to = PixelFormat::Mono;
  bool identity = true;
  std::array<std::uint32_t, 256> lut{};  // for 8-bit sources
  std::uint32_t mono_white = 0;          // Rgb32 -> Mono: this source value becomes white
  HPALETTE palette = 0;                  // Rgb32 -> Indexed8: the destination's palette
  std::uint32_t Convert(std::uint32_t v) const;
};
SourceConverter MakeConverter(const DeviceContext& src_dc, PixelFormat from,
                              const DeviceContext& dst_dc, PixelFormat to);

// A pattern placed on the surface: pattern pixel (0,0) falls on surface pixel `origin`.
struct PlacedPattern {
  const Pattern* pattern = nullptr;
  POINT origin{0, 0};
};

// Applies `rop` over `rect` of `dst` with no source (PatBlt, shapes, fills).
void Fill(Surface& dst, const PixelRect& rect, const PlacedPattern& pattern, std::uint8_t rop);

// Applies `rop` over `rect` of `dst` with the source block of the same size at (sx, sy)
// of `src` (which may be `dst` itself, overlapping).
void Blit(Surface& dst, const PixelRect& rect, const Surface& src, int sx, int sy,
          const SourceConverter& conv, const PlacedPattern& pattern, std::uint8_t rop);

// As Blit, but destination column rect.left + i takes source column xmap[i] and row
// rect.top + j takes source row ymap[j] (nearest-pixel stretching).
void Stretch(Surface& dst, const PixelRect& rect, const Surface& src, const int* xmap,
             const int* ymap, const SourceConverter& conv, const PlacedPattern& pattern,
             std::uint8_t rop);

}  // namespace platform::gdi::raster
