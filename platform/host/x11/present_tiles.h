// Which parts of a window's host image are up to date and which parts the server may show.
// A window (platform pixels) is cut into square tiles. A tile is fresh while the image holds
// the last presented pixels of all of it. A tile is exposed once the server has shown or
// asked for any of it: the server asks, with an exposure, for every part of a window that
// becomes visible, so a tile never exposed is not on screen, and turning its pixels into the
// visual's can wait until it is. A tile is sourced while the host's own copy of the surface
// holds its pixels. A window far larger than the screen then costs only what the screen
// shows.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/surface.h"

namespace platform::host::x11 {

class PresentTiles {
 public:
  static constexpr int kTile = 64;  // platform pixels a side
  static constexpr std::uint8_t kFresh = 1, kExposed = 2, kSourced = 4;

  // A window of a new size (or a first one): no tile fresh or sourced. Tiles that stay keep
  // their exposure; new ones are exposed when `exposed` says so.
  void Reset(int width, int height, PixelFormat format, bool exposed);
  bool Matches(int width, int height, PixelFormat format) const {
    return width == width_ && height == height_ && format == format_ && !flags_.empty();
  }
  PixelRect Bounds() const { return PixelRect{0, 0, width_, height_}; }

  // Sets or clears `bits` of every tile `area` touches.
  void Mark(const PixelRect& area, std::uint8_t bits, bool on);

  // The tiles `area` touches whose `mask` bits are `value`, as whole tiles cut at the
  // window's edges: runs along each row of tiles, rows with the same run joined into one.
  std::vector<PixelRect> Find(const PixelRect& area, std::uint8_t mask, std::uint8_t value) const;

 private:
  struct Span {  // tiles [first, last) of rows [top, bottom) of tiles
    int first, last, top, bottom;
  };
  bool Tiles(const PixelRect& area, Span& span) const;
  std::uint8_t& At(int column, int row) {
    return flags_[static_cast<std::size_t>(row) * columns_ + column];
  }
  std::uint8_t At(int column, int row) const {
    return flags_[static_cast<std::size_t>(row) * columns_ + column];
  }

  int width_ = 0, height_ = 0, columns_ = 0, rows_ = 0;
  PixelFormat format_ = PixelFormat::Mono;
  std::vector<std::uint8_t> flags_;
};

}  // namespace platform::host::x11
