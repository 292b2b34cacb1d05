/*
 * Converts text byte by byte between Latin-1, where a byte is its own code point, and UTF-8.
 */
#include "platform/host/x11/text_encoding.h"

namespace platform::host::x11 {

std::string Latin1ToUtf8(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // The top two bits go in the first byte, the low six in the second: 0xE9 becomes 0xC3 0xA9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::vector<std::uint8_t> Utf8ToLatin1(const std::vector<std::uint8_t>& in) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < in.size();) {
    const std::uint8_t c = in[i];
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra == 0) {
      out.push_back('?');
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three following
    // bytes.
    std::uint32_t code = c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= in.size() || (in[i + k] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      code = (code << 6) | (in[i + k] & 0x3F);
    }
    if (!ok) {
      out.push_back('?');
      // Only the lead byte is skipped, so 0xE2 0x41 gives "?A".
      ++i;
      continue;
    }
    out.push_back(code < 0x100 ? static_cast<std::uint8_t>(code) : static_cast<std::uint8_t>('?'));
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

}  // namespace platform::host::x11
