#include "platform/gdi/dib/rle_codec.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::gdi::dib {
namespace {

// Fills `count` pixels from x with an RLE4 run's alternating pair.
inline void FillPair(std::uint8_t* row, int x, int count, std::uint8_t code) {
  const std::uint8_t hi = code >> 4, lo = code & 0x0F;
  if (hi == lo) {
    std::memset(row + x, hi, static_cast<std::size_t>(count));
    return;
  }
  for (int k = 0; k < count; ++k) row[x + k] = (k & 1) ? lo : hi;
}

inline void UnpackNibbles(std::uint8_t* row, int x, int count, const std::uint8_t* data) {
  for (int k = 0; k < count; ++k) {
    std::uint8_t b = data[k >> 1];
    row[x + k] = (k & 1) ? (b & 0x0F) : (b >> 4);
  }
}

}  // namespace

RleDecodeResult DecodeRle(RleKind kind, const std::uint8_t* s, std::size_t size,
                          const IndexImage& img) {
  RleDecodeResult result;
  const int w = img.width, h = img.height;
  if (!s) size = 0;
  if (w <= 0 || h <= 0 || !img.pixels) {
    result.reached_end = true;
    return result;
  }
  const bool rle8 = kind == RleKind::Rle8;
  std::size_t i = 0;
  // y counts the stream's rows; rows before first_row have nowhere to go: they are written
  // into a scratch row.
  const int first = std::max(0, img.first_row);
  const int end_row = first + h;
  std::vector<std::uint8_t> scratch(first > 0 ? static_cast<std::size_t>(w) : 0);
  int x = 0, y = 0;
  std::uint8_t* row = nullptr;
  std::uint8_t* mark = nullptr;
  auto move_to_row = [&](int ny) {
    y = ny;
    if (y < first) {
      row = scratch.data();
      mark = nullptr;
    } else if (y < end_row) {
      row = img.pixels + static_cast<std::ptrdiff_t>(y - first) * img.stride;
      mark =
          img.written ? img.written + static_cast<std::ptrdiff_t>(y - first) * img.stride : nullptr;
    }
  };
  move_to_row(0);
  while (y < end_row) {
    if (size - i < 2) break;  // the stream is cut short
    const std::uint8_t n = s[i], c = s[i + 1];
    i += 2;
    if (n != 0) {
      // An encoded run; the part past the end of the row is dropped.
      if (x < w) {
        int count = std::min<int>(n, w - x);
        if (rle8) {
          std::memset(row + x, c, static_cast<std::size_t>(count));
        } else {
          FillPair(row, x, count, c);
        }
        if (mark) std::memset(mark + x, 1, static_cast<std::size_t>(count));
      }
      x = std::min(x + n, w);
      continue;
    }
    if (c == 0) {  // end of line
      x = 0;
      move_to_row(y + 1);
      continue;
    }
    if (c == 1) {  // end of the bitmap
      result.reached_end = true;
      break;
    }
    if (c == 2) {  // move right and up
      if (size - i < 2) {
        i = size;
        break;
      }
      x = std::min(x + s[i], w);
      const int dy = s[i + 1];
      i += 2;
      move_to_row(y + dy);
      continue;
    }
    // An absolute run of c pixels, padded to a whole number of 16-bit words.
    const std::size_t bytes = rle8 ? c : (c + 1u) / 2u;
    const std::size_t padded = bytes + (bytes & 1u);
    const std::size_t avail = std::min(bytes, size - i);
    const int present =
        rle8 ? static_cast<int>(avail) : std::min<int>(c, static_cast<int>(avail * 2));
    if (x < w && present > 0) {
      int count = std::min(present, w - x);
      if (rle8) {
        std::memcpy(row + x, s + i, static_cast<std::size_t>(count));
      } else {
        UnpackNibbles(row, x, count, s + i);
      }
      if (mark) std::memset(mark + x, 1, static_cast<std::size_t>(count));
    }
    x = std::min(x + c, w);
    if (size - i < padded) {
      // The data ends inside the run (a missing pad byte ends it too).
      i = size;
      break;
    }
    i += padded;
  }
  if (y >= end_row) result.reached_end = true;
  result.consumed = i;
  return result;
}

