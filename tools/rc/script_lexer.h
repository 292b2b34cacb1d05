// Splits a resource script into tokens: names, numbers, quoted strings and punctuation.
// Comments are // to the end of a line and /* ... */; a line whose first non-blank
// character is '#' is a directive (only #define is known) and comes through whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

enum class TokenKind { Name, Number, String, Punct, Directive, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;         // the name, the string's value, the punctuation or the directive
  std::int64_t number = 0;  // for Number
  int line = 0;
};

// Throws CompileError at the first malformed token (an unterminated string or comment, an
// unknown escape, a character that starts no token).
std::vector<Token> TokenizeScript(const std::string& text, const std::string& file_name);

}  // namespace rc
