/*
 * Builds logical palettes from the colours a DIB carries. PaletteFromDib locks the block and
 * passes a 40-byte header straight to PaletteFromHeader. A 12-byte header is first widened by
 * InfoOfCore into a stack copy of the longer form, so a single routine creates the palette in both
 * cases.
 */
#include <cstring>

#include "viewer/dib/dib_gdi.h"

HPALETTE PaletteFromHeader(const BITMAPINFOHEADER* header) {
  if (header == nullptr || header->biSize != sizeof(BITMAPINFOHEADER)) return 0;
  const UINT n = DibColorCount(header);
  UINT entries;
  if (n > 0) {
    entries = n;
  } else if (header->biBitCount == 24) {
    entries = 256;
  } else {
    return 0;
  }
  // The two WORDs ahead of the entries take the space of one entry, so 256 colours need 1028 of
  // these 1032 bytes.
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT,
                            static_cast<UINT>(sizeof(PALETTEENTRY) * (entries + 2)));
  if (block == 0) return 0;
  LOGPALETTE* palette = static_cast<LOGPALETTE*>(LocalLock(block));
  if (palette == nullptr) {
    LocalFree(block);
    return 0;
  }
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(entries);
  PALETTEENTRY* out = palette->palPalEntry;
  if (n > 0) {
    const RGBQUAD* colors = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) +
                                                             sizeof(BITMAPINFOHEADER));
    for (UINT i = 0; i < n; ++i) {
      out[i] = PALETTEENTRY{colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 0};
    }
  } else {
    // The index splits into three bits of red, three of green and two of blue: 77 gives red 5 * 32
    // = 160, green 1 * 32 = 32, blue 1 * 64 = 64.
    for (UINT i = 0; i < 256; ++i) {
      out[i] = PALETTEENTRY{static_cast<BYTE>(32 * (i % 8)), static_cast<BYTE>(32 * ((i / 8) % 8)),
                            static_cast<BYTE>(64 * (i / 64)), 0};
    }
  }
  const HPALETTE result = CreatePalette(palette);
  // CreatePalette keeps its own copy of the entries, so the block can go even on success.
  LocalUnlock(block);
  LocalFree(block);
  return result;
}

namespace {

// A 40-byte header and four-byte table with the colours of a block's 12-byte header and
// three-byte table. False when the block is too short for the table its header promises.
struct InfoWithTable {
  // The table must follow the header directly, because PaletteFromHeader looks for it 40 bytes in.
  BITMAPINFOHEADER header;
  RGBQUAD colors[256];
};

bool InfoOfCore(const BYTE* p, DWORD size, InfoWithTable* info) {
  BITMAPCOREHEADER core;
  std::memcpy(&core, p, sizeof core);
  const UINT count = DibColorCount(p);
  // An 8-bit block needs 12 + 256 * 3 = 780 bytes.
  if (count > 256 || size < sizeof core + DibColorTableSize(p)) return false;
  BITMAPINFOHEADER& h = info->header;
  h = BITMAPINFOHEADER{};
  h.biSize = sizeof h;
  h.biWidth = core.bcWidth;
  h.biHeight = core.bcHeight;
  h.biPlanes = core.bcPlanes;
  h.biBitCount = core.bcBitCount;
  h.biCompression = BI_RGB;
  // At 24 bits this is 0, which leads PaletteFromHeader to the fixed spread.
  h.biClrUsed = count;
  const BYTE* triple = p + sizeof core;
  for (UINT i = 0; i < count; ++i, triple += sizeof(RGBTRIPLE))
    info->colors[i] = RGBQUAD{triple[0], triple[1], triple[2], 0};
  return true;
}

}  // namespace

HPALETTE PaletteFromDib(HGLOBAL dib) {
  if (dib == 0) return 0;
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
  if (p == nullptr) return 0;
  HPALETTE palette = 0;
  const DWORD size = GlobalSize(dib);
  if (size >= sizeof(BITMAPCOREHEADER) && IsCoreHeader(p)) {
    // A block from the clipboard may have a 12-byte header: its colours are the same.
    InfoWithTable info;
    if (InfoOfCore(p, size, &info)) palette = PaletteFromHeader(&info.header);
  } else if (size >= sizeof(BITMAPINFOHEADER)) {
    palette = PaletteFromHeader(reinterpret_cast<const BITMAPINFOHEADER*>(p));
  }
  // Unlocked only now, as PaletteFromHeader reads the colours through p.
  GlobalUnlock(dib);
  return palette;
}
