// The GIF reader. Every part of the file, the header, the blocks before the image and the
// image data, is read through one 16384-byte input buffer, so that a file of many small
// blocks costs few reads; the image is decoded in one pass straight into the DIB, holding at
// most one row of pixel indices besides it.
//
// Decoding speed: for 8-bit images the output rows themselves are the decoder's history.
// A code's string is always a copy of output already written (the string of a new code is
// the previous code's output plus one pixel), so after a clear code every string is copied
// from where it was last written instead of being walked backwards through the prefix
// table one pixel at a time. The prefix and suffix tables are kept in step all the same;
// whenever a stream leaves the well-formed path (a code beyond the next free one, data
// before the first clear code, 1 and 4-bit output), the classic walk takes over and gives
// the same pixels.
#include <cstdint>
#include <cstring>

#include "viewer/gif/gif.h"

namespace {

constexpr int kInputBufferSize = 16384;
constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeWidth = 12;
constexpr int kPayloadSize = 8192;  // sub-block data gathered ahead of the code reader
constexpr WORD kMaxSide = 32767;    // device bitmaps have 16-bit signed sizes

constexpr WORD kCodeMask[kMaxCodeWidth + 1] = {0,   1,   3,   7,    15,   31,  63,
                                               127, 255, 511, 1023, 2047, 4095};

// The file read through a buffer of `size` bytes.
struct GifInput {
  HFILE file = HFILE_ERROR;
  BYTE* data = nullptr;
  UINT size = 0;
  UINT count = 0;  // bytes in the buffer
  UINT pos = 0;    // the next one to take

  // The next byte, or -1 at the end of the file.
  int Byte() {
    if (pos >= count && !Fill()) return -1;
    return data[pos++];
  }
  // Copies up to `n` bytes; the number copied.
  UINT Bytes(void* out, UINT n) {
    BYTE* to = static_cast<BYTE*>(out);
    UINT done = 0;
    while (done < n) {
      if (pos >= count && !Fill()) break;
      UINT k = count - pos;
      if (k > n - done) k = n - done;
      std::memcpy(to + done, data + pos, k);
      pos += k;
      done += k;
    }
    return done;
  }
  // Whether at least one byte could be had (a short read at the end of the file counts,
  // as a plain read of the file would).
  bool Some(void* out, UINT n) { return Bytes(out, n) != 0; }
  // Puts the file back at the first byte not taken from the buffer.
  void GiveBack() {
    if (count > pos) _llseek(file, -static_cast<LONG>(count - pos), 1);
    count = pos = 0;
  }

