// A DIB handed to a transfer, ready to be read row by row: its checked format and colour
// table, and the rows the caller supplied (a band of first_row .. first_row + rows - 1,
// counted from the bottom), run-length data decoded once up front.
#pragma once

#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/surface.h"
#include "platform/gdi/dib/dib_format.h"

namespace platform::gdi::dib {

struct DibSource {
  DibFormat format;
  ColorTable table{};
  ColorUse use = ColorUse::Rgb;
  int first_row = 0;
  int rows = 0;
  const std::uint8_t* bits = nullptr;  // uncompressed rows, first_row first
  // Compressed: the rows decoded, decoded_first first (those a transfer draws), one index a
  // pixel, width a row, and 1 where the stream set the pixel; within the memory budget.
  int decoded_first = 0;
  int decoded_rows = 0;
  std::vector<std::uint8_t> decoded;
  std::vector<std::uint8_t> written;
  MemoryReservation reservation;

  bool HasRow(int r) const {
    if (format.Compressed()) return r >= decoded_first && r < decoded_first + decoded_rows;
    return r >= first_row && r < first_row + rows;
  }
  const std::uint8_t* PackedRow(int r) const {
    return bits + static_cast<std::size_t>(r - first_row) * format.stride;
  }
  const std::uint8_t* DecodedRow(int r) const {
    return decoded.data() + static_cast<std::size_t>(r - decoded_first) * format.width;
  }
  const std::uint8_t* WrittenRow(int r) const {
    return written.data() + static_cast<std::size_t>(r - decoded_first) * format.width;
  }
};

// Rows of a DIB (row 0 its bottom row) a transfer needs, first .. first + count - 1.
struct RowWindow {
  int first = 0;
  int count = INT_MAX;
};

// Reads the header and colour table at `info` (the header's own size field says how far
// it reaches) and takes rows start .. start + lines - 1 from `bits`, clamped to the image.
// A compressed stream is read no further than biSizeImage, or when the header leaves it
// 0, no further than RleReadLimit, and only the rows within `needed` are kept. Nothing when
// the header is not an accepted form, or the memory budget has no room for the rows.
std::optional<DibSource> OpenDibSource(const void* info, const void* bits, unsigned start,
                                       unsigned lines, ColorUse use, RowWindow needed = {});

// Reads a header (and, when `table` is not null, its colour table) at `info`.
std::optional<DibFormat> ReadDibInfo(const void* info, ColorUse use, ColorTable* table);

}  // namespace platform::gdi::dib
