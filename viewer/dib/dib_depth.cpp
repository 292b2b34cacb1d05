#include "viewer/dib/dib_depth.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "platform/banded_work.h"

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
      out[x] = s_.bits == 1 ? static_cast<BYTE>((in[x >> 3] >> (7 - (x & 7))) & 1)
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
// point of the cell is from the entry whose farthest point is nearest. Within a cell each
// 4 x 4 x 4 block of colours, when first asked for, keeps the candidates that pass the same
// test for the block: one of them is the answer for all its colours, more make a table of
// the block's 64 exact answers. Every later colour is then one or two lookups.
class NearestEntry {
 public:
  NearestEntry(const RGBQUAD* table, UINT count) {
    for (UINT i = 0; i < count; ++i)
      colors_.push_back(static_cast<std::uint32_t>(table[i].rgbRed) << 16 |
                        static_cast<std::uint32_t>(table[i].rgbGreen) << 8 | table[i].rgbBlue);
    MakeGrid();
  }
  // The index; `inexact` is set when the entry's colour differs from the colour.
  BYTE operator()(DWORD rgb, bool* inexact) {
    if (colors_.empty()) {
      *inexact = true;
      return 0;
    }
    // Most 4 x 4 x 4 blocks of colours have one nearest entry for all of them; the others
    // get a table of the 64 answers. Either way a colour is looked up.
    if (fine_.empty()) fine_.assign(kFine, 0);
    const std::size_t block = ((rgb >> 6) & 0x3F000) | ((rgb >> 4) & 0xFC0) | ((rgb >> 2) & 0x3F);
    std::uint32_t known = fine_[block];
    if (known == 0) known = fine_[block] = MakeBlock(rgb);
    const BYTE e = (known & kOne)
                       ? static_cast<BYTE>(known)
                       : tables_[(known & ~kTable) +
                                 (((rgb >> 12) & 0x30) | ((rgb >> 6) & 0x0C) | (rgb & 0x03))];
    if (colors_[e] != rgb) *inexact = true;
    return e;
  }

  // A row of `n` blue-green-red pixels to their indices.
  void Row(const BYTE* bgr, std::size_t n, BYTE* out, bool* inexact) {
    if (colors_.empty()) {
      std::fill(out, out + n, BYTE{0});
      if (n) *inexact = true;
      return;
    }
    if (grid_) {
      GridRow(bgr, n, out, inexact);
      return;
    }
    if (fine_.empty()) fine_.assign(kFine, 0);
    // The tables in locals: the bytes written could alias the members as far as the
    // compiler knows, which would have it load them again for every pixel.
    std::uint32_t* fine = fine_.data();
    const BYTE* tables = tables_.data();
    const std::uint32_t* colors = colors_.data();
    bool off = false;
    for (std::size_t x = 0; x < n; ++x, bgr += 3) {
      const DWORD rgb = static_cast<DWORD>(bgr[2]) << 16 | static_cast<DWORD>(bgr[1]) << 8 | bgr[0];
      const std::size_t block = ((rgb >> 6) & 0x3F000) | ((rgb >> 4) & 0xFC0) | ((rgb >> 2) & 0x3F);
      std::uint32_t known = fine[block];
      if (known == 0) [[unlikely]] {
        known = fine[block] = MakeBlock(rgb);
        tables = tables_.data();
      }
      const BYTE e = (known & kOne)
                         ? static_cast<BYTE>(known)
                         : tables[(known & ~kTable) +
                                  (((rgb >> 12) & 0x30) | ((rgb >> 6) & 0x0C) | (rgb & 0x03))];
      off |= colors[e] != rgb;
      out[x] = e;
    }
    if (off) *inexact = true;
  }

