// Unpacking and packing the rows of 1-, 4- and 8-bit DIBs: most significant bits first
// within a byte, one colour index a pixel in the unpacked form.
#pragma once

#include <cstdint>

namespace platform::gdi::dib {

// Writes the indices of pixels x0 .. x0 + count - 1 of a packed row to `out`.
void UnpackIndices(const std::uint8_t* row, int bits, int x0, int count, std::uint8_t* out);

// Packs `count` indices into a row starting at its first pixel. Bits past the last pixel
// up to the end of its byte are cleared; bytes after it are left alone.
void PackIndices(const std::uint8_t* indices, int count, int bits, std::uint8_t* row);

}  // namespace platform::gdi::dib
