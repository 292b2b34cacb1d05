/*
 * Splits script text into tokens in one pass from left to right, dropping blanks and comments and
 * stamping each token with its line. A line beginning with # becomes a single raw Directive token,
 * which the parser later takes apart and tokenizes again. Strings arrive decoded and numbers
 * evaluated. The list always ends with an End token, which the parser relies on as its stop mark.
 * Malformed input throws a CompileError.
 */
#include "tools/rc/script_lexer.h"

#include <cctype>

#include "tools/rc/compile_error.h"

namespace rc {
namespace {

// The cast matters here and below: passing a negative char to these functions is undefined, and
// bytes above 127 may be negative.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::vector<Token> TokenizeScript(const std::string& text, const std::string& file_name) {
  std::vector<Token> tokens;
  int line = 1;
  bool line_start = true;  // only blanks seen since the last newline
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto fail = [&](const std::string& message) { throw CompileError(file_name, line, message); };

  while (i < n) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      line_start = true;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const int start_line = line;
      i += 2;
      while (i + 1 < n && !(text[i] == '*' && text[i + 1] == '/')) {
        if (text[i] == '\n') ++line;
        ++i;
      }
      // Reports the line where the comment began, since line has by now reached the end of the
      // text.
      if (i + 1 >= n) throw CompileError(file_name, start_line, "unterminated comment");
      i += 2;
      continue;
    }
    Token t;
    t.line = line;
    // A # after another token on the same line is not a directive and fails as an unexpected
    // character.
    if (c == '#' && line_start) {
      std::size_t end = text.find('\n', i);
      if (end == std::string::npos) end = n;
      t.kind = TokenKind::Directive;
      t.text = text.substr(i, end - i);
      while (!t.text.empty() && (t.text.back() == '\r' || t.text.back() == ' ')) t.text.pop_back();
      // Stops at the newline, not after it, so the main loop counts the line and sets line_start
      // again.
      i = end;
      tokens.push_back(std::move(t));
      continue;
    }
    line_start = false;
    if (IsNameStart(c)) {
      std::size_t j = i;
      while (j < n && IsNameChar(text[j])) ++j;
      t.kind = TokenKind::Name;
      t.text = text.substr(i, j - i);
      i = j;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t j = i;
      // Only 0x changes the base; a leading zero does not mean octal, so 010 is ten.
      int base = 10;
      if (c == '0' && j + 1 < n && (text[j + 1] == 'x' || text[j + 1] == 'X')) {
        base = 16;
        j += 2;
      }
      std::int64_t value = 0;
      std::size_t digits = 0;
      for (; j < n; ++j) {
        const char d = text[j];
        int v;
        if (d >= '0' && d <= '9')
          v = d - '0';
        else if (base == 16 && d >= 'a' && d <= 'f')
          v = d - 'a' + 10;
        else if (base == 16 && d >= 'A' && d <= 'F')
          v = d - 'A' + 10;
        else
          break;
        value = value * base + v;
        // Checked after each digit, so the 64-bit value cannot overflow however long the number
        // is. 0x1F goes 1, then 1 * 16 + 15 = 31; 0xFFFFFFFF is the largest accepted.
        if (value > 0xFFFFFFFFll) fail("number too large");
        ++digits;
      }
      // Catches 0x with no digits after it.
      if (digits == 0) fail("malformed number");
      if (j < n && (text[j] == 'L' || text[j] == 'l')) ++j;  // long suffix, as in C
      // Refuses 12ab as a whole; otherwise it would split into a number and a name.
      if (j < n && IsNameChar(text[j])) fail("malformed number");
      t.kind = TokenKind::Number;
      t.number = value;
      t.text = text.substr(i, j - i);
      i = j;
    } else if (c == '"') {
      ++i;
      std::string value;
      for (;;) {
        // A string cannot run over a line end; a line break inside it has to be written as \n.
        if (i >= n || text[i] == '\n') fail("unterminated string");
        const char s = text[i];
        if (s == '"') {
          if (i + 1 < n && text[i + 1] == '"') {  // "" stands for one quote
            value += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (s == '\\') {
          if (i + 1 >= n) fail("unterminated string");
          const char e = text[i + 1];
          switch (e) {
            case 'n':
              value += '\n';
              break;
            case 'r':
              value += '\r';
              break;
            case 't':
              value += '\t';
              break;
            case 'a':
              value += '\a';
              break;
            case '\\':
              value += '\\';
              break;
            case '"':
              value += '"';
              break;
            default:
              // Unknown escapes are refused and not passed through, so a backslash meant literally
              // must be doubled: "a\dir" fails at \d.
              fail(std::string("unknown escape \\") + e + " in string");
          }
          i += 2;
          continue;
        }
        value += s;
        ++i;
      }
      t.kind = TokenKind::String;
      t.text = std::move(value);
    } else if (std::string_view(",|+-(){}~").find(c) != std::string_view::npos) {
      t.kind = TokenKind::Punct;
      t.text = std::string(1, c);
      ++i;
    } else {
      fail(std::string("unexpected character '") + c + "'");
    }
    tokens.push_back(std::move(t));
  }
  Token end;
  end.kind = TokenKind::End;
  // Carries the last line, so an error about a lacking END points to the end of the script.
  end.line = line;
  tokens.push_back(end);
  return tokens;
}

}  // namespace rc
