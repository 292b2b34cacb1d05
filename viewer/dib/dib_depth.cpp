#include "viewer/dib/dib_depth.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <vector>

// The platform's run-length codec: pure functions over byte buffers, the same ones its
// DIB transfers use, so that the streams written here are the ones it would write.
#include "platform/dib_rle.h"

namespace {

using platform::gdi::dib::DecodeRle;
using platform::gdi::dib::EncodeRleRow;
using platform::gdi::dib::IndexImage;
using platform::gdi::dib::RleKind;
using platform::gdi::dib::RleRowBound;

bool IsDepth(WORD bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24; }

bool IsForm(WORD bits, DWORD compression) {
  if (!IsDepth(bits)) return false;
  return compression == BI_RGB || (compression == BI_RLE8 && bits == 8) ||
         (compression == BI_RLE4 && bits == 4);
}

DWORD Rgb(BYTE r, BYTE g, BYTE b) {
  return (static_cast<DWORD>(r) << 16) | (static_cast<DWORD>(g) << 8) | b;
}

// What the source block holds, read from its header.
struct Source {
  int width = 0;
  int height = 0;
  WORD bits = 0;
  DWORD compression = BI_RGB;
  const BYTE* table = nullptr;
  UINT entry_size = 4;  // 3 after a core header
  UINT colors = 0;
  DWORD x_resolution = 0, y_resolution = 0, important = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;  // bytes of bits the block holds

  // 0x00RRGGBB of table entry i; an index past the table shows black.
  DWORD ColorOf(UINT i) const {
    if (i >= colors) return 0;
    const BYTE* e = table + static_cast<std::size_t>(i) * entry_size;
    return Rgb(e[2], e[1], e[0]);
  }
};

bool ReadSource(const BYTE* p, DWORD block_size, Source* s) {
  if (block_size < sizeof(BITMAPCOREHEADER)) return false;
  if (IsCoreHeader(p)) {
    BITMAPCOREHEADER core;
    std::memcpy(&core, p, sizeof core);
    s->width = core.bcWidth;
    s->height = core.bcHeight;
    s->bits = core.bcBitCount;
    s->entry_size = sizeof(RGBTRIPLE);
  } else {
    if (block_size < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    if (h.biSize < sizeof h) return false;
    // Rows top-down (a negative height) are no form the viewer keeps.
    if (h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > 0xFFFF || h.biHeight > 0xFFFF)
      return false;
    s->width = static_cast<int>(h.biWidth);
    s->height = static_cast<int>(h.biHeight);
    s->bits = h.biBitCount;
    s->compression = h.biCompression;
    s->x_resolution = static_cast<DWORD>(h.biXPelsPerMeter);
    s->y_resolution = static_cast<DWORD>(h.biYPelsPerMeter);
    s->important = h.biClrImportant;
  }
  if (s->width <= 0 || s->height <= 0 || !IsForm(s->bits, s->compression)) return false;
  s->colors = s->bits <= 8 ? DibColorCount(p) : 0;
  // An indexed image without a single colour has nothing its indices could mean.
  if (s->bits <= 8 && s->colors == 0) return false;
  WORD header_size;
  std::memcpy(&header_size, p, sizeof header_size);
  s->table = p + header_size;
  const DWORD offset = DibBitsOffset(p);
  if (offset > block_size) return false;
  s->data = p + offset;
  s->size = block_size - offset;
  if (s->compression != BI_RGB) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    if (h.biSizeImage != 0 && h.biSizeImage < s->size) s->size = h.biSizeImage;
  }
  return true;
}

// A working block of the platform's memory, within its budget like every image-sized
// buffer, locked while it lives and freed with it unless handed over.
class WorkBlock {
 public:
  WorkBlock() = default;
  WorkBlock(const WorkBlock&) = delete;
  WorkBlock& operator=(const WorkBlock&) = delete;
  ~WorkBlock() { Release(); }
  // A zero-filled block of `bytes`; false when the budget or the machine refuses.
  bool Allocate(unsigned long long bytes) {
    Release();
    if (bytes == 0 || bytes > 0xFFFFFFFFull) return false;
    handle_ = GlobalAlloc(GHND, static_cast<DWORD>(bytes));
    if (!handle_) return false;
    data_ = static_cast<BYTE*>(GlobalLock(handle_));
    if (!data_) Release();
    return data_ != nullptr;
  }
  // Resizes the block to `bytes`, keeping what fits (it may move). Unlocked while it is
  // resized, so that the old storage goes at once rather than at the last unlock.
  bool Resize(unsigned long long bytes) {
    if (!handle_ || bytes == 0 || bytes > 0xFFFFFFFFull) return false;
    GlobalUnlock(handle_);
    const bool resized =
        GlobalReAlloc(handle_, static_cast<DWORD>(bytes), GMEM_MOVEABLE | GMEM_ZEROINIT) != 0;
    data_ = static_cast<BYTE*>(GlobalLock(handle_));
    return resized && data_ != nullptr;
  }
  BYTE* Data() const { return data_; }
  // Hands the block over, unlocked.
  HGLOBAL Take() {
    if (handle_ && data_) GlobalUnlock(handle_);
    const HGLOBAL h = handle_;
    handle_ = 0;
    data_ = nullptr;
    return h;
  }

