/*
 * Turns a caller's header, colour table and bits into a source that is read row by row. The header
 * is checked before the table is read, and the requested band is then clamped to the image.
 * Uncompressed rows stay in the caller's memory, which must outlive the source, while run-length
 * rows are decoded into buffers the source owns.
 */
#include "platform/gdi/dib/dib_source.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/gdi/dib/rle_codec.h"

namespace platform::gdi::dib {

std::optional<DibFormat> ReadDibInfo(const void* info, ColorUse use, ColorTable* table) {
  if (!info) return std::nullopt;
  std::uint32_t size = 0;
  std::memcpy(&size, info, sizeof size);
  // The header's own size field bounds the first read; ParseHeader refuses unknown sizes
  // before anything past the first four bytes is looked at.
  if (size != 12 && (size < 40 || size > 124)) return std::nullopt;
  ByteReader header(info, size);
  std::optional<DibFormat> format = ParseHeader(header);
  if (!format || !table) return format;
  // The table's length depends on the parsed format, so a second, longer reader starts again at
  // the header and skips over it.
  ByteReader whole(info, size + ColorTableBytes(*format, use));
  if (!whole.Seek(size) || !ReadColorTable(whole, *format, use, *table)) return std::nullopt;
  return format;
}

std::optional<DibSource> OpenDibSource(const void* info, const void* bits, unsigned start,
                                       unsigned lines, ColorUse use, RowWindow needed) {
  DibSource src;
  std::optional<DibFormat> format = ReadDibInfo(info, use, &src.table);
  if (!format || !bits) return std::nullopt;
  src.format = *format;
  src.use = use;
  const unsigned height = static_cast<unsigned>(format->height);
  if (start >= height) lines = 0;
  lines = std::min(lines, height - std::min(start, height));
  src.first_row = static_cast<int>(std::min(start, height));
  src.rows = static_cast<int>(lines);
  if (!format->Compressed()) {
    src.bits = static_cast<const std::uint8_t*>(bits);
    return src;
  }
  // The band's rows that the transfer needs, counted from the band's first row.
  const long long band_first =
      std::max<long long>(0, static_cast<long long>(needed.first) - src.first_row);
  // Worked in 64 bits because needed.count may be INT_MAX. With first_row 10, rows 20 and needed
  // rows 5 to 14, band_first is 0, band_end is 5, and rows 10 to 14 are kept.
  const long long band_end = std::min<long long>(
      src.rows, static_cast<long long>(needed.first) - src.first_row + std::max(0, needed.count));
  const int kept = band_end > band_first ? static_cast<int>(band_end - band_first) : 0;
  src.decoded_first = src.first_row + static_cast<int>(band_first);
  src.decoded_rows = kept;
  const std::size_t pixels =
      static_cast<std::size_t>(format->width) * static_cast<std::size_t>(kept);
  std::uint64_t limit = format->size_image ? format->size_image : RleReadLimit(*format, lines);
  // No overlap is still a success: HasRow is then false for every row, while rows keeps the
  // clamped count.
  if (pixels == 0) return src;
  // Two bytes a pixel, one for the index and one for its written flag, reserved before either
  // buffer is allocated.
  if (!src.reservation.Reserve(2 * static_cast<std::uint64_t>(pixels))) return std::nullopt;
  try {
    src.decoded.assign(pixels, 0);
    src.written.assign(pixels, 0);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  IndexImage image{src.decoded.data(), src.written.data(),          format->width, kept,
                   format->width,      static_cast<int>(band_first)};
  DecodeRle(format->compression == Compression::Rle8 ? RleKind::Rle8 : RleKind::Rle4,
            static_cast<const std::uint8_t*>(bits), static_cast<std::size_t>(limit), image);
  return src;
}

}  // namespace platform::gdi::dib