 private:
  bool Fill() {
    const UINT n = _lread(file, data, size);
    pos = 0;
    count = n == static_cast<UINT>(-1) ? 0 : n;
    return count != 0;
  }
};

struct GifDecoder {
  GifInput input;
  // The code bit stream: the data of the sub-blocks, least significant bit first.
  std::uint64_t bit_buffer = 0;
  int bit_count = 0;
  BYTE payload[kPayloadSize + 8];
  int payload_len = 0;
  int payload_pos = 0;
  bool payload_done = false;
  // An empty sub-block inside the data yields the first byte of the last non-empty one
  // (the sub-block buffer is reused without being refilled).
  BYTE empty_block_byte = 0;
  // Output.
  BYTE* bits = nullptr;
  int width = 0;
  int height = 0;
  int depth = 8;
  int interlaced = 0;
  DWORD stride = 0;
  int rows_stored = 0;
  // String table.
  WORD prefix[kMaxCodes];
  BYTE suffix[kMaxCodes];
  BYTE* where_ptr[kMaxCodes];     // where the string was last written in the DIB
  std::uint32_t meta[kMaxCodes];  // its length, and in bits 16-31 the column it starts at
  BYTE stack[kMaxCodes + 1];
  // LZW state.
  int root = 0;
  int code_width = 0;
  int clear_code = 0;
  int end_code = 0;
  int first_free = 0;
  int next_free = 0;
  int width_limit = 0;
};

GifDecoder g_decoder;

// The one-pixel strings of the roots, so that the copying loop treats a root like any
// string (a pixel is its code's low byte); 16 spare bytes let it be read 16 at a time.
struct RootPixels {
  BYTE pixel[512 + 16];
  constexpr RootPixels() : pixel() {
    for (int i = 0; i < 512; ++i) pixel[i] = static_cast<BYTE>(i);
  }
};
constexpr RootPixels kRootPixels;

// ---- Header parts ------------------------------------------------------------------------

int ReadGifColorTable(GifInput& in, int count, GifScreenInfo* info) {
  for (int i = 0; i < count; ++i) {
    BYTE rgb[3] = {0, 0, 0};
    if (!in.Some(rgb, 3)) return 1;
    info->Red[i] = rgb[0];
    info->Green[i] = rgb[1];
    info->Blue[i] = rgb[2];
  }
  return 0;
}

int SkipGifSubBlocks(GifInput& in) {
  BYTE scratch[256];
  for (;;) {
    const int count = in.Byte();
    if (count < 0) return 1;
    if (count == 0) return 0;
    if (in.Bytes(scratch, static_cast<UINT>(count)) != static_cast<UINT>(count)) return 1;
  }
}

// The header, the colour table and the blocks up to the first image's LZW minimum code
// size byte (or the trailer): 0, or 1 for a file that is not a readable GIF.
int ParseGifHeader(GifInput& in, GifScreenInfo* info) {
  char signature[6];
  if (in.Bytes(signature, 6) != 6) return 1;
  if (std::memcmp(signature, "GIF87a", 6) != 0 && std::memcmp(signature, "GIF89a", 6) != 0) {
    return 1;
  }
  BYTE screen[7] = {0, 0, 0, 0, 0, 0, 0};
  if (!in.Some(screen, 7)) return 1;
  info->Width = static_cast<WORD>(screen[0] | (screen[1] << 8));
  info->Height = static_cast<WORD>(screen[2] | (screen[3] << 8));
  info->ColorCount = static_cast<WORD>(1 << ((screen[4] & 7) + 1));
  if ((screen[4] & 0x80) != 0 && ReadGifColorTable(in, info->ColorCount, info) != 0) return 1;
  for (;;) {
    const int byte = in.Byte();
    if (byte < 0) return 1;
    if (byte == ';') return 0;
    if (byte == '!') {
      if (in.Byte() < 0) return 1;  // the label
      if (SkipGifSubBlocks(in) != 0) return 1;
    } else if (byte == ',') {
      BYTE descriptor[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
      if (!in.Some(descriptor, 9)) return 1;
      const BYTE packed = descriptor[8];
      if ((packed & 0x80) != 0) {
        GifScreenInfo scratch;
        if (ReadGifColorTable(in, 1 << ((packed & 7) + 1), &scratch) != 0) return 1;
      }
      info->Interlaced = (packed & 0x40) != 0 ? 1 : 0;
      return 0;
    }
  }
}

// A header-only PackedDib of the logical screen described, or 0.
HGLOBAL MakeGifDibHeader(const GifScreenInfo& info) {
  // A screen without pixels, or wider or higher than a bitmap can be, is no image to show.
  if (info.Width == 0 || info.Height == 0 || info.Width > kMaxSide || info.Height > kMaxSide) {
    return 0;
  }
  const int n = info.ColorCount;
  const WORD depth = n <= 2 ? 1 : n <= 16 ? 4 : 8;
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = info.Width;
  header.biHeight = info.Height;
  header.biPlanes = 1;
  header.biBitCount = depth;
  header.biCompression = BI_RGB;
  header.biSizeImage = DibRowStride(info.Width, depth) * info.Height;
  header.biClrUsed = static_cast<DWORD>(n);
  header.biClrImportant = static_cast<DWORD>(n);
  HGLOBAL block = GlobalAlloc(GHND, sizeof header + sizeof(RGBQUAD) * static_cast<DWORD>(n));
  if (block == 0) return 0;
  BYTE* p = static_cast<BYTE*>(GlobalLock(block));
  if (p == nullptr) {
    GlobalFree(block);
    return 0;
  }
  std::memcpy(p, &header, sizeof header);
  RGBQUAD* colors = reinterpret_cast<RGBQUAD*>(p + sizeof header);
  for (int i = 0; i < n; ++i) {
    colors[i] = RGBQUAD{info.Blue[i], info.Green[i], info.Red[i], 0};
  }
  GlobalUnlock(block);
  return block;
}

// ---- Input buffer and bit stream -----------------------------------------------------------

int GifReadByte() { return g_decoder.input.Byte(); }

// Copies up to `count` bytes of input; the number copied.
int GifReadBytes(BYTE* out, int count) {
  return static_cast<int>(g_decoder.input.Bytes(out, static_cast<UINT>(count)));
}

// Gathers more sub-block data behind what the code reader has not used yet. A sub-block
// cut short by the end of the file contributes nothing, as it could never be read whole.
void RefillPayload() {
  GifDecoder& d = g_decoder;
  const int keep = d.payload_len - d.payload_pos;
  std::memmove(d.payload, d.payload + d.payload_pos, static_cast<std::size_t>(keep));
  d.payload_len = keep;
  d.payload_pos = 0;
  while (!d.payload_done && d.payload_len <= kPayloadSize - 256) {
    const int count = GifReadByte();
    if (count < 0) {
      d.payload_done = true;
      break;
    }
    if (count == 0) {
      d.payload[d.payload_len++] = d.empty_block_byte;
      continue;
    }
    if (GifReadBytes(d.payload + d.payload_len, count) != count) {
      d.payload_done = true;
      break;
    }
    d.empty_block_byte = d.payload[d.payload_len];
    d.payload_len += count;
  }
}

void ResetLzwDecoder(int root) {
  GifDecoder& d = g_decoder;
  d.root = root;
  d.code_width = root + 1;
  d.width_limit = 1 << (root + 1);
  d.clear_code = 1 << root;
  d.end_code = d.clear_code + 1;
  d.first_free = d.next_free = d.clear_code + 2;
  d.bit_buffer = 0;
  d.bit_count = 0;
  d.payload_len = d.payload_pos = 0;
  d.payload_done = false;
  d.empty_block_byte = 0;
  std::memset(d.prefix, 0, sizeof d.prefix);
  std::memset(d.suffix, 0, sizeof d.suffix);
  std::memset(d.meta, 0, sizeof d.meta);
  for (int i = 0; i < d.clear_code; ++i) {
    d.where_ptr[i] = const_cast<BYTE*>(kRootPixels.pixel + i);
    d.meta[i] = 1;  // one pixel, "column" 0
  }
}

// The next code of the current width, or -1 when the data has run out.
inline int ReadLzwCode(int width) {
  GifDecoder& d = g_decoder;
  if (d.bit_count < width) {
    if (d.payload_len - d.payload_pos >= 8) {
      std::uint64_t word;
      std::memcpy(&word, d.payload + d.payload_pos, sizeof word);
      d.bit_buffer |= word << d.bit_count;
      const int take = (63 - d.bit_count) >> 3;
      d.payload_pos += take;
      d.bit_count += take * 8;
    } else {
      while (d.bit_count < width) {
        if (d.payload_pos == d.payload_len) {
          RefillPayload();
          if (d.payload_pos == d.payload_len) return -1;
        }
        d.bit_buffer |= static_cast<std::uint64_t>(d.payload[d.payload_pos++]) << d.bit_count;
        d.bit_count += 8;
      }
    }
  }
  const int code = static_cast<int>(d.bit_buffer & kCodeMask[width]);
  d.bit_buffer >>= width;
  d.bit_count -= width;
  return code;
}

// ---- Output ----------------------------------------------------------------------------

inline BYTE* DibRowOfStored(int r) {
  GifDecoder& d = g_decoder;
  const int y = GifImageRow(r, d.height, d.interlaced);
  return d.bits + d.stride * static_cast<DWORD>(d.height - 1 - y);
}

// Where decoded pixels go: for 8-bit images straight into the DIB row, otherwise into the
// row buffer that StoreGifRow packs.
struct RowSink {
  BYTE* row = nullptr;  // current row
  int col = 0;
  bool direct = false;
  BYTE* buffer = nullptr;
  int width = 0;
  bool done = false;  // every row of the image has been stored

  void Start(bool direct_rows, BYTE* row_buffer, int w) {
    direct = direct_rows;
    buffer = row_buffer;
    width = w;
    col = 0;
    done = g_decoder.rows_stored >= g_decoder.height;
    row = direct ? (done ? nullptr : DibRowOfStored(g_decoder.rows_stored)) : buffer;
  }
  void FinishRow() {
    if (direct) {
      ++g_decoder.rows_stored;
    } else {
      StoreGifRow(buffer, width);
    }
    col = 0;
    if (g_decoder.rows_stored >= g_decoder.height) {
      done = true;
      row = nullptr;
    } else if (direct) {
      row = DibRowOfStored(g_decoder.rows_stored);
    }
  }
  void Put(BYTE pixel) {
    row[col++] = pixel;
    if (col == width) FinishRow();
  }
  // Pixels in reverse order, as the classic walk gathers them.
  void PutReversed(const BYTE* pixels, int count) {
    while (count > 0 && !done) {
      int n = width - col;
      if (n > count) n = count;
      BYTE* out = row + col;
      for (int i = 0; i < n; ++i) out[i] = pixels[count - 1 - i];
      count -= n;
      col += n;
      if (col == width) FinishRow();
    }
  }
  // Copies `count` pixels written earlier at stored row `src_row`, column `src_col`.
  void PutCopy(int src_row, int src_col, int count) {
    const BYTE* src = DibRowOfStored(src_row) + src_col;
    if (src_col + count <= width && col + count <= width) {
      BYTE* out = row + col;
      if (count <= 16 && src_col + 16 <= width && col + 16 <= width) {
        // One 16-byte move: the source ends before the destination starts, and the bytes
        // past `count` are rewritten by the strings that follow.
        BYTE chunk[16];
        std::memcpy(chunk, src, 16);
        std::memcpy(out, chunk, 16);
      } else {
        std::memmove(out, src, static_cast<std::size_t>(count));
      }
      col += count;
      if (col == width) FinishRow();
      return;
    }
    while (count > 0 && !done) {
      int n = width - col;
      if (n > count) n = count;
      if (n > width - src_col) n = width - src_col;
      std::memmove(row + col, src, static_cast<std::size_t>(n));
      count -= n;
      col += n;
      src_col += n;
      if (src_col == width) {
        src_col = 0;
        ++src_row;
        if (count > 0) src = DibRowOfStored(src_row);
      } else {
        src += n;
      }
      if (col == width) FinishRow();
    }
  }
  // The data ran out: a row that was not finished is not stored. (Copies may have run
  // ahead of the last string within the row, so the whole row is cleared.)
  void DropPartialRow() {
    if (direct && !done) std::memset(row, 0, static_cast<std::size_t>(width));
    col = 0;
  }
  // The end code: a row begun keeps the pixels it got, and no more.
  void EndPartialRow() {
    if (direct && !done && col > 0) {
      std::memset(row + col, 0, static_cast<std::size_t>(width - col));
    }
  }
};

// The LZW state DecodeLzw and CopyRun share.
struct LzwState {
  int width;
  int limit;
  int slot;
  int old;
  int first_char;
  int prev_col;  // where the previous code's string was written

  BYTE* prev_ptr;
};

constexpr int kImageDone = -100;

// The stored-row number of image row y (from the top): GifImageRow the other way round.
int StoredRowOfImageRow(int y) {
  const GifDecoder& d = g_decoder;
  if (!d.interlaced) return y;
  const int h = d.height;
  if (y % 8 == 0) return y / 8;
  if (y % 8 == 4) return (h + 7) / 8 + y / 8;
  if (y % 4 == 2) return (h + 3) / 4 + y / 4;
  return (h + 1) / 2 + y / 2;
}

// The stored-row number of a DIB address.
int StoredRowOf(const BYTE* p) {
  const GifDecoder& d = g_decoder;
  const int dib_row = static_cast<int>(static_cast<DWORD>(p - d.bits) / d.stride);
  return StoredRowOfImageRow(d.height - 1 - dib_row);
}

// The copying decoder's inner loop for 8-bit images, from a clear code on. It keeps the bit
// reader and the output position in registers and takes every code until one it leaves
// to DecodeLzw (a clear or end code, a code beyond the next free one, or -1 when the data
// ran out), which it returns; kImageDone when every row has been stored. Each string is
// kept as where it was written (address, column) and its length; prefixes are kept for the
// walk, and the suffixes, which the walk needs too, are read back from the output when it
// takes over (RecoverSuffixes).
int CopyRun(LzwState& s, RowSink& out, int first_code) {
  GifDecoder& d = g_decoder;
  const int clear = d.clear_code;
  const int w = out.width;
  std::uint64_t bits = d.bit_buffer;
  int count = d.bit_count;
  const BYTE* in = d.payload + d.payload_pos;
  const BYTE* in_end = d.payload + d.payload_len;
  BYTE* row = out.row;
  int col = out.col;
  int width = s.width;
  int limit = s.limit;
  int slot = s.slot;
  int old = s.old;
  std::uint32_t old_len = d.meta[old] & 0xFFFF;
  std::uint32_t prev_col = static_cast<std::uint32_t>(s.prev_col);
  BYTE* prev_ptr = s.prev_ptr;
  int result;
  int c = first_code;

  auto sync = [&] {
    d.bit_buffer = bits;
    d.bit_count = count;
    d.payload_pos = static_cast<int>(in - d.payload);
    d.payload_len = static_cast<int>(in_end - d.payload);
    out.row = row;
    out.col = col;
  };
  auto reload = [&] {
    bits = d.bit_buffer;
    count = d.bit_count;
    in = d.payload + d.payload_pos;
    in_end = d.payload + d.payload_len;
    row = out.row;
    col = out.col;
  };
  auto finish_row = [&]() -> bool {
    sync();
    out.FinishRow();
    reload();
    return out.done;
  };

  goto have_code;
  for (;;) {
    if (count < width) {
      if (in_end - in >= 8) {
        std::uint64_t word;
        std::memcpy(&word, in, sizeof word);
        bits |= word << count;
        const int take = (63 - count) >> 3;
        in += take;
        count += take * 8;
      } else {
        sync();
        c = ReadLzwCode(width);
        reload();
        if (c < 0 || static_cast<unsigned>(c - clear) < 2 || c > slot) {
          result = c;
          break;
        }
        goto have_code;
      }
    }
    c = static_cast<int>(bits & static_cast<unsigned>(limit - 1));
    bits >>= width;
    count -= width;
    if (static_cast<unsigned>(c - clear) < 2 || c > slot) {
      result = c;
      break;
    }
  have_code : {
    BYTE* const here_ptr = row + col;
    const std::uint32_t here_col = static_cast<std::uint32_t>(col);
    std::uint32_t n;
    {
      const bool defining = c == slot;
      // The code being defined is the previous string and its own first pixel again.
      const std::uint32_t meta = defining ? (old_len | (prev_col << 16)) : d.meta[c];
      const BYTE* src = defining ? prev_ptr : d.where_ptr[c];
      n = meta & 0xFFFF;
      const int copy = static_cast<int>(n);
      const int src_col = static_cast<int>(meta >> 16);
      if (copy <= 16 && src_col + 16 <= w && col + 16 <= w) {
        // One 16-byte move: the source ends before the destination starts, and the bytes
        // past the string are rewritten by the strings that follow.
        BYTE chunk[16];
        std::memcpy(chunk, src, 16);
        std::memcpy(row + col, chunk, 16);
        col += copy;
      } else if (src_col + copy <= w && col + copy <= w) {
        std::memmove(row + col, src, static_cast<std::size_t>(copy));
        col += copy;
      } else {
        sync();
        out.PutCopy(StoredRowOf(src), src_col, copy);
        reload();
        if (out.done) {
          result = kImageDone;
          break;
        }
      }
      if (defining) {
        const BYTE first = *prev_ptr;
        if (col == w && finish_row()) {
          result = kImageDone;
          break;
        }
        row[col++] = first;
        ++n;
      }
    }
    if (slot < limit) {
      d.prefix[slot] = static_cast<WORD>(old);
      d.meta[slot] = (old_len + 1) | (prev_col << 16);
      d.where_ptr[slot] = prev_ptr;
      ++slot;
      old = c;
      old_len = n;
      if (slot >= limit && width < kMaxCodeWidth) {
        limit <<= 1;
        ++width;
      }
    }
    prev_col = here_col;
    prev_ptr = here_ptr;
    if (col == w && finish_row()) {
      result = kImageDone;
      break;
    }
  }
  }
  sync();
  s.width = width;
  s.limit = limit;
  s.slot = slot;
  s.old = old;
  s.first_char = *prev_ptr;
  s.prev_col = static_cast<int>(prev_col);
  s.prev_ptr = prev_ptr;
  return result;
}

// The walk takes over from the copying loop: the suffix of every string the loop defined
// (since the clear code, and the stale ones before it that a faulty code may still reach)
// is the last pixel of that string where it was written. A string the walk defines has its
// suffix in the table and a meta of 0.
void RecoverSuffixes() {
  GifDecoder& d = g_decoder;
  const int w = d.width;
  for (int x = d.first_free; x < kMaxCodes; ++x) {
    if (d.meta[x] == 0) continue;
    const int n = static_cast<int>(d.meta[x] & 0xFFFF);
    const int last = static_cast<int>(d.meta[x] >> 16) + n - 1;  // from its row's start
    const BYTE* p = d.where_ptr[x];
    d.suffix[x] = last < w ? p[n - 1] : DibRowOfStored(StoredRowOf(p) + last / w)[last % w];
    d.meta[x] = 0;
  }
}

}  // namespace

// ---- Public routines --------------------------------------------------------------------

int GifImageRow(int r, int height, int interlaced) {
  if (!interlaced) return r;
  const int h = height;
  const int a = h % 8 != 0 ? 1 : 0;
  const int b = h % 4 != 0 ? 1 : 0;
  const int c = h % 2 != 0 ? 1 : 0;
  if (r < (h + 7) / 8) return 8 * r;
  if (r < (h + 3) / 4) return 8 * (r - a) - (h & ~7) + 4;
  if (r < (h + 1) / 2) return 4 * (r - b) - (h & ~3) + 2;
  return 2 * (r - c) - (h & ~1) + 1;
}

int ReadGifHeader(HFILE file, GifScreenInfo* info) {
  BYTE buffer[kInputBufferSize];
  GifInput in;
  in.file = file;
  in.data = buffer;
  in.size = sizeof buffer;
  const int result = ParseGifHeader(in, info);
  in.GiveBack();
  return result;
}

HGLOBAL ReadGifDibHeader(HFILE file) {
  if (file == HFILE_ERROR) return 0;
  GifScreenInfo info{};
  if (ReadGifHeader(file, &info) != 0) return 0;
  return MakeGifDibHeader(info);
}

namespace {

// Decodes the image data that `in` stands at; DecodeGifImage's results.
int DecodeGifInput(const GifInput& in, BYTE* bits, int width, int height, int bit_count,
                   int interlaced) {
  GifDecoder& d = g_decoder;
  d.rows_stored = 0;
  d.input = in;
  d.bits = bits;
  d.width = width;
  d.height = height;
  d.depth = bit_count;
  d.interlaced = interlaced;
  if (width <= 0 || height <= 0 || bits == nullptr) return 0;
  if (bit_count != 1 && bit_count != 4 && bit_count != 8) return 0;
  d.stride = DibRowStride(static_cast<DWORD>(width), static_cast<DWORD>(bit_count));
  HLOCAL row_block = LocalAlloc(LMEM_MOVEABLE, static_cast<UINT>(width) + 1);
  BYTE* row = row_block ? static_cast<BYTE*>(LocalLock(row_block)) : nullptr;
  const int result = row != nullptr ? DecodeLzw(width, row) : 1;
  if (row != nullptr) LocalUnlock(row_block);
  if (row_block != 0) LocalFree(row_block);
  d.input = GifInput{};
  return result;
}

}  // namespace

HGLOBAL LoadGifFile(LPCSTR file_name) {
  OFSTRUCT record;
  const HFILE file = OpenFile(file_name, &record, OF_READ);
  if (file == HFILE_ERROR) return 0;
  // One pass through one buffer: the header and the blocks before the image, then the image.
  HGLOBAL input_block = GlobalAlloc(GMEM_MOVEABLE, kInputBufferSize);
  GifInput in;
  in.file = file;
  in.data = input_block ? static_cast<BYTE*>(GlobalLock(input_block)) : nullptr;
  in.size = kInputBufferSize;
  GifScreenInfo info{};
  HGLOBAL dib = 0;
  if (in.data != nullptr && ParseGifHeader(in, &info) == 0) dib = MakeGifDibHeader(info);
  if (dib != 0) {
    BITMAPINFOHEADER header;
    GetDibHeader(dib, &header);
    const DWORD size = header.biSize + DibColorTableSize(&header) + header.biSizeImage;
    HGLOBAL grown = GlobalReAlloc(dib, size, GMEM_MOVEABLE | GMEM_ZEROINIT);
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
        // Errors in the data keep the rows decoded before them; the rest stays colour 0.
        DecodeGifInput(in, p + DibBitsOffset(p), header.biWidth, header.biHeight, header.biBitCount,
                       info.Interlaced);
        GlobalUnlock(dib);
      }
    }
  }
  if (in.data != nullptr) GlobalUnlock(input_block);
  if (input_block != 0) GlobalFree(input_block);
  _lclose(file);
  return dib;
}