 private:
  // A table that holds every combination of a few reds, greens and blues once each (as
  // the fixed 3-3-2 palette does) is a grid: the distance adds up channel by channel, so
  // the nearest entries are those of the nearest value in each channel, found in tables of
  // 256. Where a channel's value lies half way between two, the first of the entries the
  // combinations give is taken.
  void MakeGrid() {
    if (colors_.size() < 2) return;
    std::vector<int> values[3];
    for (std::uint32_t e : colors_)
      for (int c = 0; c < 3; ++c) values[c].push_back(static_cast<int>((e >> (16 - 8 * c)) & 0xFF));
    for (auto& v : values) {
      std::sort(v.begin(), v.end());
      v.erase(std::unique(v.begin(), v.end()), v.end());
    }
    const std::size_t n[3] = {values[0].size(), values[1].size(), values[2].size()};
    if (n[0] * n[1] * n[2] != colors_.size()) return;
    std::vector<int> at(colors_.size(), -1);
    const std::size_t scale[3] = {n[1] * n[2], n[2], 1};
    for (std::size_t i = 0; i < colors_.size(); ++i) {
      std::size_t slot = 0;
      for (int c = 0; c < 3; ++c) {
        const int v = static_cast<int>((colors_[i] >> (16 - 8 * c)) & 0xFF);
        slot += static_cast<std::size_t>(std::lower_bound(values[c].begin(), values[c].end(), v) -
                                         values[c].begin()) *
                scale[c];
      }
      if (at[slot] >= 0) return;  // a colour twice: no grid
      at[slot] = static_cast<int>(i);
    }
    grid_entries_.assign(at.begin(), at.end());
    for (int c = 0; c < 3; ++c) {
      for (int v = 0; v < 256; ++v) {
        const auto& vs = values[c];
        std::size_t best = 0;
        for (std::size_t k = 1; k < vs.size(); ++k)
          if (std::abs(vs[k] - v) < std::abs(vs[best] - v)) best = k;
        std::uint32_t step = static_cast<std::uint32_t>(best * scale[c]);
        // The other value as near (one at most: the values are distinct).
        for (std::size_t k = 0; k < vs.size(); ++k) {
          if (k != best && std::abs(vs[k] - v) == std::abs(vs[best] - v)) {
            step |= kHalfWay;
            grid_other_[c][static_cast<std::size_t>(v)] = static_cast<std::uint16_t>(k * scale[c]);
          }
        }
        if (vs[best] != v) step |= kOff;
        grid_step_[c][static_cast<std::size_t>(v)] = step;
      }
    }
    grid_ = true;
  }

  void GridRow(const BYTE* bgr, std::size_t n, BYTE* out, bool* inexact) const {
    const std::uint32_t* sr = grid_step_[0].data();
    const std::uint32_t* sg = grid_step_[1].data();
    const std::uint32_t* sb = grid_step_[2].data();
    const int* entries = grid_entries_.data();
    std::uint32_t flags = 0;
    for (std::size_t x = 0; x < n; ++x, bgr += 3) {
      const std::uint32_t r = sr[bgr[2]], g = sg[bgr[1]], b = sb[bgr[0]];
      const std::uint32_t all = r | g | b;
      flags |= all;
      if (!(all & kHalfWay)) [[likely]] {
        out[x] = static_cast<BYTE>(entries[(r & kSlot) + (g & kSlot) + (b & kSlot)]);
        continue;
      }
      int best = 256;
      for (int k = 0; k < 8; ++k) {
        if (((k & 1) && !(r & kHalfWay)) || ((k & 2) && !(g & kHalfWay)) ||
            ((k & 4) && !(b & kHalfWay)))
          continue;
        const std::uint32_t slot = ((k & 1) ? grid_other_[0][bgr[2]] : (r & kSlot)) +
                                   ((k & 2) ? grid_other_[1][bgr[1]] : (g & kSlot)) +
                                   ((k & 4) ? grid_other_[2][bgr[0]] : (b & kSlot));
        best = std::min(best, entries[slot]);
      }
      out[x] = static_cast<BYTE>(best);
    }
    if (flags & kOff) *inexact = true;
  }

  static constexpr std::uint32_t kSlot = 0xFFFF;
  static constexpr std::uint32_t kHalfWay = 0x10000;  // another value of the channel as near
  static constexpr std::uint32_t kOff = 0x20000;      // the value is not the channel's own
  bool grid_ = false;
  std::vector<int> grid_entries_;                               // the entry of each combination
  std::array<std::array<std::uint32_t, 256>, 3> grid_step_{};   // nearest value's slot | flags
  std::array<std::array<std::uint16_t, 256>, 3> grid_other_{};  // the other as near, if any

