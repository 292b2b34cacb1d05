// One bounds-checked reader for DIB headers and colour tables that come from outside
// (files, the clipboard, other programs): every read states its size, and a read past the
// end fails instead of touching memory the caller did not hand over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::gdi::dib {

class ByteReader {
 public:
  ByteReader(const void* data, std::size_t size)
      : data_(static_cast<const std::uint8_t*>(data)), size_(data ? size : 0) {}

  std::size_t Size() const { return size_; }
  std::size_t Position() const { return pos_; }
  std::size_t Remaining() const { return size_ - pos_; }
  bool Has(std::size_t n) const { return n <= Remaining(); }

  bool Seek(std::size_t pos) {
    if (pos > size_) return false;
    pos_ = pos;
    return true;
  }
  bool Skip(std::size_t n) {
    if (!Has(n)) return false;
    pos_ += n;
    return true;
  }
  // A pointer to the next n bytes, or nullptr when fewer remain.
  const std::uint8_t* Take(std::size_t n) {
    if (!Has(n)) return nullptr;
    const std::uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  bool U8(std::uint8_t& v) {
    const std::uint8_t* p = Take(1);
    if (!p) return false;
    v = *p;
    return true;
  }
  bool U16(std::uint16_t& v) {
    const std::uint8_t* p = Take(2);
    if (!p) return false;
    v = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    return true;
  }
  bool U32(std::uint32_t& v) {
    const std::uint8_t* p = Take(4);
    if (!p) return false;
    v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return true;
  }
  bool I32(std::int32_t& v) {
    std::uint32_t u = 0;
    if (!U32(u)) return false;
    v = static_cast<std::int32_t>(u);
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace platform::gdi::dib
