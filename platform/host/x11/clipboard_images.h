// Images on the desktop clipboard: the platform keeps a packed DIB (information header,
// colour table, pixel rows bottom-up), other programs offer BMP files and PNG images.
// Everything that comes from another program is checked before it is used.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::host::x11 {

using Bytes = std::vector<std::uint8_t>;

// A packed DIB the platform's DIB calls accept: a 40- or 12-byte header, 1, 4, 8 or 24 bits,
// uncompressed or RLE8/RLE4 with matching depth, bottom-up, every byte present.
bool IsPlatformDib(const Bytes& dib);

// A BMP file (or a packed DIB of another header form or depth) turned into a platform DIB:
// kept as it is where it already fits, otherwise decoded and written at 24 bits. False for
// anything malformed.
bool DibFromBmpFile(const Bytes& file, Bytes& dib);
bool NormalizeDib(const Bytes& packed, Bytes& dib);

// A platform DIB as a BMP file (the file header added in front).
bool BmpFileFromDib(const Bytes& dib, Bytes& file);

bool PngFromDib(const Bytes& dib, Bytes& png);
bool DibFromPng(const Bytes& png, Bytes& dib);

}  // namespace platform::host::x11
