// The desktop-shell stand-in parses the execute commands another program posts to it:
// outside input that must be refused or split without reading past the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/shell/execute_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)platform::shell::ParseExecuteCommands(text);
  return 0;
}
