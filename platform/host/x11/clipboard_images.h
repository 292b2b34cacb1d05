// Images on the desktop clipboard: the platform keeps a packed DIB (information header,
// colour table, pixel rows bottom-up), other programs offer BMP files and PNG images.
// Everything that comes from another program is checked before it is used.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/byte_reader.h"

namespace platform::host::x11 {

using Bytes = std::vector<std::uint8_t>;

// A packed DIB the platform's DIB calls accept: a 40- or 12-byte header, 1, 4, 8 or 24 bits,
// uncompressed or RLE8/RLE4 with matching depth, bottom-up, every byte present.
bool IsPlatformDib(const Bytes& dib);

// A BMP file, a packed DIB of any header form and depth, or a PNG image turned into a
// platform DIB: kept as it is where it already fits, otherwise decoded and written at 24
// bits. Refusal::None, or the rule that refused the bytes; `dib` is set only when accepted.
// Sides up to core::kMaxImageSide are read.
core::Refusal DibFromBmpFile(const Bytes& file, Bytes& dib);
core::Refusal NormalizeDib(const Bytes& packed, Bytes& dib);
core::Refusal DibFromPng(const Bytes& png, Bytes& dib);

// Whether a reader above accepted its bytes (for code that sees Xlib's None macro).
inline bool Accepted(core::Refusal refusal) { return refusal == core::Refusal::None; }

// A platform DIB as a BMP file (the file header added in front), and as a PNG image. False
// for a DIB that does not read.
bool BmpFileFromDib(const Bytes& dib, Bytes& file);
bool PngFromDib(const Bytes& dib, Bytes& png);

}  // namespace platform::host::x11
