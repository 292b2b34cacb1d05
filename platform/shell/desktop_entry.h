// Writing desktop entries (.desktop and .directory files) by the freedesktop rules: the
// 8-bit text of the programs turned into UTF-8, values escaped so that no text can start a
// new line or key, and command arguments quoted for the Exec key.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::shell {

// The programs' 8-bit text is in the platform's code page; desktop files are UTF-8.
std::string Latin1ToUtf8(std::string_view text);
// Back again, for names read from our own files: characters beyond the code page and
// malformed bytes become '?'.
std::string Utf8ToLatin1(std::string_view text);
// Text that is already valid UTF-8 is kept (host paths usually are), else read as Latin-1.
std::string AsUtf8(std::string_view text);

// Control characters (other than tab) become spaces and the ends are trimmed: what is left
// is fit to be shown as a name.
std::string CleanDisplayText(std::string_view text);

// A string value: "\" as "\\", newline, tab and carriage return as "\n", "\t", "\r", a
// leading space as "\s"; other control characters are dropped.
std::string EscapeValue(std::string_view utf8);
// The reverse, for reading our own files back.
std::string UnescapeValue(std::string_view value);

// One argument of an Exec command line: quoted when it holds a reserved character (or is
// empty), with '"', '`', '$' and '\' escaped inside the quotes; '%' is doubled so it is
// never read as a field code. The result still goes through EscapeValue as the key's value.
std::string QuoteExecArgument(std::string_view utf8);
// The whole Exec value for a program and its arguments.
std::string ExecValue(const std::vector<std::string>& argv);

// "[Desktop Entry]" followed by the keys in order, each value escaped with EscapeValue.
std::string FormatDesktopEntry(const std::vector<std::pair<std::string, std::string>>& keys);

// The value of a key of the "[Desktop Entry]" group of a file's text, unescaped; "" when
// the key is not there.
std::string ReadDesktopEntryKey(std::string_view file_text, std::string_view key);

}  // namespace platform::shell
