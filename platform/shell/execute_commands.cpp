/*
 * Turns a command string into a list of names with arguments, refusing the whole text at the first
 * thing that does not fit. A single Cursor is passed by reference from ParseExecuteCommands to
 * ParseCommand and on to ParseArgument, so each picks up exactly where the last one stopped.
 * Nothing is backtracked: a nullopt from any level ends the parse.
 */
#include "platform/shell/execute_commands.h"

#include <cctype>

namespace platform::shell {

namespace {

class Cursor {
 public:
  // The cursor keeps only a view, so the text must outlive it.
  explicit Cursor(std::string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  void Next() { ++pos_; }
  void SkipSpaces() {
    while (!AtEnd() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  // Leading spaces stay consumed even when the character does not match; AtEnd() tells the end of
  // the text from a real zero byte.
  bool Take(char c) {
    SkipSpaces();
    if (Peek() != c || AtEnd()) return false;
    ++pos_;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

std::string Trimmed(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// One argument, up to (not including) the comma or parenthesis that ends it.
std::optional<std::string> ParseArgument(Cursor& in) {
  in.SkipSpaces();
  if (in.Peek() == '"') {
    in.Next();
    std::string value;
    while (!in.AtEnd() && in.Peek() != '"') {
      value += in.Peek();
      in.Next();
    }
    if (in.AtEnd()) return std::nullopt;  // unterminated quote
    in.Next();
    in.SkipSpaces();
    if (in.Peek() != ',' && in.Peek() != ')') return std::nullopt;
    // Quoted text is returned untrimmed, with its commas and parentheses; there is no escape for a
    // quote inside it.
    return value;
  }
  std::string value;
  while (!in.AtEnd() && in.Peek() != ',' && in.Peek() != ')') {
    if (in.Peek() == '"') return std::nullopt;  // a quote inside a bare argument
    value += in.Peek();
    in.Next();
  }
  if (in.AtEnd()) return std::nullopt;
  return Trimmed(value);
}

std::optional<ExecuteCommand> ParseCommand(Cursor& in) {
  if (!in.Take('[')) return std::nullopt;
  in.SkipSpaces();
  ExecuteCommand command;
  while (std::isalnum(static_cast<unsigned char>(in.Peek()))) {
    command.name += in.Peek();
    in.Next();
  }
  if (command.name.empty()) return std::nullopt;
  if (in.Take('(')) {
    in.SkipSpaces();
    if (in.Peek() == ')') {
      in.Next();
    } else {
      for (;;) {
        auto arg = ParseArgument(in);
        if (!arg) return std::nullopt;
        command.args.push_back(std::move(*arg));
        // After a comma the loop expects another argument, so "(a,)" gives two, the second empty,
        // while "()" gives none.
        if (in.Take(')')) break;
        if (!in.Take(',')) return std::nullopt;
      }
    }
  }
  if (!in.Take(']')) return std::nullopt;
  return command;
}

}  // namespace

std::optional<std::vector<ExecuteCommand>> ParseExecuteCommands(std::string_view text) {
  Cursor in(text);
  std::vector<ExecuteCommand> commands;
  in.SkipSpaces();
  while (!in.AtEnd()) {
    auto command = ParseCommand(in);
    if (!command) return std::nullopt;
    commands.push_back(std::move(*command));
    in.SkipSpaces();
  }
  if (commands.empty()) return std::nullopt;
  return commands;
}

}  // namespace platform::shell
