// The shell's execute-command strings: "[CreateGroup(Work)][AddItem(C:\APPS\NOTES.EXE,Notes)]".
// Each command is a name in square brackets with an optional argument list in parentheses;
// arguments are separated by commas and are either quoted ("a, b") or bare (trimmed of the
// spaces around them). The text comes from other programs, so anything that does not fit
// this shape is refused as a whole rather than half carried out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::shell {

struct ExecuteCommand {
  std::string name;               // as written; compare without regard to case
  std::vector<std::string> args;  // empty arguments are kept ("a,,b" has three)
};

// nullopt when the text holds no command or is malformed anywhere.
std::optional<std::vector<ExecuteCommand>> ParseExecuteCommands(std::string_view text);

}  // namespace platform::shell
