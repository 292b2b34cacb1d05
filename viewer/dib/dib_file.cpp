#include "viewer/dib/dib_file.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "viewer/dib/large_block.h"

namespace {

constexpr WORD kBitmapSignature = 0x4D42;  // "BM"
constexpr UINT kChunk = 32768;             // the most one file transfer moves
constexpr LONG kMaxSide = 32767;           // device bitmaps have 16-bit signed sizes

// The forms the rest of the viewer can draw; anything else is not an image it knows.
bool IsDrawableHeader(const BITMAPINFOHEADER& h) {
  if (h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > kMaxSide || h.biHeight > kMaxSide) {
    return false;
  }
  if (h.biPlanes != 1) return false;
  switch (h.biBitCount) {
    case 1:
    case 24:
      if (h.biCompression != BI_RGB) return false;
      break;
    case 4:
      if (h.biCompression != BI_RGB && h.biCompression != BI_RLE4) return false;
      break;
    case 8:
      if (h.biCompression != BI_RGB && h.biCompression != BI_RLE8) return false;
      break;
    default:
      return false;
  }
  // The colour count is kept in 16 bits; a larger one cannot be a real table.
  return h.biClrUsed <= 0xFFFF;
}

// Reads `count` bytes from the file's current place into `bits` in shares read side by
// side, each through a handle of its own on the same file (the first through `file`). A
// short file leaves the rest of the bits as they were.
void ReadInShares(LPCSTR file_name, HFILE file, BYTE* bits, DWORD count) {
  const LONG start = _llseek(file, 0, 1);
  std::vector<HFILE> handles{file};
  OFSTRUCT record;
  for (std::size_t i = 1; start >= 0 && i < BlockShares(count).Count(); ++i) {
    const HFILE h = OpenFile(file_name, &record, OF_READ);
    if (h == HFILE_ERROR) break;
    handles.push_back(h);
  }
  const BlockShares shares(count, handles.size());
  bool placed = true;
  // A share that would begin past the largest file position cannot be placed (the bits
  // named there lie past the end of any file): the whole read then goes through `file`.
  for (std::size_t i = 1; i < shares.Count(); ++i) {
    const std::int64_t at =
        static_cast<std::int64_t>(start) + static_cast<std::int64_t>(shares.First(i));
    placed = placed && at <= std::numeric_limits<LONG>::max() &&
             _llseek(handles[i], static_cast<LONG>(at), 0) == at;
  }
  if (placed) {
    shares.Run([&](std::size_t i) {
      ReadHuge(handles[i], bits + shares.First(i),
               static_cast<DWORD>(shares.Last(i) - shares.First(i)));
    });
  } else {
    ReadHuge(file, bits, count);
  }
  for (std::size_t i = 1; i < handles.size(); ++i) _lclose(handles[i]);
}

}  // namespace

