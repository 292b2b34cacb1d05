/*
 * Turns display texts and argument lists into the text of a desktop entry and reads single keys
 * back. Arguments pass through two layers: ExecValue quotes them into one command string, and
 * FormatDesktopEntry then escapes that string like any other value. ReadDesktopEntryKey undoes
 * only the second layer, so a command string comes back still quoted.
 */
#include "platform/shell/desktop_entry.h"

#include <cstdint>

#include "platform/core/code_page.h"

namespace platform::shell {

std::string Latin1ToUtf8(std::string_view text) { return core::CodePageToUtf8(text); }

std::string Utf8ToLatin1(std::string_view text) { return core::Utf8ToCodePage(text, '?'); }

std::string AsUtf8(std::string_view text) {
  return core::IsUtf8(text) ? std::string(text) : Latin1ToUtf8(text);
}

// Control characters become spaces before the ends are trimmed, so "\tMy\nApp " gives "My App" and
// a text of nothing but controls gives an empty one. Bytes from 0x80 up are kept.
std::string CleanDisplayText(std::string_view text) {
  std::string out;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    out += (c < 0x20 || c == 0x7F) ? ' ' : ch;
  }
  std::size_t b = out.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  std::size_t e = out.find_last_not_of(' ');
  return out.substr(b, e - b + 1);
}

std::string EscapeValue(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char ch = utf8[i];
    switch (ch) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case ' ':
        // ReadDesktopEntryKey skips blanks after "=", so a leading space survives only as "\s".
        out += i == 0 ? "\\s" : " ";
        break;
      default:
        if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F) out += ch;
        break;
    }
  }
  return out;
}

std::string UnescapeValue(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A lone backslash at the end has nothing to escape and is kept.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += '\\';
        out += value[i];
        break;
    }
  }
  return out;
}

std::string QuoteExecArgument(std::string_view utf8) {
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  // Quotes are forced on an empty argument too, which would otherwise vanish from the command.
  bool quote = utf8.empty() || utf8.find_first_of(kReserved) != std::string_view::npos;
  std::string out;
  if (quote) out += '"';
  for (char ch : utf8) {
    if (quote && (ch == '"' || ch == '`' || ch == '$' || ch == '\\')) out += '\\';
    out += ch;
    // A single "%" would start a field code: "50%" becomes "50%%", without quotes.
    if (ch == '%') out += '%';
  }
  if (quote) out += '"';
  return out;
}

std::string ExecValue(const std::vector<std::string>& argv) {
  std::string out;
  for (const std::string& arg : argv) {
    if (!out.empty()) out += ' ';
    out += QuoteExecArgument(arg);
  }
  return out;
}

std::string FormatDesktopEntry(const std::vector<std::pair<std::string, std::string>>& keys) {
  std::string out = "[Desktop Entry]\n";
  for (const auto& [key, value] : keys) out += key + "=" + EscapeValue(value) + "\n";
  return out;
}

std::string ReadDesktopEntryKey(std::string_view file_text, std::string_view key) {
  bool in_group = false;
  std::size_t pos = 0;
  while (pos < file_text.size()) {
    std::size_t end = file_text.find('\n', pos);
    if (end == std::string_view::npos) end = file_text.size();
    std::string_view line = file_text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.front() == '[') {
      in_group = line == "[Desktop Entry]";
      continue;
    }
    // The key must be followed by "=", with blanks allowed between: "Name" passes over
    // "Name[de]=x". The first match wins.
    if (!in_group || line.size() <= key.size() || line.substr(0, key.size()) != key) continue;
    std::string_view rest = line.substr(key.size());
    std::size_t at = rest.find_first_not_of(' ');
    if (at == std::string_view::npos || rest[at] != '=') continue;
    rest = rest.substr(at + 1);
    at = rest.find_first_not_of(' ');
    // An empty value and an absent key both give an empty text.
    return UnescapeValue(at == std::string_view::npos ? "" : rest.substr(at));
  }
  return "";
}

}  // namespace platform::shell
