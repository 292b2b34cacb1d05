/*
 * Keeps one byte of flag bits for each tile of a window, row by row in flags_. Reset sizes the
 * grid; Mark and Find both go through Tiles, which turns a pixel area into a range of tiles, and
 * Find turns matching tiles back into pixel rectangles. Until Reset gives the window a size,
 * Bounds is empty, so Mark does nothing and Find returns no rectangles.
 */
#include "platform/host/x11/present_tiles.h"

#include <algorithm>

namespace platform::host::x11 {

void PresentTiles::Reset(int width, int height, PixelFormat format, bool exposed) {
  width = std::max(0, width);
  height = std::max(0, height);
  const int columns = (width + kTile - 1) / kTile, rows = (height + kTile - 1) / kTile;
  std::vector<std::uint8_t> flags(static_cast<std::size_t>(columns) * rows, exposed ? kExposed : 0);
  // At still indexes with the old columns_ here, so the members may change only after this copy.
  for (int r = 0; r < std::min(rows, rows_); ++r)
    for (int c = 0; c < std::min(columns, columns_); ++c)
      flags[static_cast<std::size_t>(r) * columns + c] |= At(c, r) & kExposed;
  flags_ = std::move(flags);
  width_ = width;
  height_ = height;
  columns_ = columns;
  rows_ = rows;
  format_ = format;
}

bool PresentTiles::Tiles(const PixelRect& area, Span& span) const {
  // Cutting to the window keeps the indexes inside flags_. Far edges round up: x from 60 to 70
  // gives tiles [0, 2).
  const PixelRect a = Intersect(area, Bounds());
  if (a.Empty()) return false;
  span = Span{a.left / kTile, (a.right + kTile - 1) / kTile, a.top / kTile,
              (a.bottom + kTile - 1) / kTile};
  return true;
}

void PresentTiles::Mark(const PixelRect& area, std::uint8_t bits, bool on) {
  Span s;
  if (!Tiles(area, s)) return;
  for (int r = s.top; r < s.bottom; ++r)
    for (int c = s.first; c < s.last; ++c) {
      std::uint8_t& f = At(c, r);
      f = on ? (f | bits) : (f & ~bits);
    }
}

std::vector<PixelRect> PresentTiles::Find(const PixelRect& area, std::uint8_t mask,
                                          std::uint8_t value) const {
  std::vector<PixelRect> found;
  Span s;
  if (!Tiles(area, s)) return found;
  auto wanted = [&](std::uint8_t f) { return (f & mask) == value; };
  std::vector<Span> open;  // runs of the rows above that may still grow downwards
  auto close = [&](const Span& run) {
    found.push_back(PixelRect{run.first * kTile, run.top * kTile,
                              std::min(run.last * kTile, width_),
                              std::min(run.bottom * kTile, height_)});
  };
  for (int r = s.top; r < s.bottom; ++r) {
    std::vector<Span> row;
    for (int c = s.first; c < s.last;) {
      if (!wanted(At(c, r))) {
        ++c;
        continue;
      }
      const int first = c;
      while (c < s.last && wanted(At(c, r))) ++c;
      row.push_back(Span{first, c, r, r + 1});
    }
    std::vector<Span> next;
    for (Span& run : row) {
      auto above = std::find_if(open.begin(), open.end(), [&](const Span& o) {
        return o.first == run.first && o.last == run.last;
      });
      if (above != open.end()) {
        run.top = above->top;
        open.erase(above);
      }
      next.push_back(run);
    }
    // What is left in open met no equal run in this row and ends here; a continued run moved to
    // next with its old top.
    for (const Span& done : open) close(done);
    open = std::move(next);
  }
  for (const Span& done : open) close(done);
  return found;
}

}  // namespace platform::host::x11