  static constexpr std::size_t kCells = 32768;
  static constexpr std::size_t kFine = 262144;
  static constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;
  static constexpr std::uint32_t kOne = 0x80000000u;    // a block of one nearest entry (low byte)
  static constexpr std::uint32_t kTable = 0x40000000u;  // | offset of the block's 64 answers

  // The candidates of the cell of a colour: offset << 9 | count.
  std::uint32_t Span(DWORD rgb) {
    const std::size_t cell = ((rgb >> 9) & 0x7C00) | ((rgb >> 6) & 0x03E0) | ((rgb >> 3) & 0x001F);
    if (cells_.empty()) cells_.assign(kCells, kUnknown);
    std::uint32_t span = cells_[cell];
    if (span == kUnknown) span = cells_[cell] = MakeCell(cell);
    return span;
  }

  // What the 4 x 4 x 4 block of a colour holds: its one nearest entry when only one
  // candidate of its cell is no farther from the block than the bound (as for a cell), else
  // a table of the answers for its 64 colours (red, green, blue, two bits each).
  [[gnu::noinline]] std::uint32_t MakeBlock(DWORD rgb) {
    const std::uint32_t span = Span(rgb);
    const BYTE* c = candidates_.data() + (span >> 9);
    const std::uint32_t n = span & 0x1FF;
    const int lo[3] = {static_cast<int>((rgb >> 16) & 0xFC), static_cast<int>((rgb >> 8) & 0xFC),
                       static_cast<int>(rgb & 0xFC)};
    int bound = std::numeric_limits<int>::max();
    int nearest[256];
    for (std::uint32_t k = 0; k < n; ++k) {
      int near = 0, far = 0;
      NearFar(colors_[c[k]], lo, 3, &near, &far);
      nearest[k] = near;
      bound = std::min(bound, far);
    }
    // The block's own candidates, in table order.
    BYTE own[256];
    std::uint32_t count = 0;
    for (std::uint32_t k = 0; k < n; ++k)
      if (nearest[k] <= bound) own[count++] = c[k];
    if (count == 1) return kOne | own[0];
    const std::size_t at = tables_.size();
    tables_.resize(at + 64);
    for (int i = 0; i < 64; ++i) {
      const int r = lo[0] + ((i >> 4) & 3), g = lo[1] + ((i >> 2) & 3), b = lo[2] + (i & 3);
      int best_d = std::numeric_limits<int>::max();
      BYTE best = own[0];
      for (std::uint32_t k = 0; k < count; ++k) {  // ties keep the first
        const std::uint32_t e = colors_[own[k]];
        const int dr = r - static_cast<int>(e >> 16), dg = g - static_cast<int>((e >> 8) & 0xFF),
                  db = b - static_cast<int>(e & 0xFF);
        const int d = dr * dr + dg * dg + db * db;
        if (d < best_d) {
          best_d = d;
          best = own[k];
        }
      }
      tables_[at + static_cast<std::size_t>(i)] = best;
    }
    return kTable | static_cast<std::uint32_t>(at);
  }

  // Squared distance from an entry to the nearest and to the farthest point of the block
  // lo .. lo + size in each channel.
  static void NearFar(std::uint32_t e, const int* lo, int size, int* nearest, int* farthest) {
    *nearest = *farthest = 0;
    for (int i = 0; i < 3; ++i) {
      const int v = static_cast<int>((e >> (16 - 8 * i)) & 0xFF), a = lo[i], z = lo[i] + size;
      const int in = v < a ? a - v : v > z ? v - z : 0;
      const int out = std::max(std::abs(v - a), std::abs(v - z));
      *nearest += in * in;
      *farthest += out * out;
    }
  }

