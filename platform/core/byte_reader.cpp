/*
 * Reads through one position that moves only after a check against the bytes left, so a failed
 * read changes neither the position nor the output. Since the position never passes the size,
 * Remaining cannot wrap below zero.
 */
#include "platform/core/byte_reader.h"

#include <cstring>

namespace platform::core {

bool ByteReader::Seek(std::size_t offset) {
  // The end itself is a valid position; reads of one byte or more then fail.
  if (offset > size_) return false;
  pos_ = offset;
  return true;
}

bool ByteReader::Skip(std::size_t count) {
  // Comparing with what is left avoids a sum that a huge count could overflow.
  if (count > Remaining()) return false;
  pos_ += count;
  return true;
}

bool ByteReader::ReadU8(BYTE* out) {
  if (Remaining() < 1) return false;
  *out = bytes_[pos_++];
  return true;
}

bool ByteReader::PeekU8(BYTE* out) const {
  if (Remaining() < 1) return false;
  *out = bytes_[pos_];
  return true;
}

bool ByteReader::ReadU16(WORD* out) {
  if (Remaining() < 2) return false;
  *out = LoadLe16(bytes_ + pos_);
  pos_ += 2;
  return true;
}

bool ByteReader::ReadU32(DWORD* out) {
  if (Remaining() < 4) return false;
  *out = LoadLe32(bytes_ + pos_);
  pos_ += 4;
  return true;
}

bool ByteReader::ReadI32(LONG* out) {
  DWORD v;
  if (!ReadU32(&v)) return false;
  *out = static_cast<LONG>(v);
  return true;
}

bool ByteReader::ReadCString(std::string* out) {
  if (AtEnd()) return false;
  const void* end = std::memchr(bytes_ + pos_, 0, Remaining());
  if (end == nullptr) return false;
  const std::size_t len = static_cast<const BYTE*>(end) - (bytes_ + pos_);
  out->assign(reinterpret_cast<const char*>(bytes_ + pos_), len);
  // Steps over the terminator too, which the string leaves out.
  pos_ += len + 1;
  return true;
}

bool ByteReader::ReadSpan(std::size_t count, const BYTE** out) {
  // The view points into the caller's bytes and is valid only as long as they are.
  if (count > Remaining()) return false;
  *out = bytes_ + pos_;
  pos_ += count;
  return true;
}

}  // namespace platform::core
