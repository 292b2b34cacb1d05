// The one bounds-checked reader for bytes that come from outside the program (files,
// resources, the clipboard, other programs): every read states its size, and a read past
// the end fails instead of touching memory the caller did not hand over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace platform::core {

// The most pixels a picture from outside may have: as wide and as tall as 16-bit
// coordinates go. Whether there is room for them is the memory budget's to say.
inline constexpr int kMaxImageSide = 32767;
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{kMaxImageSide} * kMaxImageSide;

// Why bytes from outside were refused: the first rule they broke.
enum class Refusal : std::uint8_t {
  None,           // accepted
  Truncated,      // fewer bytes than their form needs
  UnknownForm,    // a header size, version or signature of no form that is read
  Planes,         // other than one plane
  Depth,          // a bit count that is not read
  Compression,    // an unknown compression, or one that does not go with the depth or rows
  Dimensions,     // a width or height of zero, below zero or past the form's largest side
  TooManyPixels,  // more than kMaxImagePixels
  TooManyColors,  // a colour table longer than the depth allows
  BitsOffset,     // pixels said to start inside the header or the colour table
  OverBudget,     // more decoded pixels than a conversion may hold in memory
  Corrupt,        // compressed data that does not decode
  TooDeep,        // nested deeper than the form allows
  BadValue,       // a field holding what its form does not allow (a class, a name, a spot)
  NoImage,        // a file holding no image of a form that is read
};

// Little-endian values at `p`, for loops over pixels whose bounds were checked before.
inline std::uint16_t LoadLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Little-endian reads that never pass the end of the bytes. A read that would fails,
// returns false and leaves the position where it was.
class ByteReader {
 public:
  ByteReader(const void* bytes, std::size_t size)
      : bytes_(static_cast<const BYTE*>(bytes)), size_(bytes ? size : 0) {}

  std::size_t Position() const { return pos_; }
  std::size_t Size() const { return size_; }
  std::size_t Remaining() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ >= size_; }
  bool Has(std::size_t count) const { return count <= Remaining(); }

  bool Seek(std::size_t offset);
  bool Skip(std::size_t count);
  bool ReadU8(BYTE* out);
  bool ReadU16(WORD* out);
  bool ReadU32(DWORD* out);
  bool ReadI32(LONG* out);
  // A zero-terminated string; fails when no terminator comes before the end.
  bool ReadCString(std::string* out);
  // A view of the next `count` bytes; the position moves past them.
  bool ReadSpan(std::size_t count, const BYTE** out);
  bool PeekU8(BYTE* out) const;

 private:
  const BYTE* bytes_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace platform::core
