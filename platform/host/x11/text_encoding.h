// The platform's 8-bit text (Latin-1) and the UTF-8 the desktop speaks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::host::x11 {

std::string Latin1ToUtf8(const std::string& text);

// Characters beyond Latin-1 become '?', and so does each byte of a malformed sequence.
std::vector<std::uint8_t> Utf8ToLatin1(const std::vector<std::uint8_t>& utf8);

}  // namespace platform::host::x11
