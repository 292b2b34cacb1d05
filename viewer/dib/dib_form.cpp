/*
 * Brings a PackedDib to a wanted depth and compression, and cuts rectangles out of uncompressed
 * ones. For a conversion, the form the image already has is compared with the wanted one; only
 * when they differ is a colour table fetched from the platform and handed with the source to
 * ConvertDibDepth. Cutting works on the packed rows directly, reading and storing one pixel at a
 * time, and keeps the depth and colour table.
 */
#include "viewer/dib/dib_form.h"

#include <cstring>

#include "platform/dib.h"
#include "viewer/dib/dib_depth.h"

// Lets the platform build the table: GetDIBits without a bits pointer, on a 1 by 1 bitmap, fills
// in only the header and colours for the selected palette. `table` needs room for 256 entries at 8
// bits. The result is 0 for another depth or when a platform call fails.
UINT ReductionTable(HPALETTE palette, WORD bits, RGBQUAD* table) {
  if (bits != 1 && bits != 4 && bits != 8) return 0;
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = 1;
  info.header.biHeight = 1;
  info.header.biPlanes = 1;
  info.header.biBitCount = bits;
  info.header.biCompression = BI_RGB;
  HBITMAP bitmap = CreateBitmap(1, 1, 1, 8, nullptr);
  HDC dc = CreateCompatibleDC(0);
  UINT count = 0;
  if (bitmap && dc) {
    HPALETTE used = palette ? palette : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    HPALETTE previous = SelectPalette(dc, used, FALSE);
    if (GetDIBits(dc, bitmap, 0, 1, nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                  DIB_RGB_COLORS)) {
      count = DibColorCount(&info.header);
      std::memcpy(table, info.colors, count * sizeof(RGBQUAD));
    }
    SelectPalette(dc, previous, FALSE);
  }
  if (dc) DeleteDC(dc);
  if (bitmap) DeleteObject(bitmap);
  return count;
}

// The result may be `source` itself, so a caller must compare the two handles before freeing
// either.
HGLOBAL DibInForm(HGLOBAL source, DWORD compression, WORD bit_count, HPALETTE palette,
                  BOOL* exact) {
  if (exact) *exact = TRUE;
  WORD own_bits = 0;
  DWORD own_compression = 0;
  if (!GetDibForm(source, &own_bits, &own_compression)) return 0;
  bool core = false;
  if (const void* p = GlobalLock(source)) {
    core = IsCoreHeader(p);
    GlobalUnlock(source);
  }
  // An image with a 12-byte header is converted even when its depth and compression already match,
  // so that the result has a 40-byte header.
  if (own_bits == bit_count && own_compression == compression && !core) return source;
  // At 1 and 4 bits a picture of more colours than the depth holds is mapped to the
  // platform's standard table of the depth (black and white; the sixteen standard
  // colours), which the default palette gives, whatever the image's palette begins with.
  RGBQUAD table[256];
  const HPALETTE reduction = bit_count < 8 ? 0 : palette;
  // A count of 0 does not end the conversion here: 24 bits out needs no table, nor does an indexed
  // image whose indices fit.
  const UINT count = bit_count <= 8 ? ReductionTable(reduction, bit_count, table) : 0;
  return ConvertDibDepth(source, compression, bit_count, table, count, exact);
}

namespace {

// Pixel x of a packed row at `bits` bits: its index, or for 24 bits its three bytes as one.
DWORD PixelAt(const BYTE* row, LONG x, WORD bits) {
  // The leftmost pixel sits in the highest bits: at 1 bit, x = 10 is byte 1 shifted right by 5; at
  // 4 bits, x = 5 is the low half of byte 2.
  switch (bits) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4:
      return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
    case 8:
      return row[x];
    default:
      return static_cast<DWORD>(row[3 * x]) | (static_cast<DWORD>(row[3 * x + 1]) << 8) |
             (static_cast<DWORD>(row[3 * x + 2]) << 16);
  }
}

