// Letter case of the platform's 8-bit character set, the Windows-1252 code page: ASCII, the
// Latin-1 letters and the code page's own S, Z and OE with caron or ligature and Y-diaeresis.
// One table pair serves AnsiUpper/AnsiLower, lstrcmpi, profile keys, atoms and the
// case-blind matching of file names, so every part of the kernel agrees on what
// "the same name" means.
#pragma once

#include <string_view>

namespace platform::kernel {

constexpr unsigned char ToUpperChar(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
  // Latin-1 small letters a-grave .. thorn, except the division sign; sharp s has no
  // capital in this set and stays as it is.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<unsigned char>(c - 0x10);
  if (c == 0xFF) return 0x9F;
  return c;
}

constexpr unsigned char ToLowerChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 0x10);
  if (c == 0x9F) return 0xFF;
  return c;
}

// Compares two texts without regard to case: <0, 0 or >0 in folded byte order.
inline int CompareNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = ToLowerChar(static_cast<unsigned char>(a[i]));
    const int cb = ToLowerChar(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

inline bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

}  // namespace platform::kernel
