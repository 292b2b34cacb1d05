#include "viewer/transform/transform.h"

#include <array>
#include <cstring>
#include <utility>

#include "viewer/dib/packed_dib.h"
#include "viewer/dib/show_warning.h"

namespace {

// T: the byte's pixels in reverse order (bits reversed for 1 bit, nibbles swapped for 4).
constexpr std::array<BYTE, 256> MakeReverseTable(int depth) {
  std::array<BYTE, 256> t{};
  for (int v = 0; v < 256; ++v) {
    if (depth == 1) {
      int r = 0;
      for (int b = 0; b < 8; ++b) r |= ((v >> b) & 1) << (7 - b);
      t[v] = static_cast<BYTE>(r);
    } else if (depth == 4) {
      t[v] = static_cast<BYTE>(((v & 0x0F) << 4) | (v >> 4));
    } else {
      t[v] = static_cast<BYTE>(v);
    }
  }
  return t;
}

constexpr auto kReverse1 = MakeReverseTable(1);
constexpr auto kReverse4 = MakeReverseTable(4);

// After a packed row has been reversed byte for byte, its pad bits stand in front of the
// first pixel. Rotating the row's n data bytes left by `shift` bits (less than 8) brings
// the pixels back to the start and the pad bits behind the last pixel.
void RotateRowLeft(BYTE* row, DWORD n, int shift) {
  if (shift == 0 || n == 0) return;
  const BYTE front = row[0];
  for (DWORD i = 0; i + 1 < n; ++i) {
    row[i] = static_cast<BYTE>((row[i] << shift) | (row[i + 1] >> (8 - shift)));
  }
  row[n - 1] = static_cast<BYTE>((row[n - 1] << shift) | (front >> (8 - shift)));
}

}  // namespace

int TransformDib(const BITMAPINFOHEADER* header, BYTE* bits, int choice) {
  const LONG w = header->biWidth;
  const LONG h = header->biHeight;
  const int d = header->biBitCount;
  ShowWarning("flipping %d", choice);
  if (w <= 0 || h <= 0 || bits == nullptr) return 0;
  if (d != 1 && d != 4 && d != 8 && d != 24) return 0;

  const DWORD stride = DibRowStride(static_cast<DWORD>(w), static_cast<DWORD>(d));
  const DWORD row_bits = static_cast<DWORD>(w) * static_cast<DWORD>(d);
  const DWORD n = (row_bits + 7) / 8;                          // data bytes of a row
  const int shift = static_cast<int>((8 - row_bits % 8) % 8);  // pad bits in the last byte
  const BYTE* table = d == 1 ? kReverse1.data() : d == 4 ? kReverse4.data() : nullptr;

  for (LONG i = 0; i < (h + 1) / 2; ++i) {
    BYTE* top = bits + stride * static_cast<DWORD>(i);
    BYTE* bottom = bits + stride * static_cast<DWORD>(h - 1 - i);
    const bool middle = top == bottom;
    if (d == 24) {
      // Three bytes a pixel, moved whole.
      const DWORD pixels = static_cast<DWORD>(w);
      const DWORD steps = middle ? pixels / 2 : pixels;
      BYTE* p = top;
      BYTE* q = bottom + 3 * pixels;
      for (DWORD k = 0; k < steps; ++k) {
        q -= 3;
        std::swap(p[0], q[0]);
        std::swap(p[1], q[1]);
        std::swap(p[2], q[2]);
        p += 3;
      }
      continue;
    }
    const DWORD steps = middle ? (d == 8 ? static_cast<DWORD>(w) / 2 : (n + 1) / 2) : n;
    BYTE* p = top;
    BYTE* q = bottom + n;
    for (DWORD k = 0; k < steps; ++k) {
      --q;
      const BYTE t = table ? table[*p] : *p;
      *p = table ? table[*q] : *q;
      ++p;
      *q = t;
    }
    if (shift != 0) {
      RotateRowLeft(top, n, shift);
      if (!middle) RotateRowLeft(bottom, n, shift);
    }
  }
  return 0;
}

BOOL TurnPackedDib(HGLOBAL dib, int choice) {
  BYTE* bytes = dib ? static_cast<BYTE*>(GlobalLock(dib)) : nullptr;
  if (!bytes) return FALSE;
  BOOL turned = FALSE;
  BITMAPINFOHEADER own;
  const DWORD size = GlobalSize(dib);
  if (size >= sizeof own && !IsCoreHeader(bytes)) {
    std::memcpy(&own, bytes, sizeof own);
    const WORD d = own.biBitCount;
    const DWORD offset = DibBitsOffset(bytes);
    const bool form = own.biSize >= sizeof own && own.biCompression == BI_RGB &&
                      (d == 1 || d == 4 || d == 8 || d == 24) && own.biWidth > 0 &&
                      own.biHeight > 0;
    // Every row the turn touches must lie inside the block.
    if (form && offset <= size &&
        static_cast<unsigned long long>(DibRowStride(static_cast<DWORD>(own.biWidth), d)) *
                static_cast<DWORD>(own.biHeight) <=
            size - offset) {
      TransformDib(&own, bytes + offset, choice);
      turned = TRUE;
    }
  }
  GlobalUnlock(dib);
  return turned;
}
