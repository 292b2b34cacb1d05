// Little-endian output buffer for the binary resource forms.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace rc {

class ByteWriter {
 public:
  // Keeps the low eight bits of the value. The wider writers are built on this one, low half
  // first, so U32(0x01020304) appends 04 03 02 01.
  void U8(std::uint32_t v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
  void U16(std::uint32_t v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16((v >> 16) & 0xFFFF);
  }
  // The text and its terminating zero.
  void CString(std::string_view s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    U8(0);
  }
  void Bytes(const std::vector<std::uint8_t>& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
  }
  std::size_t Size() const { return bytes_.size(); }
  std::vector<std::uint8_t>& Data() { return bytes_; }
  // Hands the buffer over without copying it, so call it last, once everything has been written.
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace rc
