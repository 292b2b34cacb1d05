// The GIF writer: one non-interlaced GIF87a image with a global colour table, LZW
// compressed, written through a 16384-byte output buffer.
//
// The encoder's string table is a set of (prefix code, pixel) pairs looked up in a small
// open-addressing hash table that is emptied at every clear code; it finds exactly the
// strings a tree of nodes would, so the codes written are the same.
#include <cstdint>
#include <cstring>

#include "viewer/dib/show_warning.h"
#include "viewer/gif/gif.h"

namespace {

constexpr int kOutputBufferSize = 16384;
constexpr int kMaxCode = 4095;
constexpr int kSubBlockBits = 2040;  // 255 bytes: the count byte and 254 data bytes
constexpr int kHashSize = 16384;     // four times the table, so chains stay short
constexpr int kPixelChunk = 16384;

struct GifWriter {
  HFILE file = HFILE_ERROR;
  bool failed = false;  // a write came up short
  BYTE* output = nullptr;
  int output_count = 0;
  // Code packing: byte 0 receives the count; bits are placed from bit 8 on. Eight spare
  // bytes let a code be or-ed in with one 64-bit store.
  BYTE sub_block[256 + 8];
  int bit_pos = 8;
  // The DIB being written, for FetchDibPixel.
  const BYTE* bits = nullptr;
  int width = 0;
  int height = 0;
  int depth = 8;
  DWORD stride = 0;
  // Pixel cursor.
  int x = 0;
  int y = 0;
  long long left = 0;
};

GifWriter g_writer;

void WriteOut(const BYTE* bytes, UINT count) {
  GifWriter& w = g_writer;
  if (count == 0 || w.failed) return;
  if (_lwrite(w.file, bytes, count) != count) w.failed = true;
}

// Unpacks a run of pixels of the current row into bytes.
void UnpackRow(const BYTE* row, int x0, int count, BYTE* out) {
  const int depth = g_writer.depth;
  if (depth == 8) {
    std::memcpy(out, row + x0, static_cast<std::size_t>(count));
  } else if (depth == 4) {
    for (int i = 0; i < count; ++i) {
      const int x = x0 + i;
      const BYTE b = row[x >> 1];
      out[i] = (x & 1) ? (b & 0x0F) : (b >> 4);
    }
  } else {
    for (int i = 0; i < count; ++i) {
      const int x = x0 + i;
      out[i] = (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
  }
}

// The pixel source SaveGifFile hands the encoder: whole runs of rows at a time.
int NextDibPixels(BYTE* buffer, int capacity) {
  GifWriter& w = g_writer;
  int done = 0;
  while (done < capacity && w.left > 0) {
    int n = w.width - w.x;
    if (n > capacity - done) n = capacity - done;
    if (n > w.left) n = static_cast<int>(w.left);
    const BYTE* row = w.bits + w.stride * static_cast<DWORD>(w.height - 1 - w.y);
    UnpackRow(row, w.x, n, buffer + done);
    done += n;
    w.left -= n;
    w.x += n;
    if (w.x >= w.width) {
      w.x = 0;
      ++w.y;
    }
  }
  return done;
}

// A string of the table: (prefix code << 8 | pixel) in the high 20 bits, its code in the
// low 12. All ones marks an empty slot: the one pair it could stand for gets code 4095,
// which is cleared away as soon as it is made.
using TableEntry = std::uint32_t;
constexpr TableEntry kEmpty = 0xFFFFFFFFu;
// The last extension found of each string, (pixel << 12 | code): runs of one colour and
// strings used again find their way without the hash table.
using LastChild = std::uint32_t;

}  // namespace

// ---- Output ----------------------------------------------------------------------------

void GifWriteBytes(const BYTE* bytes, int count) {
  GifWriter& w = g_writer;
  if (count < 0 || w.output_count == kOutputBufferSize) {
    WriteOut(w.output, static_cast<UINT>(w.output_count));
    w.output_count = 0;
    if (count < 0) return;
  }
  while (count > 0) {
    int n = kOutputBufferSize - w.output_count;
    if (n > count) n = count;
    std::memcpy(w.output + w.output_count, bytes, static_cast<std::size_t>(n));
    w.output_count += n;
    bytes += n;
    count -= n;
    if (w.output_count == kOutputBufferSize) {
      WriteOut(w.output, kOutputBufferSize);
      w.output_count = 0;
    }
  }
}

void GifWriteByte(int value) {
  const BYTE b = static_cast<BYTE>(value);
  GifWriteBytes(&b, 1);
}

void GifWriteWord(int value) {
  const BYTE b[2] = {static_cast<BYTE>(value & 0xFF), static_cast<BYTE>((value >> 8) & 0xFF)};
  GifWriteBytes(b, 2);
}

namespace {

// EmitCode, inlined into the encoder.
inline void PutCode(int width, int code) {
  GifWriter& w = g_writer;
  std::uint32_t value = static_cast<std::uint32_t>(code);
  if (w.bit_pos + width > kSubBlockBits || code < 0) {
    // Complete the current byte with the code's lowest bits (all ones for a flush), then
    // close the sub-block; the rest of the code starts the next one.
    const int q = (w.bit_pos + 7) & ~7;
    const int fill = q - w.bit_pos;
    if (fill > 0) {
      const std::uint32_t low = code < 0 ? (1u << fill) - 1 : value & ((1u << fill) - 1);
      w.sub_block[w.bit_pos >> 3] |= static_cast<BYTE>(low << (w.bit_pos & 7));
      w.bit_pos = q;
      width -= fill;
      value >>= fill;
    }
    const int bytes = w.bit_pos / 8;
    w.sub_block[0] = static_cast<BYTE>(bytes - 1);
    if (bytes - 1 != 0) GifWriteBytes(w.sub_block, bytes);
    std::memset(w.sub_block, 0, sizeof w.sub_block);
    w.bit_pos = 8;
  }
  if (code >= 0 && width > 0) {
    std::uint64_t word;
    BYTE* at = w.sub_block + (w.bit_pos >> 3);
    std::memcpy(&word, at, sizeof word);
    word |= static_cast<std::uint64_t>(value & ((1u << width) - 1)) << (w.bit_pos & 7);
    std::memcpy(at, &word, sizeof word);
    w.bit_pos += width;
  }
}

}  // namespace

void EmitCode(int width, int code) { PutCode(width, code); }

namespace {

// The encoder's storage. WriteGif takes it before it creates the file, so that a file is
// never begun that the encoder could not finish.
HGLOBAL g_table_block = 0;
HGLOBAL g_pixel_block = 0;

bool AllocateEncoder() {
  g_table_block =
      GlobalAlloc(GMEM_MOVEABLE, sizeof(TableEntry) * kHashSize + sizeof(LastChild) * 4096 * 2);
  g_pixel_block = GlobalAlloc(GMEM_MOVEABLE, kPixelChunk);
  return g_table_block != 0 && g_pixel_block != 0;
}

void FreeEncoder() {
  if (g_table_block != 0) GlobalFree(g_table_block);
  if (g_pixel_block != 0) GlobalFree(g_pixel_block);
  g_table_block = g_pixel_block = 0;
}

}  // namespace

int CompressLzw(int initial_width, GifPixelSource source) {
  BYTE* storage = g_table_block ? static_cast<BYTE*>(GlobalLock(g_table_block)) : nullptr;
  BYTE* pixels = g_pixel_block ? static_cast<BYTE*>(GlobalLock(g_pixel_block)) : nullptr;
  auto release = [&] {
    if (pixels != nullptr) GlobalUnlock(g_pixel_block);
    if (storage != nullptr) GlobalUnlock(g_table_block);
  };
  if (storage == nullptr || pixels == nullptr) {
    release();
    ShowWarning("%s", "can't allocate heap");
    return -1;
  }
  TableEntry* table = reinterpret_cast<TableEntry*>(storage);
  LastChild* last = reinterpret_cast<LastChild*>(storage + sizeof(TableEntry) * kHashSize);
  LastChild* twice = last + 4096;  // the extension by the same pixel twice
  auto empty_table = [&] {
    std::memset(table, 0xFF, sizeof(TableEntry) * kHashSize);
    std::memset(last, 0xFF, sizeof(LastChild) * 4096 * 2);
  };
  empty_table();

  int width = initial_width;
  const int clear = 1 << (initial_width - 1);
  const int end = clear + 1;
  int next = clear + 2;
  int width_max = (1 << width) - 1;

  const BYTE* p = pixels;
  const BYTE* p_end = pixels;
  auto refill = [&]() -> bool {
    const int have = source(pixels, kPixelChunk);
    p = pixels;
    p_end = pixels + (have > 0 ? have : 0);
    return have > 0;
  };

  g_writer.bit_pos = 8;
  std::memset(g_writer.sub_block, 0, sizeof g_writer.sub_block);
  PutCode(width, -1);  // empties the sub-block buffer; writes nothing
  PutCode(width, clear);
  if (!refill()) {
    ShowWarning("%s", "premature end of data");
    release();
    return -1;
  }
  std::uint32_t e = *p++;
  int length = 1;  // pixels in the string e
  for (;;) {
    // Follow the strings the table was last seen to have, as long as they go on. Once a
    // string is long (flat colour, not the short strings of a photograph), a run of one
    // colour is followed two pixels a step.
    while (p != p_end) {
      const std::uint32_t c0 = p[0];
      if (length >= 6 && p + 1 < p_end && p[1] == c0) {
        const LastChild two = twice[e];
        if ((two >> 12) == c0) {
          e = two & 0xFFF;
          p += 2;
          length += 2;
          continue;
        }
        const LastChild one = last[e];
        if ((one >> 12) != c0) break;
        const LastChild then = last[one & 0xFFF];
        if ((then >> 12) == c0) {
          twice[e] = (c0 << 12) | (then & 0xFFF);
          e = then & 0xFFF;
          p += 2;
          length += 2;
          continue;
        }
        e = one & 0xFFF;
        ++p;
        ++length;
        continue;
      }
      // A string of one pixel has too many extensions for the last one to be a good
      // guess; the hash table is asked at once.
      if (length < 2) break;
      const LastChild hint = last[e];
      if ((hint >> 12) != c0) break;
      e = hint & 0xFFF;
      ++p;
      ++length;
    }
    if (p == p_end) {
      if (!refill()) break;
      continue;
    }
    const std::uint32_t c = *p++;
    const std::uint32_t key = (e << 8) | c;
    std::uint32_t h = (key * 2654435761u) >> (32 - 14);
    TableEntry entry;
    while ((entry = table[h]) != kEmpty) {
      if ((entry >> 12) == key) break;
      h = (h + 1) & (kHashSize - 1);
    }
    if (entry != kEmpty) {
      last[e] = (c << 12) | (entry & 0xFFF);
      e = entry & 0xFFF;
      ++length;
      continue;
    }
    // Not there: add it, write out e, and start a new string with c.
    table[h] = (key << 12) | static_cast<std::uint32_t>(next);
    last[e] = (c << 12) | static_cast<std::uint32_t>(next);
    PutCode(width, static_cast<int>(e));
    if (next > width_max) {
      ++width;
      width_max = (1 << width) - 1;
    }
    if (next < kMaxCode) {
      ++next;
    } else {
      empty_table();
      PutCode(width, clear);
      width = initial_width;
      width_max = (1 << width) - 1;
      next = clear + 2;
    }
    e = c;
    length = 1;
  }
  PutCode(width, static_cast<int>(e));
  PutCode(width, end);
  PutCode(width, -1);
  release();
  return 0;
}

// ---- The DIB as a pixel source ------------------------------------------------------------

int FetchDibPixel(int x, int y) {
  const GifWriter& w = g_writer;
  const BYTE* row = w.bits + w.stride * static_cast<DWORD>(w.height - 1 - y);
  BYTE pixel;
  UnpackRow(row, x, 1, &pixel);
  return pixel;
}

int NextGifPixel() {
  GifWriter& w = g_writer;
  if (w.left <= 0) return -1;
  --w.left;
  const int pixel = FetchDibPixel(w.x, w.y);
  if (++w.x >= w.width) {
    w.x = 0;
    ++w.y;
  }
  return pixel;
}

int WriteGif(LPCSTR file_name, int width, int height, int depth, const BYTE* red, const BYTE* green,
             const BYTE* blue, GifPixelSource source) {
  GifWriter& w = g_writer;
  const int m = depth < 2 ? 2 : depth;
  w.x = w.y = 0;
  w.left = static_cast<long long>(width) * height;
  w.failed = false;
  w.output_count = 0;
  if (w.left <= 0) {
    ShowWarning("%s", "premature end of data");
    return -1;
  }
  HGLOBAL output_block = GlobalAlloc(GMEM_MOVEABLE, kOutputBufferSize);
  w.output = output_block ? static_cast<BYTE*>(GlobalLock(output_block)) : nullptr;
  if (w.output == nullptr || !AllocateEncoder()) {
    if (w.output != nullptr) GlobalUnlock(output_block);
    if (output_block != 0) GlobalFree(output_block);
    w.output = nullptr;
    FreeEncoder();
    ShowWarning("%s", "can't allocate heap");
    return -1;
  }
  OFSTRUCT record;
  w.file = OpenFile(file_name, &record, OF_CREATE | OF_READWRITE);
  if (w.file == HFILE_ERROR) {
    GlobalUnlock(output_block);
    GlobalFree(output_block);
    w.output = nullptr;
    FreeEncoder();
    ShowWarning("%s", "Unable to save the specified file");
    return -1;
  }

  GifWriteBytes(reinterpret_cast<const BYTE*>("GIF87a"), 6);
  GifWriteWord(width);
  GifWriteWord(height);
  GifWriteByte(0x80 | ((depth - 1) << 4) | (depth - 1));
  GifWriteByte(0);
  GifWriteByte(0);
  for (int i = 0; i < (1 << depth); ++i) {
    GifWriteByte(red[i]);
    GifWriteByte(green[i]);
    GifWriteByte(blue[i]);
  }
  GifWriteByte(',');
  GifWriteWord(0);
  GifWriteWord(0);
  GifWriteWord(width);
  GifWriteWord(height);
  GifWriteByte(0);
  GifWriteByte(m);
  CompressLzw(m + 1, source);
  GifWriteByte(0);
  GifWriteByte(';');
  GifWriteBytes(nullptr, -1);
  GlobalUnlock(output_block);
  GlobalFree(output_block);
  w.output = nullptr;
  FreeEncoder();
  // A failed write has marked the file: the close then keeps the previous file.
  const bool closed = _lclose(w.file) != HFILE_ERROR;
  w.file = HFILE_ERROR;
  if (w.failed || !closed) {
    ShowWarning("%s", "Unable to save the specified file");
    return -1;
  }
  return 0;
}

int SaveGifFile(LPCSTR file_name, const BITMAPINFOHEADER* header, const BYTE* bits) {
  const int depth = header->biBitCount;
  if (depth != 1 && depth != 4 && depth != 8) {
    ShowWarning("A %d-bit image cannot be saved as GIF (256 colours at most)", depth);
    return -1;
  }
  BYTE red[256] = {}, green[256] = {}, blue[256] = {};
  // Entries beyond the DIB's own colours have no colour: they stay black.
  const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) +
                                                          sizeof(BITMAPINFOHEADER));
  const int colors = DibColorCount(header);
  for (int i = 0; i < (1 << depth) && i < colors; ++i) {
    red[i] = table[i].rgbRed;
    green[i] = table[i].rgbGreen;
    blue[i] = table[i].rgbBlue;
  }
  GifWriter& w = g_writer;
  w.bits = bits;
  w.width = header->biWidth & 0xFFFF;
  w.height = header->biHeight & 0xFFFF;
  w.depth = depth;
  w.stride = DibRowStride(static_cast<DWORD>(w.width), static_cast<DWORD>(depth));
  return WriteGif(file_name, w.width, w.height, depth, red, green, blue, NextDibPixels);
}
