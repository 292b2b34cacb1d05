// Builds DIBs for the tests: a header of either form, a colour table and rows of pixels,
// bottom row first, in one buffer laid out as the platform's calls expect them.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/dib.h"

namespace dib_test {

struct TestDib {
  std::vector<std::uint8_t> info;  // header and colour table
  std::vector<std::uint8_t> bits;
  BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(info.data()); }
  BITMAPINFOHEADER& Header() { return Info()->bmiHeader; }
};

inline std::uint32_t Stride(int w, int bits) {
  return static_cast<std::uint32_t>((w * bits + 31) / 32 * 4);
}

// `pixel(x, y)` gives the colour index (or 0x00RRGGBB for 24 bits) of the pixel at column
// x and row y counted from the top of the picture. `table` holds COLORREFs, or palette
// indices when `palette_indices` is set.
inline TestDib MakeDib(int w, int h, int bits, const std::vector<std::uint32_t>& table,
                       const std::function<std::uint32_t(int, int)>& pixel, bool core = false,
                       bool palette_indices = false) {
  TestDib d;
  const std::size_t header = core ? 12 : 40;
  const std::size_t entry = palette_indices ? 2 : core ? 3 : 4;
  d.info.assign(header + entry * table.size(), 0);
  if (core) {
    BITMAPCOREHEADER c{12, static_cast<WORD>(w), static_cast<WORD>(h), 1, static_cast<WORD>(bits)};
    std::memcpy(d.info.data(), &c, sizeof c);
  } else {
    BITMAPINFOHEADER i{};
    i.biSize = 40;
    i.biWidth = w;
    i.biHeight = h;
    i.biPlanes = 1;
    i.biBitCount = static_cast<WORD>(bits);
    i.biClrUsed = bits <= 8 && table.size() < (1u << bits) ? static_cast<DWORD>(table.size()) : 0;
    std::memcpy(d.info.data(), &i, sizeof i);
  }
  for (std::size_t k = 0; k < table.size(); ++k) {
    std::uint8_t* e = d.info.data() + header + k * entry;
    const std::uint32_t c = table[k];
    if (palette_indices) {
      e[0] = static_cast<std::uint8_t>(c);
      e[1] = static_cast<std::uint8_t>(c >> 8);
    } else {
      e[0] = static_cast<std::uint8_t>(c >> 16);  // blue
      e[1] = static_cast<std::uint8_t>(c >> 8);
      e[2] = static_cast<std::uint8_t>(c);  // red
    }
  }
  const std::uint32_t stride = Stride(w, bits);
  d.bits.assign(static_cast<std::size_t>(stride) * h, 0);
  for (int r = 0; r < h; ++r) {
    std::uint8_t* row = d.bits.data() + static_cast<std::size_t>(r) * stride;
    const int y = h - 1 - r;
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = pixel(x, y);
      switch (bits) {
        case 1:
          row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | ((v & 1) << (7 - x % 8)));
          break;
        case 4:
          row[x / 2] = static_cast<std::uint8_t>(row[x / 2] | ((v & 15) << (x % 2 ? 0 : 4)));
          break;
        case 8:
          row[x] = static_cast<std::uint8_t>(v);
          break;
        case 24:
          row[3 * x] = static_cast<std::uint8_t>(v);
          row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
          row[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
          break;
      }
    }
  }
  return d;
}

// The same DIB with run-length bits.
inline void SetRle(TestDib& d, DWORD compression, std::vector<std::uint8_t> stream) {
  d.Header().biCompression = compression;
  d.Header().biSizeImage = static_cast<DWORD>(stream.size());
  d.bits = std::move(stream);
}

}  // namespace dib_test