HGLOBAL ReadDibHeader(HFILE file) {
  if (file == HFILE_ERROR) return 0;
  const LONG start = _llseek(file, 0, 1);
  if (start < 0) return 0;

  BITMAPFILEHEADER file_header;
  if (_lread(file, &file_header, sizeof file_header) != sizeof file_header) return 0;
  DWORD off_bits = file_header.bfOffBits;
  if (file_header.bfType != kBitmapSignature) {
    off_bits = 0;
    if (_llseek(file, start, 0) != start) return 0;
  }

  BITMAPINFOHEADER header;
  if (_lread(file, &header, sizeof header) != sizeof header) return 0;
  const WORD colors = DibColorCount(&header);
  const bool core = header.biSize == sizeof(BITMAPCOREHEADER);
  if (core) {
    BITMAPCOREHEADER c;
    std::memcpy(&c, &header, sizeof c);
    header = BITMAPINFOHEADER{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = c.bcWidth;
    header.biHeight = c.bcHeight;
    header.biPlanes = c.bcPlanes;
    header.biBitCount = c.bcBitCount;
    header.biClrUsed = colors;
    header.biClrImportant = colors;
    // Back to the colour table right after the 12-byte header.
    if (_llseek(file, -static_cast<LONG>(sizeof header - sizeof c), 1) < 0) return 0;
  } else if (header.biSize != sizeof(BITMAPINFOHEADER)) {
    return 0;
  }
  if (!IsDrawableHeader(header)) return 0;

  const DWORD plain_size = DibRowStride(static_cast<DWORD>(header.biWidth), header.biBitCount) *
                           static_cast<DWORD>(header.biHeight);
  // Uncompressed bits are always exactly the rows: a smaller size in the file would leave
  // the drawing calls reading past the block, a larger one only wastes memory.
  if (header.biCompression == BI_RGB || header.biSizeImage == 0) header.biSizeImage = plain_size;
  if (header.biClrUsed == 0) header.biClrUsed = DibColorCount(&header);

  const DWORD table_bytes = static_cast<DWORD>(colors) * sizeof(RGBQUAD);
  HGLOBAL block = GlobalAlloc(GHND, sizeof header + table_bytes);
  if (block == 0) return 0;
  BYTE* p = static_cast<BYTE*>(GlobalLock(block));
  if (p == nullptr) {
    GlobalFree(block);
    return 0;
  }
  std::memcpy(p, &header, sizeof header);
  BYTE* table = p + sizeof header;
  if (colors > 0) {
    // Short tables are not detected: the missing entries stay zero (black).
    if (core) {
      _lread(file, table, static_cast<UINT>(colors) * sizeof(RGBTRIPLE));
      // Widen in place from the last entry down, so that no unread triple is overwritten.
      for (int i = colors - 1; i >= 0; --i) {
        const BYTE b = table[3 * i], g = table[3 * i + 1], r = table[3 * i + 2];
        table[4 * i] = b;
        table[4 * i + 1] = g;
        table[4 * i + 2] = r;
        table[4 * i + 3] = 0;
      }
    } else {
      _lread(file, table, table_bytes);
    }
  }
  GlobalUnlock(block);
  if (off_bits != 0) {
    // Bits said to lie past the largest file position are past the end of any file: they
    // read as nothing, as the bits a short file lacks do.
    const std::int64_t at = static_cast<std::int64_t>(start) + off_bits;
    const LONG reached = at <= std::numeric_limits<LONG>::max()
                             ? _llseek(file, static_cast<LONG>(at), 0)
                             : _llseek(file, 0, 2);
    if (reached < 0) {
      GlobalFree(block);
      return 0;
    }
  }
  return block;
}

HGLOBAL LoadDibFile(LPCSTR file_name) {
  OFSTRUCT record;
  const HFILE file = OpenFile(file_name, &record, OF_READ);
  if (file == HFILE_ERROR) return 0;
  HGLOBAL dib = ReadDibHeader(file);
  if (dib != 0) {
    BITMAPINFOHEADER header;
    GetDibHeader(dib, &header);
    const unsigned long long total = static_cast<unsigned long long>(header.biSize) +
                                     DibColorTableSize(&header) + header.biSizeImage;
    HGLOBAL grown = total > 0xFFFFFFFFull ? 0
                                          : GlobalReAlloc(dib, static_cast<DWORD>(total),
                                                          GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (grown == 0) {
      GlobalFree(dib);
      dib = 0;
    } else {
      dib = grown;
      BYTE* p = static_cast<BYTE*>(GlobalLock(dib));
      if (p == nullptr) {
        GlobalFree(dib);
        dib = 0;
      } else {
        // A short file leaves the rest of the bits zero.
        BYTE* bits = p + DibBitsOffset(p);
        PrepareZeroedBlock(bits, header.biSizeImage);
        ReadInShares(file_name, file, bits, header.biSizeImage);
        GlobalUnlock(dib);
      }
    }
  }
  _lclose(file);
  return dib;
}

BOOL SaveDibFile(LPCSTR file_name, HGLOBAL dib) {
  if (dib == 0) return FALSE;
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
  if (p == nullptr) return FALSE;
  const DWORD size = GlobalSize(dib);
  if (size < sizeof(BITMAPINFOHEADER)) {
    GlobalUnlock(dib);
    return FALSE;
  }
  OFSTRUCT record;
  const HFILE file = OpenFile(file_name, &record, OF_CREATE | OF_READWRITE);
  if (file == HFILE_ERROR) {
    GlobalUnlock(dib);
    return FALSE;
  }
  BITMAPINFOHEADER header;
  std::memcpy(&header, p, sizeof header);
  BITMAPFILEHEADER file_header{};
  file_header.bfType = kBitmapSignature;
  file_header.bfSize = static_cast<DWORD>(sizeof file_header) + size;
  file_header.bfOffBits =
      static_cast<DWORD>(sizeof file_header) + header.biSize + DibColorTableSize(&header);
  bool ok = _lwrite(file, &file_header, sizeof file_header) == sizeof file_header;
  if (ok) ok = WriteHuge(file, p, size) == size;
  GlobalUnlock(dib);
  // The old file is replaced only when every write went through and the close renamed the
  // new one over it.
  // A short write has marked the file failed: the close then drops the new file.
  const bool closed = _lclose(file) != HFILE_ERROR;
  return ok && closed ? TRUE : FALSE;
}

namespace {

template <class Transfer, class Pointer>
DWORD TransferHuge(HFILE file, Pointer buffer, DWORD count, Transfer transfer) {
  DWORD left = count;
  while (left > kChunk) {
    if (transfer(file, buffer, kChunk) != kChunk) return 0;
    left -= kChunk;
    buffer += kChunk;
  }
  if (transfer(file, buffer, static_cast<UINT>(left)) != left) return 0;
  return count;
}

}  // namespace

DWORD ReadHuge(HFILE file, void* buffer, DWORD count) {
  return TransferHuge(file, static_cast<BYTE*>(buffer), count,
                      [](HFILE f, BYTE* b, UINT n) { return _lread(f, b, n); });
}

DWORD WriteHuge(HFILE file, const void* buffer, DWORD count) {
  return TransferHuge(file, static_cast<const BYTE*>(buffer), count,
                      [](HFILE f, const BYTE* b, UINT n) { return _lwrite(f, b, n); });
}