 private:
  void Release() {
    if (!handle_) return;
    if (data_) GlobalUnlock(handle_);
    GlobalFree(handle_);
    handle_ = 0;
    data_ = nullptr;
  }
  HGLOBAL handle_ = 0;
  BYTE* data_ = nullptr;
};

// One row of uncompressed source bits (row 0 the bottom row), read in place when the block
// holds all of it; the part a short block lacks reads as zero.
class PackedRows {
 public:
  explicit PackedRows(const Source& s)
      : s_(s), stride_(DibRowStride(static_cast<DWORD>(s.width), s.bits)), scratch_(stride_) {}
  const BYTE* Row(int y) {
    const std::size_t at = static_cast<std::size_t>(y) * stride_;
    if (at + stride_ <= s_.size) return s_.data + at;
    std::fill(scratch_.begin(), scratch_.end(), BYTE{0});
    if (at < s_.size) std::memcpy(scratch_.data(), s_.data + at, s_.size - at);
    return scratch_.data();
  }

 private:
  const Source& s_;
  DWORD stride_;
  std::vector<BYTE> scratch_;
};

// The pixel indices of an indexed source, one a byte, a row at a time (row 0 the bottom
// row). Packed rows are unpacked as they are asked for; a run-length stream, whose moves
// may reach any row, is decoded once into a plane of the platform's memory.
class IndexRows {
 public:
  explicit IndexRows(const Source& s)
      : s_(s), packed_(s), row_(static_cast<std::size_t>(s.width)) {}
  // False when the plane a run-length source needs cannot be had.
  bool Open() {
    if (s_.compression == BI_RGB) return true;
    const unsigned long long count =
        static_cast<unsigned long long>(s_.width) * static_cast<unsigned long long>(s_.height);
    if (!plane_.Allocate(count)) return false;
    IndexImage image;
    image.pixels = plane_.Data();
    image.width = s_.width;
    image.height = s_.height;
    image.stride = static_cast<std::ptrdiff_t>(s_.width);
    DecodeRle(s_.compression == BI_RLE8 ? RleKind::Rle8 : RleKind::Rle4, s_.data, s_.size, image);
    return true;
  }
  const BYTE* Row(int y) {
    if (plane_.Data())
      return plane_.Data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s_.width);
    const BYTE* in = packed_.Row(y);
    if (s_.bits == 8) return in;
    BYTE* out = row_.data();
    for (int x = 0; x < s_.width; ++x) {
      out[x] = s_.bits == 1
                   ? static_cast<BYTE>((in[x >> 3] >> (7 - (x & 7))) & 1)
                   : static_cast<BYTE>((x & 1) ? (in[x >> 1] & 0x0F) : (in[x >> 1] >> 4));
    }
    return out;
  }

 private:
  const Source& s_;
  PackedRows packed_;
  WorkBlock plane_;
  std::vector<BYTE> row_;
};

// The distinct colours of a picture, in the order they are first met, while there are no
// more of them than a depth of at most 4 bits can hold.
class ColorSet {
 public:
  explicit ColorSet(UINT most) : most_(std::min<UINT>(most, kRoom)) {}
  // False once the picture holds more colours than the set may.
  bool Add(DWORD rgb) {
    if (count_ > 0 && rgb == last_) return true;
    for (UINT i = 0; i < count_; ++i) {
      if (colors_[i] == rgb) {
        last_ = rgb;
        return true;
      }
    }
    if (count_ == most_) return false;
    colors_[count_++] = rgb;
    last_ = rgb;
    return true;
  }
  UINT Count() const { return count_; }
  DWORD At(UINT i) const { return colors_[i]; }

 private:
  static constexpr UINT kRoom = 16;
  UINT most_;
  UINT count_ = 0;
  DWORD last_ = 0;
  std::array<DWORD, kRoom> colors_{};
};

RGBQUAD QuadOf(DWORD rgb) {
  return RGBQUAD{static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16),
                 0};
}