  // The candidates of a cell, appended to the shared list: offset << 9 | count.
  std::uint32_t MakeCell(std::size_t cell) {
    const int lo[3] = {static_cast<int>(cell >> 10) * 8, static_cast<int>((cell >> 5) & 31) * 8,
                       static_cast<int>(cell & 31) * 8};
    auto near_far = [&](std::uint32_t e, int* nearest, int* farthest) {
      NearFar(e, lo, 7, nearest, farthest);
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
    return static_cast<std::uint32_t>(first) << 9 |
           static_cast<std::uint32_t>(candidates_.size() - first);
  }

  std::vector<std::uint32_t> colors_;
  std::vector<std::uint32_t> cells_;
  std::vector<std::uint32_t> fine_;  // per block: 0 not yet known, kOne | entry, kTable | at
  std::vector<BYTE> tables_;         // the 64 answers of each block that has a table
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

// Rows y0 .. y1 - 1 of a 24-bit source reduced to `colors` into uncompressed rows of
// `bit_count` bits at `bits`. True when some pixel did not keep its colour.
bool ReduceRows(const Source& s, const std::vector<RGBQUAD>& colors, WORD bit_count, BYTE* bits,
                DWORD stride, int y0, int y1) {
  NearestEntry nearest(colors.data(), static_cast<UINT>(colors.size()));
  PackedRows rows(s);
  std::vector<BYTE> indices(bit_count < 8 ? static_cast<std::size_t>(s.width) : 0);
  bool inexact = false;
  for (int y = y0; y < y1; ++y) {
    BYTE* row = bits + static_cast<std::size_t>(y) * stride;
    if (bit_count == 8) {
      nearest.Row(rows.Row(y), static_cast<std::size_t>(s.width), row, &inexact);
    } else {
      nearest.Row(rows.Row(y), static_cast<std::size_t>(s.width), indices.data(), &inexact);
      PackRow(indices.data(), s.width, bit_count, row);
    }
  }
  return inexact;
}

// The same for the whole picture, a band of rows a thread when it is large: rows are
// independent, and each band finds its colours with tables of its own.
bool ReduceInBands(const Source& s, const std::vector<RGBQUAD>& colors, WORD bit_count, BYTE* bits,
                   DWORD stride) {
  constexpr long long kBandPixels = 1 << 20;
  const long long pixels = static_cast<long long>(s.width) * s.height;
  const int bands =
      std::max(1, std::min(platform::core::BandCount(pixels, kBandPixels, 8), s.height));
  std::vector<char> inexact(static_cast<std::size_t>(bands), 0);
  platform::core::RunRowBands(s.height, bands, [&](int band, int y0, int y1) {
    inexact[static_cast<std::size_t>(band)] =
        ReduceRows(s, colors, bit_count, bits, stride, y0, y1) ? 1 : 0;
  });
  return std::find(inexact.begin(), inexact.end(), 1) != inexact.end();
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
        for (std::size_t x = 0; x < width && fits; ++x, c += 3)
          fits = found.Add(Rgb(c[2], c[1], c[0]));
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
  // A stream seldom outgrows the plain size; the pages it leaves unwritten cost nothing,
  // while growing would hold the old block and the new one at once.
  unsigned long long capacity =
      compression == BI_RGB ? head + plain : std::min(most, head + plain + row_bound);
  WorkBlock out;
  if (!out.Allocate(capacity)) return 0;
  unsigned long long end = head;
  PackedRows rgb_rows(s);
  std::vector<BYTE> indices(width);
  const RleKind kind = compression == BI_RLE8 ? RleKind::Rle8 : RleKind::Rle4;
  if (s.bits == 24 && bit_count <= 8 && compression == BI_RGB) {
    inexact = ReduceInBands(s, colors, bit_count, out.Data() + head, stride);
    end = head + plain;
  }
  for (int y = 0; y < s.height && !(s.bits == 24 && bit_count <= 8 && compression == BI_RGB); ++y) {
    const BYTE* in_indices = s.bits <= 8 ? index_rows->Row(y) : nullptr;
    const BYTE* in_rgb = s.bits == 24 ? rgb_rows.Row(y) : nullptr;
    BYTE* row =
        compression == BI_RGB ? out.Data() + head + static_cast<std::size_t>(y) * stride : nullptr;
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
    if (in_indices) {
      for (std::size_t x = 0; x < width; ++x) {
        indices[x] = new_index[in_indices[x]];
        if (index_inexact[in_indices[x]]) inexact = true;
      }
    } else {
      // At 8 bits uncompressed the indices go straight into the new row.
      nearest.Row(in_rgb, width, bit_count == 8 && row ? row : indices.data(), &inexact);
      if (bit_count == 8 && row) continue;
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
