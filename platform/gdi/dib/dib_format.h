// The description of a device-independent bitmap as the transfers use it: what its header
// says (either header form), checked once, with every size derived in checked arithmetic,
// and its colour table resolved.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/core/byte_reader.h"

namespace platform::gdi::dib {

using core::ByteReader;

enum class HeaderForm : std::uint8_t { Core, Info };
enum class Compression : std::uint8_t { Rgb, Rle8, Rle4 };
// How the colour table is to be read: RGB colours, or 16-bit indices into the palette
// selected in the device context.
enum class ColorUse : std::uint8_t { Rgb, PaletteIndices };

// The largest image the transfers take: 16-bit coordinates. What a transfer holds beyond
// the caller's own bits (decoded run-length rows, bitmaps) it reserves in the memory budget,
// which refuses what the machine cannot afford.
constexpr int kMaxDimension = core::kMaxImageSide;
constexpr std::uint64_t kMaxPixels = core::kMaxImagePixels;

struct DibFormat {
  HeaderForm form = HeaderForm::Info;
  std::uint32_t header_size = 40;
  int width = 0;
  int height = 0;
  int bit_count = 0;  // 1, 4, 8 or 24
  Compression compression = Compression::Rgb;
  std::uint32_t size_image = 0;  // as stated; 0 when the header leaves it open
  int table_entries = 0;         // colour-table entries present (0 to 256)
  std::uint32_t stride = 0;      // bytes of one uncompressed row, padded to 32 bits

  bool Compressed() const { return compression != Compression::Rgb; }
  // Bytes of `lines` uncompressed rows (checked against kMaxPixels, so it fits).
  std::uint64_t RowsBytes(std::uint32_t lines) const {
    return static_cast<std::uint64_t>(stride) * lines;
  }
};

// Bytes of one row of `width` pixels at `bits` bits, padded to 32 bits.
constexpr std::uint32_t RowStride(std::uint32_t width, std::uint32_t bits) {
  return static_cast<std::uint32_t>(((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4);
}

// The entries a full colour table has at `bits` bits per pixel (0 for 24 bits).
constexpr int FullTableEntries(int bits) { return bits <= 8 ? 1 << bits : 0; }

// Reads and checks a header at the reader's position. Accepted: the 12-byte core header,
// the 40-byte information header and its longer successors (52, 56, 64, 108 and 124
// bytes), of which the first 40 bytes are read; 1, 4, 8 or 24 bits per pixel in one
// plane; RGB, RLE8 (8 bits) or RLE4 (4 bits); positive width and height within the
// limits above. Everything else (bit fields, top-down rows, other depths) is refused.
// On success the reader stands at the colour table.
// CheckHeader says which rule a refused header broke; ParseHeader only whether it was.
core::Refusal CheckHeader(ByteReader& reader, DibFormat& out);
std::optional<DibFormat> ParseHeader(ByteReader& reader);

// Bytes the colour table occupies after the header.
std::size_t ColorTableBytes(const DibFormat& format, ColorUse use);

// The colour table: for ColorUse::Rgb, 0x00BBGGRR colours (as COLORREF); for palette
// indices, the indices. Entries past the table are 0 (black, or palette entry 0), so a
// pixel value the table does not cover stays defined. False when the reader holds less
// than the table.
using ColorTable = std::array<std::uint32_t, 256>;
bool ReadColorTable(ByteReader& reader, const DibFormat& format, ColorUse use, ColorTable& out);

// How many bytes of compressed data a transfer may read when the header does not state
// biSizeImage: as many as the rows take uncompressed, which is what a buffer made for
// such a header holds (compressed data must state its size to be longer).
std::uint64_t RleReadLimit(const DibFormat& format, std::uint32_t lines);

}  // namespace platform::gdi::dib