// The entry of a colour table nearest to a colour (least sum of squared differences, the
// first of equally near entries). The colour cube is cut into 32 x 32 x 32 cells; the first
// colour asked for in a cell makes the cell's list of candidates, the entries that can be
// nearest to some colour of the cell: those no farther from the cell than the farthest
// point of the cell is from the entry whose farthest point is nearest. A colour is then
// matched exactly among its cell's few candidates.
class NearestEntry {
 public:
  NearestEntry(const RGBQUAD* table, UINT count) {
    for (UINT i = 0; i < count; ++i)
      colors_.push_back(static_cast<std::uint32_t>(table[i].rgbRed) << 16 |
                        static_cast<std::uint32_t>(table[i].rgbGreen) << 8 | table[i].rgbBlue);
  }
  // The index; `inexact` is set when the entry's colour differs from the colour.
  BYTE operator()(DWORD rgb, bool* inexact) {
    if (colors_.empty()) {
      *inexact = true;
      return 0;
    }
    const std::size_t cell = ((rgb >> 9) & 0x7C00) | ((rgb >> 6) & 0x03E0) | ((rgb >> 3) & 0x001F);
    if (cells_.empty()) cells_.assign(kCells, kUnknown);
    std::uint32_t span = cells_[cell];
    if (span == kUnknown) span = cells_[cell] = MakeCell(cell);
    const BYTE* c = candidates_.data() + (span >> 9);
    const std::uint32_t n = span & 0x1FF;
    const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
              b = static_cast<int>(rgb & 0xFF);
    int best_d = std::numeric_limits<int>::max();
    BYTE best = 0;
    for (std::uint32_t k = 0; k < n; ++k) {  // candidates in table order: ties keep the first
      const std::uint32_t e = colors_[c[k]];
      const int dr = r - static_cast<int>(e >> 16), dg = g - static_cast<int>((e >> 8) & 0xFF),
                db = b - static_cast<int>(e & 0xFF);
      const int d = dr * dr + dg * dg + db * db;
      if (d < best_d) {
        best_d = d;
        best = c[k];
      }
    }
    if (best_d != 0) *inexact = true;
    return best;
  }

 private:
  static constexpr std::size_t kCells = 32768;
  static constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;

  // The candidates of a cell, appended to the shared list: offset << 9 | count.
  std::uint32_t MakeCell(std::size_t cell) {
    const int lo[3] = {static_cast<int>(cell >> 10) * 8, static_cast<int>((cell >> 5) & 31) * 8,
                       static_cast<int>(cell & 31) * 8};
    auto channel = [](std::uint32_t e, int i) { return static_cast<int>((e >> (16 - 8 * i)) & 0xFF); };
    // Squared distance from an entry to the nearest and to the farthest point of the cell.
    auto near_far = [&](std::uint32_t e, int* nearest, int* farthest) {
      *nearest = *farthest = 0;
      for (int i = 0; i < 3; ++i) {
        const int v = channel(e, i), a = lo[i], z = lo[i] + 7;
        const int in = v < a ? a - v : v > z ? v - z : 0;
        const int out = std::max(std::abs(v - a), std::abs(v - z));
        *nearest += in * in;
        *farthest += out * out;
      }
    };
    int bound = std::numeric_limits<int>::max();
    for (std::uint32_t e : colors_) {
      int nearest, farthest;
      near_far(e, &nearest, &farthest);
      bound = std::min(bound, farthest);
    }
    const std::size_t first = candidates_.size();
    for (std::size_t i = 0; i < colors_.size(); ++i) {
      int nearest, farthest;
      near_far(colors_[i], &nearest, &farthest);
      if (nearest <= bound) candidates_.push_back(static_cast<BYTE>(i));
    }
    return static_cast<std::uint32_t>(first) << 9 | static_cast<std::uint32_t>(candidates_.size() - first);
  }

  std::vector<std::uint32_t> colors_;
  std::vector<std::uint32_t> cells_;
  std::vector<BYTE> candidates_;
};

void PackRow(const BYTE* indices, int width, WORD bits, BYTE* out) {
  for (int x = 0; x < width; ++x) {
    switch (bits) {
      case 1:
        out[x >> 3] |= static_cast<BYTE>((indices[x] & 1) << (7 - (x & 7)));
        break;
      case 4:
        out[x >> 1] |= static_cast<BYTE>((indices[x] & 0x0F) << ((x & 1) ? 0 : 4));
        break;
      default:
        out[x] = indices[x];
        break;
    }
  }
}