namespace {

// Encodes one row at a time. Pixels are grouped into runs (RLE8: equal pixels; RLE4:
// pixels alternating between two values, which one code also describes). Short runs are
// collected into a pending stretch; when the stretch ends it is written as absolute runs
// or as encoded runs, whichever is shorter.
class RowEncoder {
 public:
  RowEncoder(RleKind kind, std::uint8_t* out) : rle8_(kind == RleKind::Rle8), out_(out) {}

  std::uint8_t* Encode(const std::uint8_t* p, int w) {
    // A run this long or longer always ends a pending stretch: keeping it inside costs
    // more bytes (RLE8 one a pixel, RLE4 half) than the four bytes of an encoded run and
    // the restart of the absolute run.
    const int keep_below = rle8_ ? 4 : 8;
    int x = 0;
    while (x < w) {
      const int r = rle8_ ? RunLength8(p, x, w) : RunLength4(p, x, w);
      if (r >= keep_below) {
        Flush(p);
        EmitEncoded(p, x, r);
      } else {
        if (pending_len_ + r > 255) Flush(p);
        if (pending_len_ == 0) pending_start_ = x;
        runs_[run_count_++] = static_cast<std::uint8_t>(r);
        pending_len_ += r;
      }
      x += r;
    }
    Flush(p);
    return out_;
  }

 private:
  static int RunLength8(const std::uint8_t* p, int x, int w) {
    const std::uint8_t v = p[x];
    const int limit = std::min(w, x + 255);
    int e = x + 1;
    while (e < limit && p[e] == v) ++e;
    return e - x;
  }

  static int RunLength4(const std::uint8_t* p, int x, int w) {
    const int limit = std::min(w, x + 255);
    if (x + 1 >= limit) return 1;
    const std::uint8_t a = p[x] & 0x0F, b = p[x + 1] & 0x0F;
    int e = x + 2;
    while (e < limit && (p[e] & 0x0F) == (((e - x) & 1) ? b : a)) ++e;
    return e - x;
  }

  std::size_t AbsoluteBytes(int len) const {
    std::size_t data =
        rle8_ ? static_cast<std::size_t>(len) : (static_cast<std::size_t>(len) + 1) / 2;
    return 2 + data + (data & 1);
  }

  void EmitEncoded(const std::uint8_t* p, int x, int len) {
    *out_++ = static_cast<std::uint8_t>(len);
    if (rle8_) {
      *out_++ = p[x];
    } else {
      std::uint8_t hi = p[x] & 0x0F;
      std::uint8_t lo = len > 1 ? (p[x + 1] & 0x0F) : hi;
      *out_++ = static_cast<std::uint8_t>(hi << 4 | lo);
    }
  }

  void EmitAbsolute(const std::uint8_t* p, int x, int len) {
    *out_++ = 0;
    *out_++ = static_cast<std::uint8_t>(len);
    std::size_t data;
    if (rle8_) {
      std::memcpy(out_, p + x, static_cast<std::size_t>(len));
      data = static_cast<std::size_t>(len);
    } else {
      data = (static_cast<std::size_t>(len) + 1) / 2;
      for (int k = 0; k + 1 < len; k += 2) {
        out_[k / 2] = static_cast<std::uint8_t>((p[x + k] & 0x0F) << 4 | (p[x + k + 1] & 0x0F));
      }
      if (len & 1) out_[len / 2] = static_cast<std::uint8_t>((p[x + len - 1] & 0x0F) << 4);
    }
    out_ += data;
    if (data & 1) *out_++ = 0;
  }

  void Flush(const std::uint8_t* p) {
    if (pending_len_ == 0) return;
    const std::size_t encoded = 2 * static_cast<std::size_t>(run_count_);
    if (pending_len_ >= 3 && AbsoluteBytes(pending_len_) < encoded) {
      EmitAbsolute(p, pending_start_, pending_len_);
    } else {
      int x = pending_start_;
      for (int k = 0; k < run_count_; ++k) {
        EmitEncoded(p, x, runs_[k]);
        x += runs_[k];
      }
    }
    pending_len_ = 0;
    run_count_ = 0;
  }

  bool rle8_;
  std::uint8_t* out_;
  int pending_start_ = 0;
  int pending_len_ = 0;
  int run_count_ = 0;
  std::uint8_t runs_[256] = {};
};

// The RLE8 rows of most pictures hold long stretches without any run worth an encoded
// code; these helpers find the next such run and count runs eight pixels at a time.
inline std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;  // little-endian: byte k is p[k]
}