int DecodeGifImage(HFILE file, BYTE* bits, int width, int height, int bit_count, int interlaced) {
  HGLOBAL input_block = GlobalAlloc(GMEM_MOVEABLE, kInputBufferSize);
  GifInput in;
  in.file = file;
  in.data = input_block ? static_cast<BYTE*>(GlobalLock(input_block)) : nullptr;
  in.size = kInputBufferSize;
  int result = 1;
  if (in.data != nullptr) {
    result = DecodeGifInput(in, bits, width, height, bit_count, interlaced);
    GlobalUnlock(input_block);
  }
  if (input_block != 0) GlobalFree(input_block);
  return result;
}

int DecodeLzw(int row_length, BYTE* row_buffer) {
  GifDecoder& d = g_decoder;
  const int size = GifReadByte();
  if (size < 0) return size;
  if (size < 2 || size > 9) return -20;
  ResetLzwDecoder(size);
  const int clear = d.clear_code;
  const int end = d.end_code;
  const int first_free = d.first_free;
  LzwState s{d.code_width, d.width_limit, d.next_free, 0, 0, 0, nullptr};

  const bool direct = d.depth == 8;
  RowSink out;
  out.Start(direct, row_buffer, row_length);
  // Copying is right only from a clear code on, when every defined string lies in the
  // output; until then (and after anything out of the ordinary) strings are walked.
  bool copying = false;
  int pending = -1;
  bool have_pending = false;

  while (!out.done) {
    int c = have_pending ? pending : ReadLzwCode(s.width);
    have_pending = false;
    if (c == end) break;
    if (c < 0) {
      out.DropPartialRow();
      return 0;
    }
    if (c == clear) {
      s.width = d.root + 1;
      s.limit = 1 << s.width;
      s.slot = first_free;
      do {
        c = ReadLzwCode(s.width);
      } while (c == clear);
      if (c == end) break;
      if (c >= s.slot) c = 0;
      s.old = s.first_char = c;
      copying = direct && c >= 0;
      s.prev_col = out.col;
      s.prev_ptr = out.row != nullptr ? out.row + out.col : nullptr;
      out.Put(static_cast<BYTE>(c));
      continue;
    }
    if (copying && c > s.slot) {
      copying = false;
      RecoverSuffixes();
    }
    if (copying) {
      // The copying loop takes this code and the ones after it, up to one it leaves here.
      pending = CopyRun(s, out, c);
      if (pending == kImageDone) break;
      have_pending = true;
      continue;
    }
    // The classic walk through the prefix chain, pixels gathered backwards on the stack.
    int code = c;
    int sp = 0;
    if (code >= s.slot) {
      code = s.old;
      d.stack[sp++] = static_cast<BYTE>(s.first_char);
    }
    while (code >= first_free) {
      if (sp >= kMaxCodes) {
        // Only a corrupt table chains this long: stop as if the data had ended.
        out.DropPartialRow();
        return -3;
      }
      d.stack[sp++] = d.suffix[code];
      code = d.prefix[code];
    }
    d.stack[sp++] = static_cast<BYTE>(code);
    if (s.slot < s.limit) {
      s.first_char = code;
      d.suffix[s.slot] = static_cast<BYTE>(code);
      d.prefix[s.slot] = static_cast<WORD>(s.old);
      d.meta[s.slot] = 0;
      ++s.slot;
      s.old = c;
    }
    if (s.slot >= s.limit && s.width < kMaxCodeWidth) {
      s.limit <<= 1;
      ++s.width;
    }
    out.PutReversed(d.stack, sp);
  }
  // The end code: a row begun is stored as far as it goes.
  out.EndPartialRow();
  if (!out.done && out.col > 0 && !direct) return StoreGifRow(row_buffer, out.col);
  return 0;
}

int StoreGifRow(const BYTE* row_buffer, int count) {
  GifDecoder& d = g_decoder;
  const int y = GifImageRow(d.rows_stored, d.height, d.interlaced);
  if (y >= 0 && y < d.height) {
    if (count > d.width) count = d.width;
    BYTE* out = d.bits + d.stride * static_cast<DWORD>(d.height - 1 - y);
    switch (d.depth) {
      case 8:
        std::memcpy(out, row_buffer, static_cast<std::size_t>(count));
        break;
      case 4:
        for (int x = 0; x < count; ++x) {
          const BYTE nibble = row_buffer[x] & 0x0F;
          if ((x & 1) == 0) {
            out[x >> 1] = static_cast<BYTE>(nibble << 4);
          } else {
            out[x >> 1] |= nibble;
          }
        }
        break;
      default:
        for (int x = 0; x < count; ++x) {
          const BYTE bit = static_cast<BYTE>((row_buffer[x] & 1) << (7 - (x & 7)));
          if ((x & 7) == 0) {
            out[x >> 3] = bit;
          } else {
            out[x >> 3] |= bit;
          }
        }
        break;
    }
  }
  ++d.rows_stored;
  return 0;
}
