#include "viewer/dib/packed_dib.h"

#include <cstring>

namespace {

// What the block's own header says of its size and form.
struct HeaderFields {
  LONG width = 0;
  LONG height = 0;
  WORD bit_count = 0;
  DWORD compression = BI_RGB;
};

// Reads them from a 12-byte header (uncompressed, its sizes unsigned 16 bits) or a 40-byte
// one. False for no block, one that cannot be locked, or one too short for its header.
bool ReadHeaderFields(HGLOBAL dib, HeaderFields* fields) {
  const void* p = dib ? GlobalLock(dib) : nullptr;
  if (!p) return false;
  const DWORD size = GlobalSize(dib);
  bool ok = true;
  if (size >= sizeof(BITMAPCOREHEADER) && IsCoreHeader(p)) {
    BITMAPCOREHEADER core;
    std::memcpy(&core, p, sizeof core);
    fields->width = core.bcWidth;
    fields->height = core.bcHeight;
    fields->bit_count = core.bcBitCount;
    fields->compression = BI_RGB;
  } else if (size >= sizeof(BITMAPINFOHEADER)) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    fields->width = h.biWidth;
    fields->height = h.biHeight;
    fields->bit_count = h.biBitCount;
    fields->compression = h.biCompression;
  } else {
    ok = false;
  }
  GlobalUnlock(dib);
  return ok;
}

}  // namespace

WORD DibColorCount(const void* header) {
  WORD bits;
  if (IsCoreHeader(header)) {
    BITMAPCOREHEADER core;
    std::memcpy(&core, header, sizeof core);
    bits = core.bcBitCount;
  } else {
    BITMAPINFOHEADER info;
    std::memcpy(&info, header, sizeof info);
    if (info.biClrUsed != 0) return static_cast<WORD>(info.biClrUsed & 0xFFFF);
    bits = info.biBitCount;
  }
  switch (bits) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

UINT DibColorTableSize(const void* header) {
  return static_cast<UINT>(DibColorCount(header)) *
         (IsCoreHeader(header) ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD));
}

UINT DibBitsOffset(const void* header) {
  DWORD size;
  std::memcpy(&size, header, sizeof size);
  return (size & 0xFFFF) + DibColorTableSize(header);
}

BOOL GetDibHeader(HGLOBAL dib, BITMAPINFOHEADER* header) {
  if (dib == 0 || header == nullptr) return FALSE;
  const void* block = GlobalLock(dib);
  if (block == nullptr) return FALSE;
  // A core header is only 12 bytes; the block may hold no more than that and its table.
  const DWORD available = GlobalSize(dib);
  std::memset(header, 0, sizeof *header);
  std::memcpy(header, block, available < sizeof *header ? available : sizeof *header);
  if (!IsCoreHeader(header)) {
    if (header->biSizeImage == 0) {
      header->biSizeImage = DibRowStride(static_cast<DWORD>(header->biWidth), header->biBitCount) *
                            static_cast<DWORD>(header->biHeight);
    }
    if (header->biClrUsed == 0) header->biClrUsed = DibColorCount(header);
  }
  GlobalUnlock(dib);
  return TRUE;
}

BOOL GetDibForm(HGLOBAL dib, WORD* bit_count, DWORD* compression) {
  HeaderFields f;
  if (!ReadHeaderFields(dib, &f)) return FALSE;
  *bit_count = f.bit_count;
  *compression = f.compression;
  return TRUE;
}

BOOL GetDibExtent(HGLOBAL dib, LONG* width, LONG* height) {
  HeaderFields f;
  if (!ReadHeaderFields(dib, &f)) return FALSE;
  *width = f.width;
  *height = f.height;
  return TRUE;
}
