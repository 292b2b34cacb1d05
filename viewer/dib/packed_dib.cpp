#include "viewer/dib/packed_dib.h"

#include <cstring>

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
