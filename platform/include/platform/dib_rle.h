// The run-length formats of 8-bit and 4-bit DIBs, as pure functions over byte buffers: what
// GetDIBits and SetDIBits use, offered to programs that convert DIBs in memory without a
// device (a screen of 256 colours cannot hold a 24-bit picture on the way).
//
// A stream is a sequence of two-byte codes, rows from the bottom of the picture up:
//   n c        (n > 0) n pixels: RLE8 all of index c; RLE4 alternating c >> 4 and c & 15
//   0 0        end of line: continue at the start of the next row
//   0 1        end of the bitmap
//   0 2 dx dy  move right by dx and up by dy rows; the pixels passed over are left alone
//   0 n ...    (n >= 3) n pixels given one by one (RLE8 one byte each, RLE4 two a byte),
//              padded to an even number of bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::gdi::dib {

enum class RleKind : std::uint8_t { Rle8, Rle4 };

// A destination for decoding: `height` rows of `width` colour indices, one byte each,
// row 0 the first row of the stream (the bottom row of the picture), rows `stride` bytes
// apart. `written`, when not null, has the same layout and gets 1 for every pixel the
// stream sets, so that callers can leave the others as they were.
struct IndexImage {
  std::uint8_t* pixels = nullptr;
  std::uint8_t* written = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;
  // The stream row that image row 0 holds: the rows below it are decoded and passed over,
  // so that a part of a large picture needs room for that part only.
  int first_row = 0;
};

struct RleDecodeResult {
  bool reached_end = false;  // the stream's end-of-bitmap code, or the last row passed
  std::size_t consumed = 0;  // bytes of the stream read
};

// Decodes `size` bytes at `stream` into `image`. Malformed streams (runs past the end of a
// row, moves past the image, a stream cut short, an absolute run longer than the data)
// never write outside the image and never read past `size`: pixels past the end of a row
// are dropped, and decoding stops where the data or the image ends.
RleDecodeResult DecodeRle(RleKind kind, const std::uint8_t* stream, std::size_t size,
                          const IndexImage& image);

// Appends the encoding of `height` rows of `width` indices (row 0 first, rows `stride`
// bytes apart; RLE4 takes the low four bits of each) to `out` and returns its length.
// Every row ends with an end of line, the last with the end of the bitmap instead.
std::size_t EncodeRle(RleKind kind, const std::uint8_t* pixels, int width, int height,
                      std::ptrdiff_t stride, std::vector<std::uint8_t>& out);

// The most bytes one encoded row of `width` pixels takes, its end code included: two a
// pixel (encoded runs of one pixel) and two.
constexpr std::size_t RleRowBound(int width) {
  return 2 * static_cast<std::size_t>(width > 0 ? width : 0) + 2;
}

// Encodes one row into `out` (room for RleRowBound(width) bytes), ending it with an end of
// line, or with the end of the bitmap when it is the last; returns the end of what it wrote.
std::uint8_t* EncodeRleRow(RleKind kind, const std::uint8_t* pixels, int width, bool last,
                           std::uint8_t* out);

}  // namespace platform::gdi::dib
