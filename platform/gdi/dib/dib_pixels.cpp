/*
 * Converts index rows between the packed form and one byte a pixel, choosing the layout by bit
 * depth. Neither function checks lengths, so the caller must supply buffers that hold count
 * pixels.
 */
#include "platform/gdi/dib/dib_pixels.h"

#include <cstring>

namespace platform::gdi::dib {

void UnpackIndices(const std::uint8_t* row, int bits, int x0, int count, std::uint8_t* out) {
  switch (bits) {
    case 8:
      std::memcpy(out, row + x0, static_cast<std::size_t>(count));
      return;
    case 4: {
      int x = x0, k = 0;
      // An odd x0 begins in a low nibble, so that pixel goes alone and the pair loop starts on a
      // whole byte: x0 = 3, count = 4 reads byte 1's low half, byte 2, then byte 3's high half.
      if ((x & 1) && k < count) out[k++] = row[x++ >> 1] & 0x0F;
      for (; k + 1 < count; k += 2, x += 2) {
        const std::uint8_t b = row[x >> 1];
        out[k] = b >> 4;
        out[k + 1] = b & 0x0F;
      }
      if (k < count) out[k] = row[x >> 1] >> 4;
      return;
    }
    case 1: {
      for (int k = 0; k < count; ++k) {
        const int x = x0 + k;
        out[k] = (row[x >> 3] >> (7 - (x & 7))) & 1;
      }
      return;
    }
    default:
      std::memset(out, 0, static_cast<std::size_t>(count));
  }
}

void PackIndices(const std::uint8_t* in, int count, int bits, std::uint8_t* row) {
  switch (bits) {
    case 8:
      std::memcpy(row, in, static_cast<std::size_t>(count));
      return;
    case 4: {
      int k = 0;
      for (; k + 1 < count; k += 2) {
        row[k >> 1] = static_cast<std::uint8_t>((in[k] & 0x0F) << 4 | (in[k + 1] & 0x0F));
      }
      if (k < count) row[k >> 1] = static_cast<std::uint8_t>((in[k] & 0x0F) << 4);
      return;
    }
    case 1: {
      const int bytes = (count + 7) / 8;
      for (int b = 0; b < bytes; ++b) {
        std::uint8_t v = 0;
        for (int k = 0; k < 8; ++k) {
          const int x = b * 8 + k;
          // The x < count test stops reads past the input in the last byte: count = 10 fills two
          // bytes, the second from two pixels.
          if (x < count && (in[x] & 1)) v = static_cast<std::uint8_t>(v | (0x80 >> k));
        }
        row[b] = v;
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace platform::gdi::dib
