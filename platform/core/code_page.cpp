/*
 * Converts text between the platform's Windows-1252 bytes and UTF-8, with a char32_t code as the
 * step between the two. Platform bytes go out through CodePageToUnicode and AppendUtf8; UTF-8
 * comes in through DecodeUtf8 and UnicodeToCodePage. Both directions use the same 32-entry table,
 * so they agree on every character. Nothing here keeps state. Bad input does not stop a conversion
 * but becomes a replacement, while RoundTrips and IsUtf8 report it instead.
 */
#include "platform/core/code_page.h"

#include <array>
#include <cstdint>

namespace platform::core {
namespace {

constexpr char32_t kUnmapped = 0xFFFD;

// 0x80-0x9F; the rest of the code page is ISO 8859-1.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC,    kUnmapped, 0x201A, 0x0192, 0x201E, 0x2026,    0x2020, 0x2021,
    0x02C6,    0x2030,    0x0160, 0x2039, 0x0152, kUnmapped, 0x017D, kUnmapped,
    kUnmapped, 0x2018,    0x2019, 0x201C, 0x201D, 0x2022,    0x2013, 0x2014,
    0x02DC,    0x2122,    0x0161, 0x203A, 0x0153, kUnmapped, 0x017E, 0x0178,
};

// Picks the shortest form, as UTF-8 demands: U+20AC, from byte 0x80, becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Length of the well-formed UTF-8 sequence at `i` and its character; 0 when malformed
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  std::size_t len = 0;
  if (c < 0x80) {
    code = c;
    return 1;
  }
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    code = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    code = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    code = c & 0x07;
  } else {
    return 0;
  }
  // The whole sequence must fit in the view before the loop touches its later bytes; one cut off
  // at the end counts as malformed.
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Indexed by length: the smallest code that needs that many bytes. C0 AF decodes to 0x2F, below
  // 0x80, and is refused. `code` has been overwritten by then, so it means something only when the
  // result is not 0.
  static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[len] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return len;
}

// The code-page byte of a character, or -1 when the code page lacks it.
int UnicodeToCodePage(char32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
  // U+FFFD fills five slots and so names no single byte; leaving it out makes RoundTrips return
  // false for it.
  for (std::size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == code && code != kUnmapped) return static_cast<int>(0x80 + i);
  return -1;
}

}  // namespace

char32_t CodePageToUnicode(unsigned char c) {
  return c >= 0x80 && c < 0xA0 ? kHighControls[c - 0x80] : static_cast<char32_t>(c);
}

std::string CodePageToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, CodePageToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToCodePage(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t code = 0;
    const std::size_t len = DecodeUtf8(utf8, i, code);
    if (len == 0) {
      out += replacement;
      // Moves on one byte only, so a good character after a broken lead byte is still read: E2 41
      // gives the replacement and then 'A'.
      ++i;
      continue;
    }
    const int byte = UnicodeToCodePage(code);
    out += byte < 0 ? replacement : static_cast<char>(byte);
    i += len;
  }
  return out;
}

std::string CodePageToLatin1(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Where char is signed, the bytes from 0x80 up are negative and would fail the range test
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 && u < 0xA0) c = '?';
  }
  return out;
}

bool RoundTrips(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t code = 0;
    const std::size_t len = DecodeUtf8(utf8, i, code);
    if (len == 0 || UnicodeToCodePage(code) < 0) return false;
    i += len;
  }
  return true;
}

bool IsUtf8(std::string_view text) {
  char32_t code = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = DecodeUtf8(text, i, code);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

}  // namespace platform::core
