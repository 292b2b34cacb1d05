#include "platform/gdi/dib/dib_format.h"

namespace platform::gdi::dib {
namespace {

bool KnownInfoHeaderSize(std::uint32_t size) {
  switch (size) {
    case 40:   // the information header
    case 52:   // with the RGB masks of the bit-field forms
    case 56:   // with the alpha mask as well
    case 64:   // the second-generation core header of another system
    case 108:  // with colour space end points
    case 124:  // with a colour profile reference
      return true;
    default:
      return false;
  }
}

}  // namespace

core::Refusal CheckHeader(ByteReader& r, DibFormat& out) {
  using core::Refusal;
  const std::size_t start = r.Position();
  DibFormat f;
  std::uint32_t size = 0;
  if (!r.ReadU32(&size)) return Refusal::Truncated;
  std::uint16_t planes = 0, bits = 0;
  std::uint32_t compression = 0, clr_used = 0;
  if (size == 12) {
    std::uint16_t w = 0, h = 0;
    if (!r.ReadU16(&w) || !r.ReadU16(&h) || !r.ReadU16(&planes) || !r.ReadU16(&bits)) {
      return Refusal::Truncated;
    }
    f.form = HeaderForm::Core;
    f.width = w;
    f.height = h;
  } else if (KnownInfoHeaderSize(size)) {
    std::int32_t w = 0, h = 0, xppm = 0, yppm = 0;
    std::uint32_t clr_important = 0;
    if (!r.ReadI32(&w) || !r.ReadI32(&h) || !r.ReadU16(&planes) || !r.ReadU16(&bits) ||
        !r.ReadU32(&compression) || !r.ReadU32(&f.size_image) || !r.ReadI32(&xppm) ||
        !r.ReadI32(&yppm) || !r.ReadU32(&clr_used) || !r.ReadU32(&clr_important)) {
      return Refusal::Truncated;
    }
    f.form = HeaderForm::Info;
    f.width = w;
    f.height = h;  // negative (top-down) heights are refused below
  } else {
    return Refusal::UnknownForm;
  }
  f.header_size = size;
  if (planes != 1) return Refusal::Planes;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return Refusal::Depth;
  f.bit_count = bits;
  switch (compression) {
    case 0:
      f.compression = Compression::Rgb;
      break;
    case 1:
      if (bits != 8) return Refusal::Compression;
      f.compression = Compression::Rle8;
      break;
    case 2:
      if (bits != 4) return Refusal::Compression;
      f.compression = Compression::Rle4;
      break;
    default:
      return Refusal::Compression;  // bit fields and the compressions of other systems
  }
  if (f.width <= 0 || f.height <= 0 || f.width > kMaxDimension || f.height > kMaxDimension) {
    return Refusal::Dimensions;
  }
  if (static_cast<std::uint64_t>(f.width) * static_cast<std::uint64_t>(f.height) > kMaxPixels) {
    return Refusal::TooManyPixels;
  }
  f.stride = RowStride(static_cast<std::uint32_t>(f.width), bits);
  const int full = FullTableEntries(bits);
  if (f.form == HeaderForm::Core) {
    f.table_entries = full;
  } else if (clr_used == 0) {
    f.table_entries = full;
  } else {
    // A 24-bit image may carry a table it does not use; at most 256 entries are read.
    std::uint32_t limit = full ? static_cast<std::uint32_t>(full) : 256u;
    f.table_entries = static_cast<int>(clr_used < limit ? clr_used : limit);
  }
  if (!r.Seek(start + size)) return Refusal::Truncated;
  out = f;
  return Refusal::None;
}

std::optional<DibFormat> ParseHeader(ByteReader& r) {
  DibFormat f;
  if (CheckHeader(r, f) != core::Refusal::None) return std::nullopt;
  return f;
}

std::size_t ColorTableBytes(const DibFormat& f, ColorUse use) {
  std::size_t entry = use == ColorUse::PaletteIndices ? 2 : (f.form == HeaderForm::Core ? 3 : 4);
  return static_cast<std::size_t>(f.table_entries) * entry;
}

bool ReadColorTable(ByteReader& r, const DibFormat& f, ColorUse use, ColorTable& out) {
  out.fill(0);
  if (f.bit_count == 24) {
    // The table of a 24-bit image only suggests a palette; the pixels do not use it.
    return r.Skip(ColorTableBytes(f, use));
  }
  const std::uint8_t* p = nullptr;
  if (!r.ReadSpan(ColorTableBytes(f, use), &p)) return false;
  for (int i = 0; i < f.table_entries; ++i) {
    if (use == ColorUse::PaletteIndices) {
      out[i] = static_cast<std::uint32_t>(p[2 * i] | (p[2 * i + 1] << 8));
    } else {
      const std::uint8_t* e = p + i * (f.form == HeaderForm::Core ? 3 : 4);
      out[i] = static_cast<std::uint32_t>(e[2]) | (static_cast<std::uint32_t>(e[1]) << 8) |
               (static_cast<std::uint32_t>(e[0]) << 16);
    }
  }
  return true;
}

std::uint64_t RleReadLimit(const DibFormat& f, std::uint32_t lines) { return f.RowsBytes(lines); }

}  // namespace platform::gdi::dib