// Stores a pixel into a row that starts zeroed.
void PutPixel(BYTE* row, LONG x, WORD bits, DWORD value) {
  switch (bits) {
    case 1:
      row[x >> 3] |= static_cast<BYTE>((value & 1) << (7 - (x & 7)));
      break;
    case 4:
      row[x >> 1] |= static_cast<BYTE>((value & 0x0F) << ((x & 1) ? 0 : 4));
      break;
    case 8:
      row[x] = static_cast<BYTE>(value);
      break;
    default:
      row[3 * x] = static_cast<BYTE>(value);
      row[3 * x + 1] = static_cast<BYTE>(value >> 8);
      row[3 * x + 2] = static_cast<BYTE>(value >> 16);
      break;
  }
}

}  // namespace

// `part` may reach outside the image; pixels there stay zero, which is index 0, or black at 24
// bits. The source is only read, and the result is a new block.
HGLOBAL DibPart(HGLOBAL source, const RECT& part) {
  const LONG part_width = static_cast<LONG>(part.right) - part.left;
  const LONG part_height = static_cast<LONG>(part.bottom) - part.top;
  if (part_width <= 0 || part_height <= 0 || part_width > 0xFFFF || part_height > 0xFFFF) return 0;
  const BYTE* p = source ? static_cast<const BYTE*>(GlobalLock(source)) : nullptr;
  if (!p) return 0;
  struct Unlock {
    HGLOBAL h;
    ~Unlock() { GlobalUnlock(h); }
  } unlock{source};
  const DWORD size = GlobalSize(source);
  if (size < sizeof(BITMAPINFOHEADER) || IsCoreHeader(p)) return 0;
  BITMAPINFOHEADER h;
  std::memcpy(&h, p, sizeof h);
  const WORD bits = h.biBitCount;
  if (h.biSize < sizeof h || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight <= 0 ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 24))
    return 0;
  const DWORD offset = DibBitsOffset(p);
  const DWORD stride = DibRowStride(static_cast<DWORD>(h.biWidth), bits);
  // The offset is tested first so that `size - offset` cannot wrap, and the product is taken in 64
  // bits.
  if (offset > size ||
      static_cast<unsigned long long>(stride) * static_cast<DWORD>(h.biHeight) > size - offset)
    return 0;

  const DWORD part_stride = DibRowStride(static_cast<DWORD>(part_width), bits);
  const unsigned long long part_bytes =
      static_cast<unsigned long long>(part_stride) * static_cast<DWORD>(part_height);
  if (offset + part_bytes > 0xFFFFFFFFull) return 0;
  // The zeroed block matters: PutPixel ORs into the bytes below 8 bits, and pixels outside the
  // source are never written.
  HGLOBAL result = GlobalAlloc(GHND, static_cast<DWORD>(offset + part_bytes));
  if (!result) return 0;
  BYTE* q = static_cast<BYTE*>(GlobalLock(result));
  if (!q) {
    GlobalFree(result);
    return 0;
  }
  // The header and table as they are, with the part's size.
  std::memcpy(q, p, offset);
  BITMAPINFOHEADER out = h;
  out.biWidth = part_width;
  out.biHeight = part_height;
  out.biSizeImage = static_cast<DWORD>(part_bytes);
  std::memcpy(q, &out, sizeof out);

  const BYTE* in = p + offset;
  BYTE* to = q + offset;
  for (LONG j = 0; j < part_height; ++j) {
    const LONG y = part.top + j;  // the source row, counted from the top
    if (y < 0 || y >= h.biHeight) continue;
    // Rows are stored bottom-up in both images: with a height of 10, a top of 2 and a part 3 high,
    // j = 0 reads stored row 7 and writes stored row 2.
    const BYTE* row = in + static_cast<std::size_t>(h.biHeight - 1 - y) * stride;
    BYTE* out_row = to + static_cast<std::size_t>(part_height - 1 - j) * part_stride;
    for (LONG i = 0; i < part_width; ++i) {
      const LONG x = part.left + i;
      if (x < 0 || x >= h.biWidth) continue;
      PutPixel(out_row, i, bits, PixelAt(row, x, bits));
    }
  }
  GlobalUnlock(result);
  return result;
}
