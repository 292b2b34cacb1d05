// The one place where text crosses between the platform and the host: the platform's
// 8-bit text is in one code page (Windows-1252), the host's names and the desktop's text
// are UTF-8. File names, window titles, the command line, dropped files and text data all
// pass through here, so every part of the system maps the same character the same way.
#pragma once

#include <string>
#include <string_view>

namespace platform::core {

// Stands in, in platform text, for a host character the code page lacks (and for each
// byte of a malformed UTF-8 sequence). It is one of the five codes the code page leaves
// undefined, so it never means anything else; the fonts draw it as their hollow box, and
// it goes back to the host as U+FFFD.
constexpr unsigned char kReplacementMark = 0x81;

// The Unicode character of one code-page byte; U+FFFD for the five undefined codes.
char32_t CodePageToUnicode(unsigned char c);

// Platform text to UTF-8.
std::string CodePageToUtf8(std::string_view text);

// UTF-8 to platform text; what the code page cannot hold becomes `replacement`.
std::string Utf8ToCodePage(std::string_view utf8,
                           char replacement = static_cast<char>(kReplacementMark));

// Platform text as ISO 8859-1, for the desktop's older text properties: the code page's
// extra characters (0x80-0x9F) become '?'.
std::string CodePageToLatin1(std::string_view text);

// Whether host text maps to platform text and back unchanged (well-formed UTF-8 of
// characters the code page holds).
bool RoundTrips(std::string_view utf8);

// True when `text` is well-formed UTF-8 throughout.
bool IsUtf8(std::string_view text);

}  // namespace platform::core
