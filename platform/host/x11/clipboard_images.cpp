/*
 * Converts bitmaps between packed DIBs, BMP files and PNG images, on byte vectors alone.
 * ReadLayout turns an untrusted header into a DibLayout of checked offsets and sizes, and the
 * later steps index the bytes on the strength of that, so it has to run first and succeed. On the
 * way in, Normalize copies a DIB that Fits approves, and sends others through Decode into an Rgb
 * and then EncodeDib24; PNG input joins at the Rgb stage. On the way out, a BMP file is the same
 * bytes behind a file header, while PNG output goes through Decode. No state is kept between
 * calls.
 */
#include "platform/host/x11/clipboard_images.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

#include "platform/core/byte_reader.h"

namespace platform::host::x11 {
namespace {

using core::kMaxImageSide;
using core::LoadLe16;
using core::LoadLe32;
using core::Refusal;

// The most pixels a conversion decodes: a quarter of a gigabyte at 32 bits. The input can
// be far smaller than its pixels (run-length data, PNG), so this guards the memory another
// program can make us take; a DIB kept as it is needs no more than its own bytes.
constexpr std::uint64_t kMaxDecodedPixels = 64ull * 1024 * 1024;

// Low byte first, as BMP data is stored; bits above the low 16 are dropped. Put32 builds on this,
// so 0x12345678 comes out as 78 56 34 12.
void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3 };

// What the header of a packed DIB says, after every field was checked against the bytes.
struct DibLayout {
  std::uint32_t header_size = 0;
  // Held in 64 bits so that width times bits in Stride() does not overflow.
  std::int64_t width = 0, height = 0;  // height < 0: rows top-down
  std::uint32_t bits = 0, compression = 0;
  std::uint32_t colors = 0;                       // colour-table entries
  std::uint32_t extra_colors = 0;                 // a table in front of pixels that do not need one
  std::uint32_t entry_size = 4;                   // 3 for the 12-byte header
  std::size_t table_offset = 0, table_bytes = 0;  // masks count as the table for bit fields
  std::size_t bits_offset = 0, bits_bytes = 0;
  // Filled in for depths above 8 and read by Decode for 16- and 32-bit pixels.
  std::uint32_t masks[3] = {0, 0, 0};
  // Bytes per stored row, rounded up to a multiple of four. At 24 bits a width of 5 needs 120
  // bits: (120 + 31) / 32 is 4 words, so 16 bytes.
  std::size_t Stride() const { return static_cast<std::size_t>((width * bits + 31) / 32 * 4); }
};

// Fills `d` from the header at `p` and checks that header, table and pixels all lie within `size`.
// Offsets count from `p`; a `bits_at` of 0 means the pixels follow the table directly. On a
// refusal `d` may be partly filled and must not be used.
Refusal ReadLayout(const std::uint8_t* p, std::size_t size, std::size_t bits_at, DibLayout& d) {
  core::ByteReader r(p, size);
  if (size < 12 || !r.ReadU32(&d.header_size)) return Refusal::Truncated;
  WORD planes = 0, bits = 0;
  DWORD image_size = 0;
  if (d.header_size == 12) {
    WORD w = 0, h = 0;
    if (!r.ReadU16(&w) || !r.ReadU16(&h) || !r.ReadU16(&planes) || !r.ReadU16(&bits)) {
      return Refusal::Truncated;
    }
    // These sides are unsigned, so a 12-byte header always describes bottom-up rows. It has no
    // compression or colour-count field either: the defaults stay, meaning uncompressed with a
    // full table.
    d.width = w;
    d.height = h;
    d.entry_size = 3;
  } else if (d.header_size == 40 || d.header_size == 52 || d.header_size == 56 ||
             d.header_size == 108 || d.header_size == 124) {
    if (size < d.header_size) return Refusal::Truncated;
    LONG w = 0, h = 0;
    // The skip passes over the two resolution fields at 24 to 31, which leaves the reader at the
    // colour count at offset 32, where Normalize writes it back.
    if (!r.ReadI32(&w) || !r.ReadI32(&h) || !r.ReadU16(&planes) || !r.ReadU16(&bits) ||
        !r.ReadU32(&d.compression) || !r.ReadU32(&image_size) || !r.Skip(8) ||
        !r.ReadU32(&d.colors)) {
      return Refusal::Truncated;
    }
    d.width = w;
    d.height = h;
  } else {
    return Refusal::UnknownForm;
  }
  if (planes != 1) return Refusal::Planes;
  d.bits = bits;
  // Rows may come top-down (a negative height), but no side may pass the platform's.
  if (d.width <= 0 || d.height == 0 || d.width > kMaxImageSide || d.height > kMaxImageSide ||
      d.height < -kMaxImageSide)
    return Refusal::Dimensions;
  switch (d.bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return Refusal::Depth;
  }
  switch (d.compression) {
    case kRgb:
      break;
    case kRle8:
      // Run-length data has to be bottom-up; Decode relies on this and flips its rows without
      // looking at the sign of the height.
      if (d.bits != 8 || d.height < 0) return Refusal::Compression;
      break;
    case kRle4:
      if (d.bits != 4 || d.height < 0) return Refusal::Compression;
      break;
    case kBitfields:
      if (d.bits != 16 && d.bits != 32) return Refusal::Compression;
      break;
    default:
      return Refusal::Compression;
  }
  d.table_offset = d.header_size;
  if (d.bits <= 8) {
    const std::uint32_t most = 1u << d.bits;
    // Zero stands for a full table, and a larger count is cut to what the depth can index: at 4
    // bits both 0 and 300 become 16.
    if (d.colors == 0 || d.colors > most) d.colors = most;
    d.table_bytes = static_cast<std::size_t>(d.colors) * d.entry_size;
  } else {
    // The cap bounds how far a declared but unneeded table can push the pixels back.
    d.extra_colors = std::min<std::uint32_t>(d.colors, 256);
    d.colors = 0;
    d.table_bytes = 0;
    if (d.compression == kBitfields) {
      // The masks follow a 40-byte header; the longer headers hold them inside.
      if (d.header_size == 40) d.table_bytes = 12;
      // Offset 40 serves both cases: it is just past a 40-byte header and also where the longer
      // headers keep their masks.
      if (!r.Seek(40)) return Refusal::Truncated;
      for (std::uint32_t& mask : d.masks) {
        if (!r.ReadU32(&mask)) return Refusal::Truncated;
      }
    } else if (d.bits == 16) {
      // Five bits per channel, the default layout for 16-bit pixels without masks.
      d.masks[0] = 0x7C00, d.masks[1] = 0x03E0, d.masks[2] = 0x001F;
    } else {
      d.masks[0] = 0xFF0000, d.masks[1] = 0x00FF00, d.masks[2] = 0x0000FF;
    }
    d.table_bytes += static_cast<std::size_t>(d.extra_colors) * d.entry_size;
  }
  // With a 40-byte header and 256 colours of 4 bytes, the pixels start at 40 + 1024 = 1064 unless
  // the caller gives an offset.
  d.bits_offset = bits_at ? bits_at : d.table_offset + d.table_bytes;
  // A given offset may leave a gap after the table but may not reach back into it.
  if (d.bits_offset < d.table_offset + d.table_bytes) return Refusal::BitsOffset;
  if (d.bits_offset > size) return Refusal::Truncated;
  const std::size_t rows = static_cast<std::size_t>(d.height < 0 ? -d.height : d.height);
  if (d.compression == kRle8 || d.compression == kRle4) {
    // The sides do not tell how long run-length data is, so the header's size is taken, or all
    // remaining bytes if that is 0. For uncompressed rows the header's size is ignored and the
    // length computed.
    d.bits_bytes = image_size ? image_size : size - d.bits_offset;
  } else {
    d.bits_bytes = d.Stride() * rows;
  }
  // The offset was checked against `size` above, so this subtraction cannot wrap.
  return d.bits_bytes <= size - d.bits_offset ? Refusal::None : Refusal::Truncated;
}

// Whether a conversion may decode a picture of these sides.
bool WithinDecodeBudget(std::uint64_t width, std::uint64_t height) {
  return width * height <= kMaxDecodedPixels;
}

// Decoded pixels, 0x00RRGGBB, top row first.
struct Rgb {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

std::uint32_t TableColor(const std::uint8_t* p, const DibLayout& d, std::uint32_t index) {
  // Pixels may hold an index past a short table; they turn black instead of reading beyond it.
  if (index >= d.colors) return 0;
  const std::uint8_t* e = p + d.table_offset + static_cast<std::size_t>(index) * d.entry_size;
  return (static_cast<std::uint32_t>(e[2]) << 16) | (e[1] << 8) | e[0];
}

// Scales the bits under `mask` to 0..255, rounding to nearest. With mask 0x7C00 the shift is 10
// and max 31, so a field of 16 gives (16 * 255 + 15) / 31 = 132. The product is 64-bit because a
// mask may span all 32 bits. An empty mask returns early, since the search for its lowest bit
// would never end.
std::uint32_t Channel(std::uint32_t v, std::uint32_t mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const std::uint32_t max = mask >> shift;
  return static_cast<std::uint32_t>(
      (static_cast<std::uint64_t>((v & mask) >> shift) * 255 + max / 2) / max);
}

// Run-length rows into index rows (bottom-up as stored). Runs past the edges are clipped.
bool DecodeRle(const std::uint8_t* src, std::size_t n, const DibLayout& d,
               std::vector<std::uint8_t>& idx) {
  const auto w = static_cast<std::size_t>(d.width), h = static_cast<std::size_t>(d.height);
  // Pixels the data skips or never reaches keep index 0, the first table colour.
  idx.assign(w * h, 0);
  std::size_t x = 0, y = 0, i = 0;
  const bool four = d.compression == kRle4;
  auto put = [&](std::uint8_t v) {
    if (x < w && y < h) idx[y * w + x] = v;
    // Moves on even when the pixel was clipped, so a long run never wraps into the next row; y
    // changes only by an end-of-row or a move code.
    ++x;
  };
  while (i + 1 < n) {
    const std::uint8_t count = src[i], value = src[i + 1];
    i += 2;
    if (count) {
      // At 4 bits a run alternates the two halves of the byte, high half first: count 5 with value
      // 0x12 gives 1, 2, 1, 2, 1.
      for (int k = 0; k < count; ++k) put(four ? ((k & 1) ? (value & 15) : (value >> 4)) : value);
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      // A move code cut off before its two distances fails the decode, whereas data that merely
      // ends without an end code is accepted.
      if (i + 1 >= n) return false;
      x += src[i];
      y += src[i + 1];
      i += 2;
    } else {
      // Literal pixels, 3 to 255 of them, as 0, 1 and 2 are codes. Five 4-bit pixels take 3 bytes,
      // and the source then advances by 4, because literals are padded to an even length.
      const std::size_t bytes = four ? (value + 1) / 2 : value;
      if (i + bytes > n) return false;
      for (int k = 0; k < value; ++k)
        put(four ? ((k & 1) ? (src[i + k / 2] & 15) : (src[i + k / 2] >> 4)) : src[i + k]);
      i += (bytes + 1) & ~std::size_t{1};
    }
    if (y >= h) return true;
  }
  return true;
}

// Expects a layout that ReadLayout accepted for these same bytes; pixel reads are not
// bounds-checked again here.
Refusal Decode(const std::uint8_t* p, const DibLayout& d, Rgb& out) {
  out.width = static_cast<int>(d.width);
  out.height = static_cast<int>(d.height < 0 ? -d.height : d.height);
  // Has to come before the allocation below, whose size the header controls.
  if (!WithinDecodeBudget(out.width, out.height)) return Refusal::OverBudget;
  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  const std::uint8_t* bits = p + d.bits_offset;
  std::vector<std::uint8_t> rle;
  if (d.compression == kRle8 || d.compression == kRle4) {
    if (!DecodeRle(bits, d.bits_bytes, d, rle)) return Refusal::Truncated;
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        out.pixels[static_cast<std::size_t>(out.height - 1 - y) * out.width + x] =
            TableColor(p, d, rle[static_cast<std::size_t>(y) * out.width + x]);
    return Refusal::None;
  }
  const std::size_t stride = d.Stride();
  for (int y = 0; y < out.height; ++y) {
    // Stored row 0 is the bottom one unless the height is negative: with 3 rows it lands in output
    // row 2.
    const int dest_y = d.height < 0 ? y : out.height - 1 - y;
    const std::uint8_t* row = bits + static_cast<std::size_t>(y) * stride;
    std::uint32_t* o = out.pixels.data() + static_cast<std::size_t>(dest_y) * out.width;
    for (int x = 0; x < out.width; ++x) {
      switch (d.bits) {
        case 1:
          // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
          o[x] = TableColor(p, d, (row[x / 8] >> (7 - x % 8)) & 1);
          break;
        case 4:
          o[x] = TableColor(p, d, (row[x / 2] >> ((x & 1) ? 0 : 4)) & 15);
          break;
        case 8:
          o[x] = TableColor(p, d, row[x]);
          break;
        case 24:
          o[x] = (static_cast<std::uint32_t>(row[3 * x + 2]) << 16) | (row[3 * x + 1] << 8) |
                 row[3 * x];
          break;
        default: {
          // Both depths go through the masks, so bits outside them, such as the top byte of a
          // 32-bit pixel under the default masks, are dropped.
          const std::uint32_t v = d.bits == 16 ? LoadLe16(row + 2 * x) : LoadLe32(row + 4 * x);
          o[x] = (Channel(v, d.masks[0]) << 16) | (Channel(v, d.masks[1]) << 8) |
                 Channel(v, d.masks[2]);
        }
      }
    }
  }
  return Refusal::None;
}

Bytes EncodeDib24(const Rgb& image) {
  // The same padding as DibLayout::Stride(), so the result reads back: width 5 gives (15 + 3) & ~3
  // = 16, one byte of padding per row.
  const std::size_t stride = (static_cast<std::size_t>(image.width) * 3 + 3) & ~std::size_t{3};
  Bytes dib;
  dib.reserve(40 + stride * image.height);
  Put32(dib, 40);
  Put32(dib, static_cast<std::uint32_t>(image.width));
  Put32(dib, static_cast<std::uint32_t>(image.height));
  Put16(dib, 1);
  Put16(dib, 24);
  Put32(dib, kRgb);
  Put32(dib, static_cast<std::uint32_t>(stride * image.height));
  Put32(dib, 2835);  // 72 dots per inch
  Put32(dib, 2835);
  Put32(dib, 0);
  Put32(dib, 0);
  for (int y = image.height - 1; y >= 0; --y) {
    const std::uint32_t* row = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
    for (int x = 0; x < image.width; ++x) {
      dib.push_back(static_cast<std::uint8_t>(row[x]));
      dib.push_back(static_cast<std::uint8_t>(row[x] >> 8));
      dib.push_back(static_cast<std::uint8_t>(row[x] >> 16));
    }
    dib.resize(dib.size() + (stride - static_cast<std::size_t>(image.width) * 3), 0);
  }
  return dib;
}

// Whether the bytes can be kept without decoding. Expects a layout ReadLayout accepted, so
// run-length data already has its matching depth here. The decode budget plays no part.
bool Fits(const DibLayout& d) {
  return (d.header_size == 40 || d.header_size == 12) && d.height > 0 &&
         (d.bits == 1 || d.bits == 4 || d.bits == 8 || d.bits == 24) &&
         (d.compression == kRgb || d.compression == kRle8 || d.compression == kRle4) &&
         d.extra_colors == 0;
}

// A platform DIB from bytes whose header sits at `p` and pixels at `bits_at` (0: right after
// the colour table).
Refusal Normalize(const std::uint8_t* p, std::size_t size, std::size_t bits_at, Bytes& dib) {
  DibLayout d;
  if (const Refusal layout = ReadLayout(p, size, bits_at, d); layout != Refusal::None)
    return layout;
  if (Fits(d)) {
    dib.assign(p, p + d.table_offset + d.table_bytes);
    if (d.header_size == 40) {
      // The table size is written out, so a reader never needs to guess it.
      dib[32] = static_cast<std::uint8_t>(d.colors);
      dib[33] = static_cast<std::uint8_t>(d.colors >> 8);
      dib[34] = dib[35] = 0;
    }
    // Joins the pixels straight to the table and drops any gap or trailing bytes, so the result
    // reads correctly with a `bits_at` of 0.
    dib.insert(dib.end(), p + d.bits_offset, p + d.bits_offset + d.bits_bytes);
    return Refusal::None;
  }
  Rgb image;
  if (const Refusal decoded = Decode(p, d, image); decoded != Refusal::None) return decoded;
  dib = EncodeDib24(image);
  return Refusal::None;
}

}  // namespace

bool IsPlatformDib(const Bytes& dib) {
  DibLayout d;
  return ReadLayout(dib.data(), dib.size(), 0, d) == Refusal::None && Fits(d);
}

Refusal NormalizeDib(const Bytes& packed, Bytes& dib) {
  return Normalize(packed.data(), packed.size(), 0, dib);
}

Refusal DibFromBmpFile(const Bytes& file, Bytes& dib) {
  if (file.size() >= 2 && (file[0] != 'B' || file[1] != 'M')) return Refusal::UnknownForm;
  if (file.size() < 14 + 12) return Refusal::Truncated;
  const std::uint32_t offset = LoadLe32(file.data() + 10);  // the size was checked above
  if (offset > file.size()) return Refusal::Truncated;
  // Below 26 the pixels would start inside the headers. An offset of 14 would also become a
  // `bits_at` of 0 in the call below, which means "right after the table".
  if (offset < 14 + 12) return Refusal::BitsOffset;
  return Normalize(file.data() + 14, file.size() - 14, offset - 14, dib);
}

// Takes any DIB that ReadLayout accepts, including forms Fits would turn down. Bytes after the
// pixels are left out, and `file` is untouched on failure.
bool BmpFileFromDib(const Bytes& dib, Bytes& file) {
  DibLayout d;
  if (ReadLayout(dib.data(), dib.size(), 0, d) != Refusal::None) return false;
  const std::size_t total = 14 + d.bits_offset + d.bits_bytes;
  // The file header stores the total in 32 bits.
  if (total > std::numeric_limits<std::uint32_t>::max()) return false;
  file.clear();
  file.reserve(total);
  file.push_back('B');
  file.push_back('M');
  Put32(file, static_cast<std::uint32_t>(total));
  Put32(file, 0);
  Put32(file, static_cast<std::uint32_t>(14 + d.bits_offset));
  file.insert(file.end(), dib.begin(),
              dib.begin() + static_cast<long>(d.bits_offset + d.bits_bytes));
  return true;
}

bool PngFromDib(const Bytes& dib, Bytes& png) {
  DibLayout d;
  Rgb image;
  if (ReadLayout(dib.data(), dib.size(), 0, d) != Refusal::None ||
      Decode(dib.data(), d, image) != Refusal::None)
    return false;
  std::vector<std::uint8_t> rgb(image.pixels.size() * 3);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    // The packed pixels become red, green, blue bytes, the order PNG_FORMAT_RGB asks for.
    rgb[3 * i] = static_cast<std::uint8_t>(image.pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(image.pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(image.pixels[i]);
  }
  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = static_cast<png_uint_32>(image.width);
  out.height = static_cast<png_uint_32>(image.height);
  out.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // This first pass only measures. The second writes into the buffer and sets `size` to the bytes
  // used, hence the resize after it.
  if (!png_image_write_get_memory_size(out, size, 0, rgb.data(), 0, nullptr)) return false;
  png.resize(size);
  if (!png_image_write_to_memory(&out, png.data(), &size, 0, rgb.data(), 0, nullptr)) {
    png.clear();
    return false;
  }
  png.resize(size);
  return true;
}

Refusal DibFromPng(const Bytes& png, Bytes& dib) {
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < sizeof kSignature) return Refusal::Truncated;
  if (!std::equal(std::begin(kSignature), std::end(kSignature), png.begin()))
    return Refusal::UnknownForm;
  png_image in{};
  in.version = PNG_IMAGE_VERSION;
  // Reads the header but no pixels, so the sides can be judged before memory is taken for them.
  if (!png_image_begin_read_from_memory(&in, png.data(), png.size())) return Refusal::Corrupt;
  Refusal refusal = Refusal::None;
  if (in.width == 0 || in.height == 0 || in.width > kMaxImageSide || in.height > kMaxImageSide) {
    refusal = Refusal::Dimensions;
  } else if (!WithinDecodeBudget(in.width, in.height)) {
    refusal = Refusal::OverBudget;
  }
  if (refusal != Refusal::None) {
    // The read state is released by png_image_finish_read, which this path never reaches.
    png_image_free(&in);
    return refusal;
  }
  // Transparent parts are shown over white, as a paste into a white page would show them.
  in.format = PNG_FORMAT_RGB;
  // The size follows from the format, so that is set first. Within the budget it is at most 64 *
  // 1024 * 1024 * 3 bytes, which fits the macro's 32-bit arithmetic.
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(in));
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&in, &white, rgb.data(), 0, nullptr)) {
    png_image_free(&in);
    return Refusal::Corrupt;
  }
  Rgb image;
  image.width = static_cast<int>(in.width);
  image.height = static_cast<int>(in.height);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] =
        (static_cast<std::uint32_t>(rgb[3 * i]) << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2];
  dib = EncodeDib24(image);
  return Refusal::None;
}

}  // namespace platform::host::x11
