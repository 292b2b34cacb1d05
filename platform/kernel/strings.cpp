// The 8-bit string helpers of the platform's surface.
#include <cstdint>
#include <cstring>

#include "platform/kernel.h"
#include "platform/kernel/char_case.h"

namespace {

using platform::kernel::ToLowerChar;
using platform::kernel::ToUpperChar;

constexpr const char* OrEmpty(LPCSTR s) { return s ? s : ""; }

// Values below 0x10000 are not addresses but one character in the low byte.
bool IsSingleCharacter(LPCSTR s) { return reinterpret_cast<std::uintptr_t>(s) < 0x10000; }

// Converts a string byte by byte, or a single character passed in place of the pointer, which
// comes back the same way. Null is below 0x10000 too, so it takes the character branch and is
// never read through.
template <unsigned char (*Convert)(unsigned char)>
LPSTR ConvertInPlace(LPSTR s) {
  if (IsSingleCharacter(s)) {
    const auto c = static_cast<unsigned char>(reinterpret_cast<std::uintptr_t>(s) & 0xFF);
    return reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(Convert(c)));
  }
  for (char* p = s; *p; ++p) *p = static_cast<char>(Convert(static_cast<unsigned char>(*p)));
  return s;
}

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

LPSTR lstrcpy(LPSTR dest, LPCSTR src) {
  if (!dest) return nullptr;
  const char* s = OrEmpty(src);
  // The extra byte carries the terminator; memmove allows the two strings to overlap.
  std::memmove(dest, s, std::strlen(s) + 1);
  return dest;
}

LPSTR lstrcat(LPSTR dest, LPCSTR src) {
  if (!dest) return nullptr;
  const char* s = OrEmpty(src);
  // Both lengths are measured before anything moves, so appending "ab" to itself moves three bytes
  // to offset 2 and gives "abab".
  std::memmove(dest + std::strlen(dest), s, std::strlen(s) + 1);
  return dest;
}

int lstrcmp(LPCSTR a, LPCSTR b) { return Sign(std::strcmp(OrEmpty(a), OrEmpty(b))); }

int lstrcmpi(LPCSTR a, LPCSTR b) { return platform::kernel::CompareNoCase(OrEmpty(a), OrEmpty(b)); }

int lstrlen(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

LPSTR AnsiUpper(LPSTR s) { return ConvertInPlace<ToUpperChar>(s); }
LPSTR AnsiLower(LPSTR s) { return ConvertInPlace<ToLowerChar>(s); }

LPSTR AnsiNext(LPCSTR s) {
  if (!s) return nullptr;
  return const_cast<LPSTR>(*s ? s + 1 : s);
}

LPSTR AnsiPrev(LPCSTR start, LPCSTR s) {
  if (!s) return nullptr;
  // At the start, or with no start given, the position is returned unchanged.
  return const_cast<LPSTR>(start && s > start ? s - 1 : s);
}