// An RLE8 image uncompressed at 8 bits keeps its indices and its table: the stream is
// decoded straight into the new block's rows, with no plane of indices between.
HGLOBAL DecodeInPlace(const Source& s, BOOL* exact) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = s.width;
  h.biHeight = s.height;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biCompression = BI_RGB;
  h.biXPelsPerMeter = static_cast<LONG>(s.x_resolution);
  h.biYPelsPerMeter = static_cast<LONG>(s.y_resolution);
  h.biClrImportant = s.important <= 256 ? s.important : 0;
  const DWORD stride = DibRowStride(static_cast<DWORD>(s.width), 8);
  const unsigned long long head = sizeof h + 256 * sizeof(RGBQUAD);
  const unsigned long long plain = static_cast<unsigned long long>(stride) * s.height;
  h.biSizeImage = static_cast<DWORD>(plain);
  WorkBlock out;
  if (!out.Allocate(head + plain)) return 0;
  std::memcpy(out.Data(), &h, sizeof h);
  // The table in full, the entries the image lacks black (as for any kept table).
  for (UINT i = 0; i < 256; ++i) {
    const RGBQUAD q = QuadOf(s.ColorOf(i));
    std::memcpy(out.Data() + sizeof h + i * sizeof(RGBQUAD), &q, sizeof q);
  }
  IndexImage image;
  image.pixels = out.Data() + head;
  image.width = s.width;
  image.height = s.height;
  image.stride = static_cast<std::ptrdiff_t>(stride);
  DecodeRle(RleKind::Rle8, s.data, s.size, image);
  if (exact) *exact = TRUE;
  return out.Take();
}