// The high bit of byte k set exactly when byte k of x is zero.
inline std::uint64_t ZeroBytes(std::uint64_t x) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// The first k >= i at which four equal pixels start (all before w), or w.
inline int NextLongRun8(const std::uint8_t* p, int i, int w) {
  while (i + 9 <= w) {
    const std::uint64_t z = ZeroBytes(Load64(p + i) ^ Load64(p + i + 1));  // p[k] == p[k+1]
    const std::uint64_t m = z & (z >> 8) & (z >> 16) & 0x0000808080808080ull;
    if (m) return i + __builtin_ctzll(m) / 8;
    i += 6;
  }
  for (; i + 3 < w; ++i) {
    if (p[i] == p[i + 1] && p[i] == p[i + 2] && p[i] == p[i + 3]) return i;
  }
  return w;
}

// Runs of equal pixels in [s, e): one more than the changes between neighbours.
inline int CountRuns8(const std::uint8_t* p, int s, int e) {
  int changes = 0, k = s;
  for (; k + 9 <= e; k += 8) {
    const std::uint64_t z = ZeroBytes(Load64(p + k) ^ Load64(p + k + 1));
    changes += 8 - __builtin_popcountll(z);
  }
  for (; k + 1 < e; ++k) changes += p[k] != p[k + 1];
  return changes + 1;
}

// The end of the run of pixels equal to p[s] within [s, e).
inline int RunEnd8(const std::uint8_t* p, int s, int e) {
  const std::uint64_t v = p[s] * 0x0101010101010101ull;
  int k = s + 1;
  while (k + 8 <= e) {
    const std::uint64_t x = Load64(p + k) ^ v;
    if (x) return k + __builtin_ctzll(x) / 8;
    k += 8;
  }
  while (k < e && p[k] == p[s]) ++k;
  return k;
}

// RLE8 rows: stretches between runs of four or more equal pixels are written in pieces of
// up to 255 pixels, each as one absolute run or as encoded runs, whichever is shorter;
// the long runs as encoded runs. The same choices as RowEncoder, found faster.
std::uint8_t* EncodeRow8(const std::uint8_t* p, int w, std::uint8_t* out) {
  auto encoded_runs = [&](int s, int e) {
    while (s < e) {
      const int k = RunEnd8(p, s, std::min(e, s + 255));
      *out++ = static_cast<std::uint8_t>(k - s);
      *out++ = p[s];
      s = k;
    }
  };
  int x = 0;
  while (x < w) {
    const int r = NextLongRun8(p, x, w);
    for (int s = x; s < r;) {
      const int e = std::min(r, s + 255);
      const int len = e - s;
      if (len >= 3 && 2 + len + (len & 1) < 2 * CountRuns8(p, s, e)) {
        *out++ = 0;
        *out++ = static_cast<std::uint8_t>(len);
        std::memcpy(out, p + s, static_cast<std::size_t>(len));
        out += len;
        if (len & 1) *out++ = 0;
      } else {
        encoded_runs(s, e);
      }
      s = e;
    }
    if (r >= w) break;
    const int e = RunEnd8(p, r, w);
    encoded_runs(r, e);
    x = e;
  }
  return out;
}

}  // namespace

std::uint8_t* EncodeRleRow(RleKind kind, const std::uint8_t* pixels, int width, bool last,
                           std::uint8_t* out) {
  if (width > 0 && pixels) {
    if (kind == RleKind::Rle8) {
      out = EncodeRow8(pixels, width, out);
    } else {
      RowEncoder encoder(kind, out);
      out = encoder.Encode(pixels, width);
    }
  }
  *out++ = 0;
  *out++ = last ? 1 : 0;
  return out;
}

std::size_t EncodeRle(RleKind kind, const std::uint8_t* pixels, int width, int height,
                      std::ptrdiff_t stride, std::vector<std::uint8_t>& out) {
  const std::size_t base = out.size();
  if (width <= 0 || height <= 0 || !pixels) {
    out.push_back(0);
    out.push_back(1);
    return 2;
  }
  // Rows are encoded into a scratch row and appended, so the output never holds the
  // worst case.
  std::vector<std::uint8_t> row(RleRowBound(width));
  out.reserve(base + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) / 2);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* q = EncodeRleRow(kind, pixels + static_cast<std::ptrdiff_t>(y) * stride, width,
                                   y + 1 == height, row.data());
    out.insert(out.end(), row.data(), q);
  }
  return out.size() - base;
}

}  // namespace platform::gdi::dib