// The conversion itself; the caller turns a refused allocation anywhere in it into 0.
HGLOBAL Convert(const BYTE* p, DWORD block_size, DWORD compression, WORD bit_count,
                const RGBQUAD* table, UINT table_count, BOOL* exact) {
  Source s;
  if (!ReadSource(p, block_size, &s)) return 0;
  const std::size_t width = static_cast<std::size_t>(s.width);
  if (s.compression == BI_RLE8 && bit_count == 8 && compression == BI_RGB) {
    return DecodeInPlace(s, exact);
  }
  std::optional<IndexRows> index_rows;
  if (s.bits <= 8) {
    index_rows.emplace(s);
    if (!index_rows->Open()) return 0;
  }

  // The new colour table, and for an indexed source the index every old index becomes.
  const UINT full = bit_count <= 8 ? 1u << bit_count : 0;
  std::array<bool, 256> used{};
  bool keep = false;
  if (s.bits <= 8 && bit_count <= 8) {
    for (int y = 0; y < s.height; ++y) {
      const BYTE* row = index_rows->Row(y);
      for (std::size_t x = 0; x < width; ++x) used[row[x]] = true;
    }
    keep = std::find(used.begin() + full, used.end(), true) == used.end();
  }
  std::vector<RGBQUAD> colors;
  if (keep) {
    for (UINT i = 0; i < s.colors && i < full; ++i) colors.push_back(QuadOf(s.ColorOf(i)));
    // The table is written in full, the entries the image lacks black: some readers take a
    // two-entry black and white table for a picture of one bit a pixel whatever the header
    // says, and misread the rows.
    colors.resize(full, RGBQUAD{0, 0, 0, 0});
  } else if (bit_count == 1 || bit_count == 4) {
    // A picture of no more colours than the depth holds keeps every one of them: its table
    // is those colours, in the order they are first met, the last repeated to fill it.
    ColorSet found(full);
    bool fits = true;
    if (s.bits <= 8) {
      for (UINT i = 0; i < 256 && fits; ++i)
        if (used[i]) fits = found.Add(s.ColorOf(i));
    } else {
      PackedRows rows(s);
      for (int y = 0; y < s.height && fits; ++y) {
        const BYTE* c = rows.Row(y);
        for (std::size_t x = 0; x < width && fits; ++x, c += 3) fits = found.Add(Rgb(c[2], c[1], c[0]));
      }
    }
    if (fits && found.Count() > 0) {
      for (UINT i = 0; i < found.Count(); ++i) colors.push_back(QuadOf(found.At(i)));
      colors.resize(full, colors.back());
    }
  }
  if (colors.empty() && bit_count <= 8) {
    if (table == nullptr || table_count == 0 || table_count > full) return 0;
    colors.assign(table, table + table_count);
  }
  bool inexact = false;
  NearestEntry nearest(colors.data(), static_cast<UINT>(colors.size()));
  std::array<BYTE, 256> new_index{};
  std::array<bool, 256> index_inexact{};
  if (s.bits <= 8 && bit_count <= 8) {
    for (UINT i = 0; i < 256; ++i) {
      if (keep) {
        new_index[i] = static_cast<BYTE>(i);
      } else {
        bool off = false;
        new_index[i] = nearest(s.ColorOf(i), &off);
        index_inexact[i] = off;
      }
    }
  }

  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = s.width;
  h.biHeight = s.height;
  h.biPlanes = 1;
  h.biBitCount = bit_count;
  h.biCompression = compression;
  h.biXPelsPerMeter = static_cast<LONG>(s.x_resolution);
  h.biYPelsPerMeter = static_cast<LONG>(s.y_resolution);
  h.biClrUsed = colors.size() == full ? 0 : static_cast<DWORD>(colors.size());
  h.biClrImportant = keep && s.important <= colors.size() ? s.important : 0;
  const DWORD stride = DibRowStride(static_cast<DWORD>(s.width), bit_count);
  const DWORD table_bytes = static_cast<DWORD>(colors.size() * sizeof(RGBQUAD));
  const unsigned long long head = sizeof h + table_bytes;
  const unsigned long long plain = static_cast<unsigned long long>(stride) * s.height;

  // The new block, in the platform's memory from the start: uncompressed at its whole size,
  // run-length encoded grown as the rows need (a row never takes more than RleRowBound).
  const std::size_t row_bound = RleRowBound(s.width);
  const unsigned long long most = head + static_cast<unsigned long long>(row_bound) * s.height;
  unsigned long long capacity =
      compression == BI_RGB ? head + plain : std::min(most, head + plain / 2 + row_bound);
  WorkBlock out;
  if (!out.Allocate(capacity)) return 0;
  unsigned long long end = head;
  PackedRows rgb_rows(s);
  std::vector<BYTE> indices(width);
  const RleKind kind = compression == BI_RLE8 ? RleKind::Rle8 : RleKind::Rle4;
  for (int y = 0; y < s.height; ++y) {
    const BYTE* in_indices = s.bits <= 8 ? index_rows->Row(y) : nullptr;
    const BYTE* in_rgb = s.bits == 24 ? rgb_rows.Row(y) : nullptr;
    BYTE* row = compression == BI_RGB ? out.Data() + head + static_cast<std::size_t>(y) * stride
                                      : nullptr;
    if (bit_count == 24) {
      if (in_rgb) {
        std::memcpy(row, in_rgb, 3 * width);
        continue;
      }
      for (std::size_t x = 0; x < width; ++x) {
        const DWORD c = s.ColorOf(in_indices[x]);
        row[3 * x] = static_cast<BYTE>(c);
        row[3 * x + 1] = static_cast<BYTE>(c >> 8);
        row[3 * x + 2] = static_cast<BYTE>(c >> 16);
      }
      continue;
    }
    for (std::size_t x = 0; x < width; ++x) {
      if (in_indices) {
        indices[x] = new_index[in_indices[x]];
        if (index_inexact[in_indices[x]]) inexact = true;
      } else {
        const BYTE* c = in_rgb + 3 * x;
        indices[x] = nearest(Rgb(c[2], c[1], c[0]), &inexact);
      }
    }
    if (row) {
      PackRow(indices.data(), s.width, bit_count, row);
      continue;
    }
    if (capacity - end < row_bound) {
      const unsigned long long grown = std::min(most, capacity + capacity / 2 + row_bound);
      if (!out.Resize(grown)) return 0;
      capacity = grown;
    }
    BYTE* at = out.Data() + end;
    end += static_cast<std::size_t>(
        EncodeRleRow(kind, indices.data(), s.width, y + 1 == s.height, at) - at);
  }
  if (compression == BI_RGB) {
    end = head + plain;
  } else if (!out.Resize(end)) {
    return 0;
  }
  h.biSizeImage = static_cast<DWORD>(end - head);
  std::memcpy(out.Data(), &h, sizeof h);
  if (table_bytes) std::memcpy(out.Data() + sizeof h, colors.data(), table_bytes);
  if (exact) *exact = inexact ? FALSE : TRUE;
  return out.Take();
}

}  // namespace

HGLOBAL ConvertDibDepth(HGLOBAL source, DWORD compression, WORD bit_count, const RGBQUAD* table,
                        UINT table_count, BOOL* exact) {
  if (!IsForm(bit_count, compression) || source == 0) return 0;
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(source));
  if (!p) return 0;
  HGLOBAL result = 0;
  try {
    result = Convert(p, GlobalSize(source), compression, bit_count, table, table_count, exact);
  } catch (const std::bad_alloc&) {
    result = 0;  // the small buffers of a row or a table can be refused too
  }
  GlobalUnlock(source);
  return result;
}
